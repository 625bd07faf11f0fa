#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim/CSimFixture.h"
#include "wire/Telegram.h"

namespace simtest {

inline std::vector<uint8_t> Request(uint8_t start, uint8_t command,
                                    const std::vector<uint8_t>& data = {},
                                    uint8_t address = telegram::kNodeController) {
    STelegram t;
    t.Start() = start;
    t.Command() = command;
    t.Length() = static_cast<uint8_t>(data.size());
    t.Address() = address;
    std::copy(data.begin(), data.end(), t.Data());
    t.Seal();
    return {t.bytes.begin(), t.bytes.begin() + t.Size()};
}

inline std::vector<uint8_t> Bytes(const std::vector<SSimAnswer>& answers) {
    std::vector<uint8_t> bytes;
    for (const auto& a : answers)
        bytes.insert(bytes.end(), a.bytes.begin(), a.bytes.end());
    return bytes;
}

// Cuts a byte stream from the fixture into telegrams, skipping anything before a start.
inline std::vector<STelegram> Telegrams(const std::vector<uint8_t>& bytes) {
    std::vector<STelegram> result;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (!telegram::IsAnswerStart(bytes[pos])) {
            ++pos;
            continue;
        }
        if (bytes.size() - pos < STelegram::kOverhead)
            break;
        const std::size_t size = bytes[pos + 2] + STelegram::kOverhead;
        if (bytes.size() - pos < size)
            break;
        STelegram t;
        std::copy_n(bytes.begin() + pos, size, t.bytes.begin());
        result.push_back(t);
        pos += size;
    }
    return result;
}

inline std::vector<STelegram> Send(CSimFixture& fixture, const std::vector<uint8_t>& request) {
    return Telegrams(Bytes(fixture.Receive(request.data(), request.size())));
}

inline std::vector<uint8_t> DataOf(const STelegram& t) {
    return {t.Data(), t.Data() + t.Length()};
}

}  // namespace simtest
