#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// An INI file as the tool's settings files are written: sections and keys compare without
// regard to case, values are raw text (a comma or semicolon inside is part of the value),
// and every read names its default. Writes keep the other entries and their order.
class CIniFile {
  public:
    // A settings file is a few kilobytes; a bigger one is damaged and is not read.
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

    // False when the file cannot be read; the content is then empty. A missing file leaves
    // LoadError() empty; a file that is there but refused (too big, no regular file such as
    // a FIFO, unreadable) tells why.
    bool Load(const std::string& path);
    const std::string& LoadError() const { return loadError_; }
    void Parse(const std::string& text);

    std::optional<std::string> Value(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Decimal, or hexadecimal with "$" or "0x"; anything else gives the default.
    long long ReadInteger(const std::string& section, const std::string& key,
                          long long defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // Sets a value in memory; an existing key keeps its place and spelling.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, long long value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    // The content as file text: "[Section]" and "Key=Value" lines.
    std::string Text() const;
    // Replaces the file as a whole (a crash leaves the old or the new file, never a half one);
    // false with a reason when it cannot be written.
    bool Save(const std::string& path, std::string& error) const;

  private:
    struct SSection {
        std::vector<std::pair<std::string, std::string>> entries;  // key as written, value
        std::unordered_map<std::string, std::size_t> index;        // lower-case key -> first entry
    };
    const SSection* FindSection(const std::string& name) const;
    SSection& AddSection(const std::string& name);

    std::vector<std::pair<std::string, SSection>> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;  // lower-case name -> index
    std::string loadError_;
};

// "$9083", "0x9083", "-12", "37" to a number; nothing when the text is none of these.
std::optional<long long> ParseIniInteger(const std::string& text);
