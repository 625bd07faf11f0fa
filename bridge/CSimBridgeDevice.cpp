/*
 * Simulates a USB bridge in time: written bytes go to the wire end at once, and its answers are
 * queued with the moment each byte is complete on the line. Release() then moves the boundary
 * released_ forward through that queue, and Read() and GetStatus() see just the bytes in front of
 * it. One mutex guards the changing state, and changed_ wakes a waiting Read() when bytes, timing
 * or the validity of its opening may have changed. Open() must come first, as it issues the
 * generation that the other host calls have to present.
 */
#include "bridge/CSimBridgeDevice.h"

#include <algorithm>

#include "bridge/CBridgeDriver.h"

namespace {

// Fixed at ten whatever word length, parity or stop bits are set, so those settings don't alter
// the timing.
constexpr int kBitsPerByte = 10;           // start, 8 data, stop
// Both bits must be set: 0x40 makes the pin an output and 0x04 its level. A mask of 0x40 alone
// drives it low and does not count as held.
constexpr uint8_t kResetPinDriven = 0x44;  // CBUS2 an output and high

}  // namespace

// fixture_ is cast from end_, so end_ has to stay declared before it. The cast gives null for an
// end that is not a CSimFixture, and for no end at all.
CSimBridgeDevice::CSimBridgeDevice(std::string serial, std::string description,
                                   std::shared_ptr<CSimWireEnd> fixture,
                                   const SSimLineTiming& timing)
    : serial_(std::move(serial)),
      description_(std::move(description)),
      end_(std::move(fixture)),
      fixture_(std::dynamic_pointer_cast<CSimFixture>(end_)),
      pacing_(timing.pacing),
      fixedLatency_(timing.fixedLatency),
      latencyModel_(timing.latencyModel),
      lastPacket_(Clock::now()) {
    settings_.latencyMs = timing.latencyMs;
}

// A bridge with no wire end cannot vanish this way; Remove() alone takes it out.
bool CSimBridgeDevice::FixtureGone() const {
    return end_ && end_->Unplugged();
}

bool CSimBridgeDevice::Present() const {
    std::lock_guard lock(mutex_);
    return !removed_ && !FixtureGone();
}

// Final, since nothing clears removed_. The wake-up lets a blocked Read() return kIoError now and
// not at its timeout.
void CSimBridgeDevice::Remove() {
    {
        std::lock_guard lock(mutex_);
        removed_ = true;
        open_ = false;
        handle_ = 0;
        DropQueue();
    }
    changed_.notify_all();
}

bool CSimBridgeDevice::Opened() const {
    std::lock_guard lock(mutex_);
    return open_;
}

uintptr_t CSimBridgeDevice::Handle() const {
    std::lock_guard lock(mutex_);
    return handle_;
}

SSimBridgeSettings CSimBridgeDevice::Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

// Bytes already queued keep their line times; what changes is how they are released. The wake-up
// makes a waiting Read() work out its next moment again.
void CSimBridgeDevice::SetLineTiming(const SSimLineTiming& timing) {
    {
        std::lock_guard lock(mutex_);
        pacing_ = timing.pacing;
        fixedLatency_ = timing.fixedLatency;
        latencyModel_ = timing.latencyModel;
        settings_.latencyMs = timing.latencyMs;
    }
    changed_.notify_all();
}

bool CSimBridgeDevice::FixedLatency() const {
    std::lock_guard lock(mutex_);
    return fixedLatency_;
}

int CSimBridgeDevice::Open(uintptr_t handle, uint64_t& generation) {
    std::lock_guard lock(mutex_);
    if (removed_ || FixtureGone())
        return bridge::kDeviceNotFound;
    if (open_)
        return bridge::kDeviceNotOpened;  // held by somebody else
    open_ = true;
    handle_ = handle;
    // A new number for each opening is what makes channels of earlier openings stale. Settings
    // carry over from the previous opening.
    generation = ++generation_;
    ++settings_.opens;
    // Forgets a reset pin still held by the previous opening, so the first SetBitMode() of this
    // one does not restart the fixture.
    resetHeld_ = false;
    DropQueue();
    return bridge::kOk;
}

void CSimBridgeDevice::Close(uint64_t generation) {
    {
        std::lock_guard lock(mutex_);
        // Example: a channel opens as generation 1, a port cycle makes it 2 and the next opening
        // 3. When the first channel is destroyed, its Close(1) must not close opening 3.
        if (generation != generation_ || !open_)
            return;
        open_ = false;
        handle_ = 0;
    }
    changed_.notify_all();
}

int CSimBridgeDevice::Check(uint64_t generation) const {
    std::lock_guard lock(mutex_);
    return CheckLocked(generation);
}

int CSimBridgeDevice::CheckLocked(uint64_t generation) const {
    // Absence is tested first, so an unplugged bridge gives kIoError even to a stale channel;
    // kInvalidHandle means the bridge is there but this opening is over.
    if (removed_ || FixtureGone())
        return bridge::kIoError;
    if (generation != generation_ || !open_)
        return bridge::kInvalidHandle;
    return bridge::kOk;
}

int CSimBridgeDevice::Configure(uint64_t generation,
                                const std::function<void(SSimBridgeSettings&)>& change) {
    std::lock_guard lock(mutex_);
    if (const int status = CheckLocked(generation); status != bridge::kOk)
        return status;
    change(settings_);
    return bridge::kOk;
}

// At 9600 baud this is 10 * 1000000000 / 9600 = 1041666 ns. The product exceeds 32 bits, hence
// int64_t. A rate of zero falls back to 115200 to avoid dividing by it.
CSimBridgeDevice::Clock::duration CSimBridgeDevice::ByteTime() const {
    const uint32_t baud = settings_.baudRate != 0 ? settings_.baudRate : 115200;
    return std::chrono::nanoseconds(int64_t{kBitsPerByte} * 1000000000 / baud);
}

// released_ counts bytes from the front of queue_, so the two are reset together. Bytes whose line
// time is still to come are dropped as well.
void CSimBridgeDevice::DropQueue() {
    queue_.clear();
    released_ = 0;
}

// Each piece starts its delay after the previous one ended, never before bytes already queued.
void CSimBridgeDevice::Queue(const std::vector<SSimAnswer>& answers, Clock::time_point requestEnd) {
    // Example with 1 ms per byte and a request ending at 0: three bytes after a 5 ms delay
    // complete at 6, 7 and 8 ms, and a next piece with a 2 ms delay has its first byte at 11 ms.
    // Without pacing the times are 5, 5, 5 and 7. Times never run backwards, which lets Release()
    // stop at the first byte not yet due.
    Clock::time_point t = requestEnd;
    if (!queue_.empty())
        t = std::max(t, queue_.back().onLine);
    const Clock::duration byteTime = pacing_ ? ByteTime() : Clock::duration::zero();
    for (const SSimAnswer& answer : answers) {
        const Clock::time_point start = t + std::chrono::milliseconds(answer.delayMs);
        for (std::size_t k = 0; k < answer.bytes.size(); ++k)
            queue_.push_back({answer.bytes[k], start + byteTime * static_cast<int64_t>(k + 1)});
        t = start + byteTime * static_cast<int64_t>(answer.bytes.size());
    }
}

// Returns time_point::max() when nothing more is queued. With pacing, bytes come in packets as
// NextPacket() forms them, and lastPacket_ advances with each so that the following one is timed
// from it.
CSimBridgeDevice::Clock::time_point CSimBridgeDevice::Release(Clock::time_point now) {
    if (!pacing_) {
        while (released_ < queue_.size() && queue_[released_].onLine <= now)
            ++released_;
        return released_ < queue_.size() ? queue_[released_].onLine : Clock::time_point::max();
    }
    const auto latency = std::chrono::milliseconds(settings_.latencyMs);
    while (released_ < queue_.size()) {
        const simusb::SPacket packet =
            simusb::NextPacket(queue_, released_, lastPacket_, latency, latencyModel_);
        if (packet.sent > now)
            return packet.sent;
        released_ += packet.bytes;
        lastPacket_ = packet.sent;
    }
    return Clock::time_point::max();
}

int CSimBridgeDevice::Write(uint64_t generation, const uint8_t* bytes, uint32_t count,
                            uint32_t& written) {
    written = 0;
    {
        std::lock_guard lock(mutex_);
        if (const int status = CheckLocked(generation); status != bridge::kOk)
            return status;
        Clock::time_point requestEnd = Clock::now();
        if (pacing_) {
            // Back-to-back writes line up behind each other: at 1 ms per byte, two writes of 4
            // bytes made at time 0 end at 4 and 8 ms. The caller does not wait for this; only the
            // answers are timed from it.
            requestEnd = std::max(requestEnd, lineFreeAt_) + ByteTime() * int64_t{count};
            lineFreeAt_ = requestEnd;
        }
        // Receive() runs with mutex_ held, so the wire end must not call back into this device.
        // With no end the bytes disappear but still count as written.
        if (end_)
            Queue(end_->Receive(bytes, count), requestEnd);
        written = count;
    }
    changed_.notify_all();
    return bridge::kOk;
}

int CSimBridgeDevice::Read(uint64_t generation, uint8_t* buffer, uint32_t count,
                           uint32_t& received) {
    received = 0;
    std::unique_lock lock(mutex_);
    // The timeout covers the whole call and is read once, so changing it does not affect a read in
    // progress. Zero means take what is ready and return.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(settings_.readTimeoutMs);
    for (;;) {
        // Tested on each pass, because the wait gives up the mutex and the bridge may be unplugged
        // or cycled meanwhile. received may then already be above zero.
        if (const int status = CheckLocked(generation); status != bridge::kOk)
            return status;
        const Clock::time_point now = Clock::now();
        const Clock::time_point next = Release(now);
        const std::size_t take = std::min<std::size_t>(released_, count - received);
        for (std::size_t i = 0; i < take; ++i)
            buffer[received++] = queue_[i].value;
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(take));
        // The bytes taken were at the front, so the boundary moves back by as many.
        released_ -= take;
        if (received == count || now >= deadline)
            return bridge::kOk;
        // Sleeps until the next release or the deadline, whichever is earlier; a write wakes it
        // sooner. Spurious wake-ups are harmless, as the loop checks everything again.
        changed_.wait_until(lock, std::min(deadline, next));
    }
}

int CSimBridgeDevice::Purge(uint64_t generation, uint32_t mask) {
    std::lock_guard lock(mutex_);
    if (const int status = CheckLocked(generation); status != bridge::kOk)
        return status;
    if (mask & bridge::kPurgeRx)
        DropQueue();
    ++settings_.purges;
    return bridge::kOk;
}

int CSimBridgeDevice::GetStatus(uint64_t generation, uint32_t& rxQueue) {
    rxQueue = 0;
    std::lock_guard lock(mutex_);
    if (const int status = CheckLocked(generation); status != bridge::kOk)
        return status;
    // Moves the boundary up to now first, or bytes that became due since the last call would be
    // missing from the count.
    Release(Clock::now());
    rxQueue = static_cast<uint32_t>(released_);
    return bridge::kOk;
}

// Driving CBUS2 high and letting it go again pulses the fixture's reset line.
int CSimBridgeDevice::SetBitMode(uint64_t generation, uint8_t mask, uint8_t mode) {
    std::lock_guard lock(mutex_);
    if (const int status = CheckLocked(generation); status != bridge::kOk)
        return status;
    settings_.bitMask = mask;
    settings_.bitMode = mode;
    const bool held = mode == bridge::kBitModeCbus && (mask & kResetPinDriven) == kResetPinDriven;
    // Acts on letting go, not on driving: 0x44 and then 0x40 in CBUS mode gives one restart, 0x44
    // twice gives none. Leaving CBUS mode also lets go. Answers queued before the restart are
    // discarded.
    if (resetHeld_ && !held) {
        if (end_)
            end_->Restart();
        DropQueue();
        ++settings_.restarts;
    }
    resetHeld_ = held;
    return bridge::kOk;
}

// The bridge enumerates again: every open handle becomes stale, the fixture runs on.
int CSimBridgeDevice::CyclePort(uint64_t generation) {
    {
        std::lock_guard lock(mutex_);
        if (const int status = CheckLocked(generation); status != bridge::kOk)
            return status;
        ++settings_.cyclePorts;
        // Raised without an opening, so the calling channel goes stale too and a Read() blocked on
        // it ends with kInvalidHandle.
        ++generation_;
        open_ = false;
        handle_ = 0;
        DropQueue();
    }
    changed_.notify_all();
    return bridge::kOk;
}
