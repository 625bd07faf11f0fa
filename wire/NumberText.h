#pragma once

#include <QStringView>
#include <optional>

// What a number text may look like besides "$1F" and "0x1F" (hex, "0X" too).
struct SNumberForms {
    int plainBase = 10;     // base of digits without a prefix: 10, or 16 where PgmIds are asked
    bool negative = false;  // a leading '-' is taken; a leading '+' always is
};

// A whole number as the fixture's files and tools write it: an optional sign, then "$" or
// "0x" hex or plain digits, with white space around. Empty for any other text and for a value
// beyond long long.
std::optional<long long> ParseNumberText(QStringView text, SNumberForms forms = {});
