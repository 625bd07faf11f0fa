#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/SimUsbPackets.h"
#include "sim/CSimFixture.h"

// How the simulated line behaves in time.
struct SSimLineTiming {
    bool pacing = false;  // bytes take their wire time and the bridge's latency applies
    int latencyMs = 16;   // latency timer of the bridge, as an FTDI chip has by default
    // The host cannot change the latency timer (a driver without the rights to): the
    // bridge keeps latencyMs whatever the port asks for.
    bool fixedLatency = false;
    simusb::ELatency latencyModel = simusb::ELatency::kChipTimer;
};

// What the host last configured on a simulated bridge, and how often it did what.
struct SSimBridgeSettings {
    uint32_t baudRate = 9600;
    uint8_t wordLength = 8;
    uint8_t stopBits = 0;
    uint8_t parity = 0;
    uint16_t flowControl = 0;
    uint8_t xon = 0;
    uint8_t xoff = 0;
    uint8_t eventChar = 0;
    uint8_t eventEnabled = 0;
    uint8_t errorChar = 0;
    uint8_t errorEnabled = 0;
    uint32_t eventMask = 0;
    bool dtr = true;  // asserted until cleared
    bool rts = true;
    uint32_t readTimeoutMs = 0;
    uint32_t writeTimeoutMs = 0;
    int latencyMs = 16;
    uint8_t bitMask = 0;
    uint8_t bitMode = 0;
    int opens = 0;
    int resets = 0;
    int purges = 0;
    int restarts = 0;  // restart pulses on the CBUS line
    int cyclePorts = 0;
};

// One simulated USB bridge: its identity, the fixture behind it (a model or a replayed trace;
// none for a foreign device), its receive buffer with the time each byte becomes readable, and
// its settings. Channels reach it through an opening generation: a port cycle or an unplug
// makes old ones stale.
class CSimBridgeDevice {
  public:
    using Clock = std::chrono::steady_clock;

    CSimBridgeDevice(std::string serial, std::string description,
                     std::shared_ptr<CSimWireEnd> fixture, const SSimLineTiming& timing);

    const std::string& Serial() const { return serial_; }
    const std::string& Description() const { return description_; }
    // The modelled fixture; none for a replayed trace.
    const std::shared_ptr<CSimFixture>& Fixture() const { return fixture_; }

    // Neither unplugged by hand nor gone by the fixture's unplug fault.
    bool Present() const;
    void Remove();
    bool Opened() const;
    uintptr_t Handle() const;
    SSimBridgeSettings Settings() const;
    void SetLineTiming(const SSimLineTiming& timing);
    bool FixedLatency() const;

    int Open(uintptr_t handle, uint64_t& generation);
    void Close(uint64_t generation);

    // kOk while the channel of generation may use the bridge.
    int Check(uint64_t generation) const;
    int Configure(uint64_t generation, const std::function<void(SSimBridgeSettings&)>& change);
    int Write(uint64_t generation, const uint8_t* bytes, uint32_t count, uint32_t& written);
    int Read(uint64_t generation, uint8_t* buffer, uint32_t count, uint32_t& received);
    int Purge(uint64_t generation, uint32_t mask);
    int GetStatus(uint64_t generation, uint32_t& rxQueue);
    int SetBitMode(uint64_t generation, uint8_t mask, uint8_t mode);
    int CyclePort(uint64_t generation);

  private:
    int CheckLocked(uint64_t generation) const;  // caller holds the mutex
    bool FixtureGone() const;
    Clock::duration ByteTime() const;
    // Hands bytes to the host as the bridge would; returns when the next ones will follow.
    Clock::time_point Release(Clock::time_point now);
    void Queue(const std::vector<SSimAnswer>& answers, Clock::time_point requestEnd);
    void DropQueue();

    const std::string serial_;
    const std::string description_;
    const std::shared_ptr<CSimWireEnd> end_;
    const std::shared_ptr<CSimFixture> fixture_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool removed_ = false;
    bool open_ = false;
    uintptr_t handle_ = 0;
    uint64_t generation_ = 0;
    bool pacing_ = false;
    bool fixedLatency_ = false;
    simusb::ELatency latencyModel_ = simusb::ELatency::kChipTimer;
    bool resetHeld_ = false;  // CBUS line driven to reset the fixture
    SSimBridgeSettings settings_;
    std::deque<simusb::SLineByte> queue_;
    std::size_t released_ = 0;        // leading queue bytes the host may read
    Clock::time_point lastPacket_;    // the bridge's last packet to the host
    Clock::time_point lineFreeAt_{};  // end of the last byte sent towards the fixture
};
