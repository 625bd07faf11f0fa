#include "CIniFile.h"

#include <strings.h>

#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}
}  // namespace

bool CIniFile::Load(const std::string& path) {
    sections_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    Parse(text.str());
    return true;
}

void CIniFile::Parse(const std::string& text) {
    sections_.clear();
    std::istringstream lines(text);
    std::string line;
    SSection* current = nullptr;
    while (std::getline(lines, line)) {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#')
            continue;
        if (trimmed.front() == '[') {
            const auto close = trimmed.find(']');
            const std::string name =
                Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            current = nullptr;
            for (auto& [existing, section] : sections_)
                if (SameName(existing, name))
                    current = &section;
            if (!current)
                current = &sections_.emplace_back(name, SSection{}).second;
            continue;
        }
        const auto equals = trimmed.find('=');
        if (!current || equals == std::string::npos)
            continue;
        std::string value = Trim(trimmed.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        current->entries.emplace_back(Trim(trimmed.substr(0, equals)), value);
    }
}

const CIniFile::SSection* CIniFile::FindSection(const std::string& name) const {
    for (const auto& [existing, section] : sections_)
        if (SameName(existing, name))
            return &section;
    return nullptr;
}

std::optional<std::string> CIniFile::Value(const std::string& section,
                                           const std::string& key) const {
    const SSection* found = FindSection(section);
    if (!found)
        return std::nullopt;
    for (const auto& [name, value] : found->entries)
        if (SameName(name, key))
            return value;
    return std::nullopt;
}

std::string CIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    return Value(section, key).value_or(defaultValue);
}

std::optional<long long> ParseIniInteger(const std::string& text) {
    std::string digits = Trim(text);
    bool negative = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.erase(0, 1);
    }
    int base = 10;
    if (!digits.empty() && digits[0] == '$') {
        base = 16;
        digits.erase(0, 1);
    } else if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.erase(0, 2);
    }
    if (digits.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(digits.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || digits[0] == '-' || digits[0] == '+')
        return std::nullopt;
    return negative ? -value : value;
}

long long CIniFile::ReadInteger(const std::string& section, const std::string& key,
                                long long defaultValue) const {
    const auto value = Value(section, key);
    if (!value)
        return defaultValue;
    return ParseIniInteger(*value).value_or(defaultValue);
}

bool CIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void CIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    SSection* found = const_cast<SSection*>(FindSection(section));
    if (!found)
        found = &sections_.emplace_back(section, SSection{}).second;
    for (auto& [name, existing] : found->entries)
        if (SameName(name, key)) {
            existing = value;
            return;
        }
    found->entries.emplace_back(key, value);
}

void CIniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
    WriteString(section, key, std::to_string(value));
}

void CIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::string CIniFile::Text() const {
    std::string text;
    for (const auto& [name, section] : sections_) {
        if (!text.empty())
            text += "\n";
        text += "[" + name + "]\n";
        for (const auto& [key, value] : section.entries)
            text += key + "=" + value + "\n";
    }
    return text;
}

bool CIniFile::Save(const std::string& path, std::string& error) const {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString().toStdString();
        return false;
    }
    const std::string text = Text();
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        error = file.errorString().toStdString();
        return false;
    }
    return true;
}
