#include <gtest/gtest.h>

#include <vector>

#include "bridge/SimUsbPackets.h"

using namespace std::chrono_literals;
using simusb::Clock;
using simusb::ELatency;

namespace {

const Clock::time_point kStart{};  // the bridge's last packet to the host

Clock::time_point At(std::chrono::microseconds t) {
    return kStart + t;
}

// Bytes that reach the bridge at the given times.
std::deque<simusb::SLineByte> Bytes(const std::vector<std::chrono::microseconds>& times) {
    std::deque<simusb::SLineByte> bytes;
    for (auto t : times)
        bytes.push_back({0x55, At(t)});
    return bytes;
}

// n bytes one byte time (115200 baud) apart, the first at t.
std::vector<std::chrono::microseconds> ByteRun(std::size_t n, std::chrono::microseconds t) {
    std::vector<std::chrono::microseconds> times;
    for (std::size_t i = 0; i < n; ++i)
        times.push_back(t + std::chrono::microseconds(87 * i));
    return times;
}

}  // namespace

TEST(SimUsbPackets, ShortAnswersWaitForTheTimerAsTheChipRunsIt) {
    struct Case {
        const char* what;
        std::vector<std::chrono::microseconds> bytes;
        std::chrono::milliseconds latency;
        ELatency model;
        std::size_t packetBytes;
        std::chrono::microseconds sent;
    } cases[] = {
        // The chip: the timer runs from the last packet, so the wait is 0 to the latency.
        {"early in the period", ByteRun(7, 5ms), 16ms, ELatency::kChipTimer, 7, 16ms},
        {"late in the period", ByteRun(7, 15ms), 16ms, ELatency::kChipTimer, 7, 16ms},
        {"right at the expiry", {16ms}, 16ms, ELatency::kChipTimer, 1, 16ms},
        {"some periods later", ByteRun(7, 40ms), 16ms, ELatency::kChipTimer, 7, 48ms},
        {"the timer cuts an answer", ByteRun(20, 500us), 1ms, ELatency::kChipTimer, 6, 1ms},
        {"at 1 ms", ByteRun(7, 2300us), 1ms, ELatency::kChipTimer, 7, 3ms},
        // The worst case: every short answer waits the whole latency after its last byte.
        {"worst case", ByteRun(7, 5ms), 16ms, ELatency::kWholeLatency, 7, 5ms + 522us + 16ms},
        {"worst case, a pause", {1ms, 2ms, 20ms}, 16ms, ELatency::kWholeLatency, 2, 18ms},
        // A full packet leaves when its last byte is in, whatever the timer.
        {"full packet", ByteRun(70, 1ms), 16ms, ELatency::kChipTimer, 62, 1ms + 61 * 87us},
        {"full packet, worst case", ByteRun(70, 1ms), 16ms, ELatency::kWholeLatency, 62,
         1ms + 61 * 87us},
    };
    for (const Case& c : cases) {
        const auto packet = simusb::NextPacket(Bytes(c.bytes), 0, kStart, c.latency, c.model);
        EXPECT_EQ(packet.bytes, c.packetBytes) << c.what;
        EXPECT_EQ(packet.sent, At(c.sent)) << c.what;
    }
}

TEST(SimUsbPackets, TheTimerStartsAgainAfterAFullPacket) {
    const auto bytes = Bytes(ByteRun(70, 1ms));
    const auto full = simusb::NextPacket(bytes, 0, kStart, 16ms, ELatency::kChipTimer);
    ASSERT_EQ(full.bytes, 62u);
    // The rest waits one period from the full packet, not from the timer's old start.
    const auto rest = simusb::NextPacket(bytes, 62, full.sent, 16ms, ELatency::kChipTimer);
    EXPECT_EQ(rest.bytes, 8u);
    EXPECT_EQ(rest.sent, full.sent + 16ms);
}
