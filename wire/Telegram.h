#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One telegram as it travels on the wire, in both directions:
// start, command, length L, address, L data bytes, checksum.
struct STelegram {
    static constexpr std::size_t kBufferSize = 260;
    static constexpr std::size_t kOverhead = 5;  // everything but the data
    static constexpr std::size_t kHeaderSize = 4;

    std::array<uint8_t, kBufferSize> bytes{};

    uint8_t& Start() { return bytes[0]; }
    uint8_t Start() const { return bytes[0]; }
    uint8_t& Command() { return bytes[1]; }
    uint8_t Command() const { return bytes[1]; }
    uint8_t& Length() { return bytes[2]; }
    uint8_t Length() const { return bytes[2]; }
    uint8_t& Address() { return bytes[3]; }
    uint8_t Address() const { return bytes[3]; }
    uint8_t* Data() { return bytes.data() + kHeaderSize; }
    const uint8_t* Data() const { return bytes.data() + kHeaderSize; }
    uint8_t& Checksum() { return bytes[kHeaderSize + Length()]; }
    uint8_t Checksum() const { return bytes[kHeaderSize + Length()]; }
    std::size_t Size() const { return Length() + kOverhead; }

    void Clear() { bytes.fill(0); }
    // Sets the checksum so that the whole telegram sums to 0 modulo 256.
    void Seal();
    bool ChecksumValid() const;
};

// Two's complement of the byte sum, the value that makes the sum of all bytes 0.
uint8_t TelegramChecksum(const uint8_t* bytes, std::size_t count);

namespace telegram {
constexpr uint8_t kStartMain = '$';        // request to the main program
constexpr uint8_t kStartBootloader = '#';  // request to a bootloader
constexpr uint8_t kStartAnswer = '!';
constexpr uint8_t kStartAnswerBootloader = ':';

constexpr bool IsRequestStart(uint8_t c) {
    return c == kStartMain || c == kStartBootloader;
}
constexpr bool IsAnswerStart(uint8_t c) {
    return c == kStartAnswer || c == kStartAnswerBootloader;
}

constexpr uint8_t kNodeController = 0xFE;
constexpr uint8_t kNodeControlPanel = 0xFC;
}  // namespace telegram
