/*
 * Holds INI text as sections and entries in file order, each list with an index from folded name
 * to position, and writes it back as a whole. Load reads a file and hands it to Parse, typed reads
 * go through Value, and typed writes go through WriteString and stay in memory until Save. The
 * indexes hold positions, so sections and entries may only be appended or all cleared together;
 * removing or reordering one would make the indexes point at wrong entries. Comment lines are not
 * stored, so loading and saving drops them.
 */
#include "CIniFile.h"

#include <QSaveFile>

#include <sstream>

#include "wire/NumberText.h"
#include "wire/RegularFile.h"

namespace {
std::string Trim(const std::string& text) {
    // The carriage return is in the set so that files with Windows line ends read the same.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The key of the indexes: names compare without regard to (ASCII) case.
std::string Folded(const std::string& name) {
    // Only the bytes A to Z change, whatever the locale, so UTF-8 letters such as "Ä" and "ä" stay
    // different names.
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}
}  // namespace

bool CIniFile::Load(const std::string& path) {
    // Cleared before the read, so no early return below leaves the content or error of a former
    // load.
    sections_.clear();
    sectionIndex_.clear();
    loadError_.clear();
    QByteArray bytes;
    std::string error;
    switch (ReadRegularFile(path, kMaxFileBytes, bytes, error)) {
        case EFileRead::kRead:
            break;
        case EFileRead::kMissing:
            return false;
        case EFileRead::kTooLarge:
            // The text repeats kMaxFileBytes in words; change both together.
            loadError_ = "larger than 1 MB";
            return false;
        case EFileRead::kNotRegular:
        case EFileRead::kFailed:
            loadError_ = error;
            return false;
    }
    Parse(bytes.toStdString());
    return true;
}

void CIniFile::Parse(const std::string& text) {
    sections_.clear();
    sectionIndex_.clear();
    std::istringstream lines(text);
    std::string line;
    // Points into sections_, which may move when a section is added; it is therefore set anew from
    // each AddSection call.
    SSection* current = nullptr;
    while (std::getline(lines, line)) {
        const std::string trimmed = Trim(line);
        // Only a whole line can be a comment: "a=1 ; x" gives the value "1 ; x".
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#')
            continue;
        if (trimmed.front() == '[') {
            const auto close = trimmed.find(']');
            // "[Main] x" has its bracket at 5, so 4 characters are taken: "Main". Without a
            // closing bracket the rest of the line is the name.
            const std::string name =
                Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            current = &AddSection(name);
            continue;
        }
        const auto equals = trimmed.find('=');
        // An entry before the first section has nowhere to go and is skipped, as is a line without
        // "=".
        if (!current || equals == std::string::npos)
            continue;
        std::string value = Trim(trimmed.substr(equals + 1));
        // Quotes come off after trimming, so they can keep outer blanks in a value. The size test
        // stops a lone quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        const std::string key = Trim(trimmed.substr(0, equals));
        // The size is the position the entry is about to get, so this comes before the append. For
        // "A=1" then "a=2" both entries are kept, but the index stays at the first and reads give
        // "1".
        current->index.try_emplace(Folded(key), current->entries.size());
        current->entries.emplace_back(key, value);
    }
}

const CIniFile::SSection* CIniFile::FindSection(const std::string& name) const {
    const auto found = sectionIndex_.find(Folded(name));
    return found == sectionIndex_.end() ? nullptr : &sections_[found->second].second;
}

// The section of that name, made at the end when there is none yet (a section named twice
// is one section).
CIniFile::SSection& CIniFile::AddSection(const std::string& name) {
    // For a known name nothing is inserted, so the section keeps its first spelling and place.
    const auto [it, added] = sectionIndex_.try_emplace(Folded(name), sections_.size());
    if (added)
        sections_.emplace_back(name, SSection{});
    return sections_[it->second].second;
}

std::optional<std::string> CIniFile::Value(const std::string& section,
                                           const std::string& key) const {
    const SSection* found = FindSection(section);
    if (!found)
        return std::nullopt;
    const auto entry = found->index.find(Folded(key));
    if (entry == found->index.end())
        return std::nullopt;
    return found->entries[entry->second].second;
}

std::string CIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    // The default is for a missing key only; "Key=" gives an empty text.
    return Value(section, key).value_or(defaultValue);
}

std::optional<long long> ParseIniInteger(const std::string& text) {
    return ParseNumberText(QString::fromStdString(text), {.negative = true});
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
    // Any number but 0 is true; a word such as "true" is no number and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void CIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    SSection& found = AddSection(section);
    // Of duplicate keys the indexed one is changed, which is the one Value reads.
    const auto [entry, added] = found.index.try_emplace(Folded(key), found.entries.size());
    if (added)
        found.entries.emplace_back(key, value);
    else
        found.entries[entry->second].second = value;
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
    // QSaveFile writes to a temporary file that replaces the target only in commit(). After a
    // short write commit() is not reached, and the target stays as it was.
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
