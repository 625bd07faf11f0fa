#include "cli/CliHelpFormatter.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "cli/TerminalWidth.h"

namespace {
constexpr int kNameColumns = 30;
constexpr int kNarrowest = kNameColumns + 20;  // room left for a few words of text

std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> paragraphs;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        paragraphs.push_back(line);
    return paragraphs;
}
}  // namespace

CCliHelpFormatter::CCliHelpFormatter(int width) : width_(std::max(width, kNarrowest)) {
    column_width(kNameColumns);
    label("SUBCOMMAND", "COMMAND");
    label("SUBCOMMANDS", "COMMANDS");
}

std::string CCliHelpFormatter::Wrapped(const std::string& text, int indent) const {
    std::string out;
    for (const std::string& paragraph : Paragraphs(text))
        for (const std::string& line : WrapWords(paragraph, width_ - indent))
            out += std::string(static_cast<std::size_t>(indent), ' ') + line + "\n";
    return out;
}

std::string CCliHelpFormatter::Entry(const std::string& name, const std::string& text) const {
    std::string head = "  " + name;
    if (text.empty())
        return head + "\n";
    std::string wrapped = Wrapped(text, kNameColumns);
    // Two blanks at least before the text, which help2man takes as the gap of the columns.
    if (static_cast<int>(head.size()) > kNameColumns - 2)
        return head + "\n" + wrapped;
    head.resize(kNameColumns, ' ');
    return head + wrapped.substr(kNameColumns);
}

std::string CCliHelpFormatter::make_option(const CLI::Option* opt, bool isPositional) const {
    return Entry(make_option_name(opt, isPositional) + make_option_opts(opt),
                 make_option_desc(opt));
}

std::string CCliHelpFormatter::make_subcommand(const CLI::App* sub) const {
    return Entry(sub->get_display_name(true), sub->get_description());
}

std::string CCliHelpFormatter::make_description(const CLI::App* app) const {
    const std::string description = CLI::Formatter::make_description(app);
    return description.empty() ? description : Wrapped(description, 0);
}

std::string CCliHelpFormatter::make_footer(const CLI::App* app) const {
    return app->get_footer().empty() ? std::string() : Wrapped(app->get_footer(), 0);
}

std::string CCliHelpFormatter::make_usage(const CLI::App* app, std::string name) const {
    std::string usage = CLI::Formatter::make_usage(app, std::move(name));
    // The program runs no command without one, whatever the parser allows.
    const std::string optional = "[" + get_label("SUBCOMMAND") + "]";
    if (const std::size_t at = usage.find(optional); at != std::string::npos)
        usage.replace(at, optional.size(), get_label("SUBCOMMAND") + " [COMMAND OPTIONS]");
    return usage;
}

std::string CCliHelpFormatter::make_help(const CLI::App* app, std::string name,
                                         CLI::AppFormatMode mode) const {
    if (mode == CLI::AppFormatMode::Sub)
        return make_expanded(app);
    std::string out = make_description(app) + make_usage(app, name) + make_positionals(app) +
                      make_groups(app, mode);
    // A command's help: the options of the program it falls through to.
    if (const CLI::App* parent = app->get_parent(); parent && app->get_fallthrough()) {
        const auto global = parent->get_options([parent](const CLI::Option* option) {
            return option->nonpositional() && !option->get_group().empty() &&
                   option != parent->get_help_ptr() && option != parent->get_help_all_ptr() &&
                   option->get_name() != "--version";
        });
        if (!global.empty())
            out += make_group("Global options", false, global);
    }
    out += make_subcommands(app, mode);
    out += "\n" + make_footer(app);
    // A group of hidden options leaves an empty line behind: one between sections is enough.
    for (std::size_t at; (at = out.find("\n\n\n")) != std::string::npos;)
        out.erase(at, 1);
    return out;
}

int HelpWidth() {
    const int columns = TerminalColumns(STDOUT_FILENO);
    return columns > 0 ? columns : 80;
}
