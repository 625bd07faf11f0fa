#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

// When a simulated FTDI bridge hands the bytes it got from the fixture to the host. The chip
// gathers them into USB packets of at most 62 bytes and sends a packet when it is full or
// when its latency timer runs out.
namespace simusb {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPacketPayload = 62;  // a 64-byte packet less the two status bytes

enum class ELatency {
    // As the chip does: the timer runs from the last packet sent to the host (a full one, or
    // one of the timer, with data or only the status bytes), so a short answer waits from 0
    // up to the whole latency.
    kChipTimer,
    // The worst case: every short answer waits the whole latency after its last byte.
    kWholeLatency,
};

struct SLineByte {
    uint8_t value;
    Clock::time_point onLine;  // when the bridge has it from the fixture
};

struct SPacket {
    std::size_t bytes = 0;     // how many of the waiting bytes it holds, from the first
    Clock::time_point sent{};  // when the host may read them
};

// The packet that carries waiting[first] and the bytes after it; lastSent is when the bridge
// last sent a packet to the host (kChipTimer only). waiting must not be empty past first.
SPacket NextPacket(const std::deque<SLineByte>& waiting, std::size_t first,
                   Clock::time_point lastSent, std::chrono::milliseconds latency, ELatency model);

}  // namespace simusb
