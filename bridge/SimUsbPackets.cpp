#include "bridge/SimUsbPackets.h"

#include <algorithm>

namespace simusb {

namespace {
// The chip's timer counts in whole milliseconds from 1 up.
Clock::duration TimerPeriod(std::chrono::milliseconds latency) {
    return std::max(latency, std::chrono::milliseconds(1));
}

// The first expiry of the timer at or after t, when it last started at lastSent.
Clock::time_point TimerExpiry(Clock::time_point lastSent, Clock::time_point t,
                              Clock::duration period) {
    int64_t periods = 1;
    if (t > lastSent)
        periods = std::max<int64_t>(1, (t - lastSent + period - Clock::duration(1)) / period);
    return lastSent + period * periods;
}
}  // namespace

SPacket NextPacket(const std::deque<SLineByte>& waiting, std::size_t first,
                   Clock::time_point lastSent, std::chrono::milliseconds latency, ELatency model) {
    const Clock::duration period = TimerPeriod(latency);
    std::size_t end = first + 1;
    auto full = [&] { return end - first == kPacketPayload; };
    if (model == ELatency::kWholeLatency) {
        // Each byte starts the timer again.
        while (end < waiting.size() && !full() &&
               waiting[end].onLine <= waiting[end - 1].onLine + period)
            ++end;
        return {end - first, full() ? waiting[end - 1].onLine : waiting[end - 1].onLine + period};
    }
    const Clock::time_point expiry = TimerExpiry(lastSent, waiting[first].onLine, period);
    while (end < waiting.size() && !full() && waiting[end].onLine <= expiry)
        ++end;
    return {end - first, full() ? waiting[end - 1].onLine : expiry};
}

}  // namespace simusb
