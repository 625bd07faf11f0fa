/*
 * Words a command-line error for the user. UsageErrorText keeps CLI11's text except where an
 * unknown word stands in a command's place; then NearestName looks for a command to suggest, first
 * by edit distance and then by a unique beginning.
 */
#include "options/UsageError.h"

#include <algorithm>

namespace {
// Edits between a and b, a swap of two neighbours counting as one.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // "dxm" against "dmx": the last two letters are crossed, so the result is d[1][1] + 1
            // = 1 instead of 2 for two replacements.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}
}  // namespace

std::string NearestName(const std::string& word, const std::vector<std::string>& names) {
    if (word.empty())
        return {};
    const std::size_t allowed = word.size() >= 5 ? 2 : 1;
    std::string nearest;
    // Starting one above the limit lets the single "<" below enforce it too; of equally near names
    // the first wins.
    std::size_t best = allowed + 1;
    for (const std::string& name : names)
        if (const std::size_t distance = EditDistance(word, name); distance < best) {
            best = distance;
            nearest = name;
        }
    if (!nearest.empty())
        return nearest;
    // "sta" is too far from "status" for a slip, but is taken as its beginning; with "start" also
    // in names it begins two, and nothing is suggested.
    std::vector<std::string> begun;
    for (const std::string& name : names)
        if (word.size() >= 2 && name.rfind(word, 0) == 0)
            begun.push_back(name);
    return begun.size() == 1 ? begun.front() : std::string();
}

std::string UsageErrorText(const CLI::App& app, const CLI::Error& error) {
    const auto named = [](const CLI::App* sub) { return !sub->get_name().empty(); };
    const std::vector<const CLI::App*> subs = app.get_subcommands(named);
    const std::vector<std::string> left = app.remaining();
    // Not by get_name(): CLI11 names this error after the app that raised it.
    if (!dynamic_cast<const CLI::ExtrasError*>(&error) || subs.empty() ||
        !app.get_subcommands().empty() || left.empty() || left.front().rfind('-', 0) == 0)
        return error.what();
    // Commands with an empty group are hidden from the help, so they are not suggested either.
    std::vector<std::string> names;
    for (const CLI::App* sub : subs)
        if (!sub->get_group().empty())
            names.push_back(sub->get_name());
    std::string text = "unknown command '" + left.front() + "'";
    if (const std::string nearest = NearestName(left.front(), names); !nearest.empty())
        text += "; did you mean '" + nearest + "'?";
    return text;
}
