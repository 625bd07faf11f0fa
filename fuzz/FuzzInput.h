#pragma once

// Shapes a fuzz input into telegrams, shared by the targets that feed a line of them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "wire/Telegram.h"

namespace fuzzinput {
// The input as a line: raw bytes, or (when the first byte is odd) a chain of telegrams whose
// checksums are set, so the code behind the checksum check gets random telegrams too. In a
// chain each telegram is its 4 header bytes, then its data; the last takes what is left.
inline std::vector<uint8_t> LineFrom(const uint8_t* data, std::size_t size) {
    if (size == 0 || (data[0] & 1) == 0)
        return std::vector<uint8_t>(data, data + size);
    std::vector<uint8_t> line;
    std::size_t at = 1;
    while (at + STelegram::kHeaderSize <= size) {
        STelegram t;
        std::memcpy(t.bytes.data(), data + at, STelegram::kHeaderSize);
        at += STelegram::kHeaderSize;
        t.Length() = static_cast<uint8_t>(std::min<std::size_t>(t.Length(), size - at));
        std::memcpy(t.Data(), data + at, t.Length());
        at += t.Length();
        t.Seal();
        line.insert(line.end(), t.bytes.begin(), t.bytes.begin() + t.Size());
    }
    return line;
}
}  // namespace fuzzinput
