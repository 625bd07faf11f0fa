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
// The telegrams of such a chain from its second byte on, each handed to take as its sealed
// bytes.
template <typename Take>
void ForEachSealedTelegram(const uint8_t* data, std::size_t size, Take take) {
    std::size_t at = 1;
    while (at + STelegram::kHeaderSize <= size) {
        STelegram t;
        std::memcpy(t.bytes.data(), data + at, STelegram::kHeaderSize);
        at += STelegram::kHeaderSize;
        t.Length() = static_cast<uint8_t>(std::min<std::size_t>(t.Length(), size - at));
        std::memcpy(t.Data(), data + at, t.Length());
        at += t.Length();
        t.Seal();
        take(t.bytes.data(), t.Size());
    }
}

inline std::vector<uint8_t> LineFrom(const uint8_t* data, std::size_t size) {
    if (size == 0 || (data[0] & 1) == 0)
        return std::vector<uint8_t>(data, data + size);
    std::vector<uint8_t> line;
    ForEachSealedTelegram(data, size, [&](const uint8_t* bytes, std::size_t count) {
        line.insert(line.end(), bytes, bytes + count);
    });
    return line;
}
}  // namespace fuzzinput
