/*
 * Looks up the program's compiled-in texts by name and turns a version string into display text.
 * The formatter does not consult the block; it works on whatever string it is given.
 */
#include "ProgramVersionBlock.h"

#include <cctype>
#include <vector>

#ifndef QUANTAR_FILE_VERSION
#define QUANTAR_FILE_VERSION "0.0.0.0"
#endif

namespace {
struct SValue {
    const char* name;
    const char* value;
};

constexpr SValue kBlock[] = {
    {"ProductName", "Quantar Manager"},
    {"FileDescription", "Service tool for Quantar LED fixtures"},
    {"LegalCopyright", "Copyright (C) 2025 Quantar Manager developers"},
    {"Comments", "Finds Quantar fixtures on USB, shows and sets them, updates their firmware."},
    {"FileVersion", QUANTAR_FILE_VERSION},
    {"ServiceMail", "mailto:service@quantar-lighting.example"},
    {"WebPage", "https://www.quantar-lighting.example/"},
};
}  // namespace

std::string ProgramVersionValue(const std::string& name) {
    for (const SValue& v : kBlock)
        if (name == v.name)
            return v.value;
    return {};
}

std::string FormatVersionText(const std::string& fileVersion, bool withThird) {
    std::vector<std::string> numbers;
    std::string current;
    for (char c : fileVersion + " ") {
        // The cast keeps bytes above 0x7F from reaching isdigit as negative values, which it does
        // not allow.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            current += c;
        } else if (!current.empty()) {
            numbers.push_back(current);
            current.clear();
        }
    }
    std::string text = numbers.empty() ? "0" : numbers[0];
    if (numbers.size() > 1)
        text += "." + numbers[1];
    if (withThird && numbers.size() > 2)
        text += "." + numbers[2];
    if (numbers.size() > 3)
        text += "  Build " + numbers[3];
    return "Version  " + text;
}
