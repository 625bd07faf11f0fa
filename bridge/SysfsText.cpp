#include "bridge/SysfsText.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace sysfs {

std::optional<std::string> ReadAttribute(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

std::string CleanText(const std::string& text, std::size_t maxChars) {
    std::string clean;
    for (const char c : text) {
        if (clean.size() == maxChars)
            break;
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F)
            clean.push_back(c);
    }
    return clean;
}

namespace {
std::optional<unsigned> ReadNumber(const std::string& path, int base) {
    const auto text = ReadAttribute(path);
    if (!text || text->empty() || text->size() > 8)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text->c_str(), &end, base);
    if (*end != '\0')
        return std::nullopt;
    return static_cast<unsigned>(value);
}
}  // namespace

std::optional<unsigned> ReadHex(const std::string& path) {
    return ReadNumber(path, 16);
}

std::optional<unsigned> ReadDecimal(const std::string& path) {
    return ReadNumber(path, 10);
}

bool IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 64)
        return false;
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != ':' &&
            c != '_')
            return false;
    }
    return true;
}

bool IsNumberedName(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 ||
        name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

std::optional<std::string> RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return std::nullopt;
    return std::string(resolved);
}

std::optional<std::string> LinkBaseName(const std::string& path) {
    const auto target = RealPath(path);
    if (!target)
        return std::nullopt;
    const auto slash = target->rfind('/');
    return slash == std::string::npos ? *target : target->substr(slash + 1);
}

bool WriteAttribute(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    if (!out)
        return false;
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace sysfs
