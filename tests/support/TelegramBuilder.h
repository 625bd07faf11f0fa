/*
 * Turns plain fields into a telegram and a telegram into its bytes.
 */
#pragma once

#include <initializer_list>
#include <vector>

#include "wire/Telegram.h"

// A sealed telegram from its fields, for tests.
inline STelegram MakeTelegram(uint8_t start, uint8_t command, uint8_t address,
                              std::vector<uint8_t> data) {
    STelegram t;
    t.Start() = start;
    t.Command() = command;
    // The length field is one byte, so data may hold at most 255.
    t.Length() = static_cast<uint8_t>(data.size());
    t.Address() = address;
    for (std::size_t i = 0; i < data.size(); ++i)
        t.Data()[i] = data[i];
    t.Seal();
    return t;
}

// Cut at Size(), so the unused rest of the array stays out of comparisons.
inline std::vector<uint8_t> WireBytes(const STelegram& t) {
    return std::vector<uint8_t>(t.bytes.begin(), t.bytes.begin() + t.Size());
}
