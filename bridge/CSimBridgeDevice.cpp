#include "bridge/CSimBridgeDevice.h"

#include <algorithm>

#include "bridge/CBridgeDriver.h"

namespace {

constexpr int kBitsPerByte = 10;           // start, 8 data, stop
constexpr uint8_t kResetPinDriven = 0x44;  // CBUS2 an output and high

}  // namespace

CSimBridgeDevice::CSimBridgeDevice(std::string serial, std::string description,
                                   std::shared_ptr<CSimWireEnd> fixture,
                                   const SSimLineTiming& timing)
    : m_serial(std::move(serial)),
      m_description(std::move(description)),
      m_end(std::move(fixture)),
      m_fixture(std::dynamic_pointer_cast<CSimFixture>(m_end)),
      m_pacing(timing.pacing),
      m_fixedLatency(timing.fixedLatency),
      m_latencyModel(timing.latencyModel),
      m_lastPacket(Clock::now()) {
    m_settings.latencyMs = timing.latencyMs;
}

bool CSimBridgeDevice::FixtureGone() const {
    return m_end && m_end->Unplugged();
}

bool CSimBridgeDevice::Present() const {
    std::lock_guard lock(m_mutex);
    return !m_removed && !FixtureGone();
}

void CSimBridgeDevice::Remove() {
    {
        std::lock_guard lock(m_mutex);
        m_removed = true;
        m_open = false;
        m_handle = 0;
        DropQueue();
    }
    m_changed.notify_all();
}

bool CSimBridgeDevice::Opened() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

uintptr_t CSimBridgeDevice::Handle() const {
    std::lock_guard lock(m_mutex);
    return m_handle;
}

SSimBridgeSettings CSimBridgeDevice::Settings() const {
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void CSimBridgeDevice::SetLineTiming(const SSimLineTiming& timing) {
    {
        std::lock_guard lock(m_mutex);
        m_pacing = timing.pacing;
        m_fixedLatency = timing.fixedLatency;
        m_latencyModel = timing.latencyModel;
        m_settings.latencyMs = timing.latencyMs;
    }
    m_changed.notify_all();
}

bool CSimBridgeDevice::FixedLatency() const {
    std::lock_guard lock(m_mutex);
    return m_fixedLatency;
}

int CSimBridgeDevice::Open(uintptr_t handle, uint64_t& generation) {
    std::lock_guard lock(m_mutex);
    if (m_removed || FixtureGone())
        return bridge::kDeviceNotFound;
    if (m_open)
        return bridge::kDeviceNotOpened;  // held by somebody else
    m_open = true;
    m_handle = handle;
    generation = ++m_generation;
    ++m_settings.opens;
    m_resetHeld = false;
    DropQueue();
    return bridge::kOk;
}

void CSimBridgeDevice::Close(uint64_t generation) {
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_generation || !m_open)
            return;
        m_open = false;
        m_handle = 0;
    }
    m_changed.notify_all();
}

int CSimBridgeDevice::Check(uint64_t generation) const {
    if (m_removed || FixtureGone())
        return bridge::kIoError;
    if (generation != m_generation || !m_open)
        return bridge::kInvalidHandle;
    return bridge::kOk;
}

int CSimBridgeDevice::Configure(uint64_t generation,
                                const std::function<void(SSimBridgeSettings&)>& change) {
    std::lock_guard lock(m_mutex);
    if (const int status = Check(generation); status != bridge::kOk)
        return status;
    change(m_settings);
    return bridge::kOk;
}

CSimBridgeDevice::Clock::duration CSimBridgeDevice::ByteTime() const {
    const uint32_t baud = m_settings.baudRate != 0 ? m_settings.baudRate : 115200;
    return std::chrono::nanoseconds(int64_t{kBitsPerByte} * 1000000000 / baud);
}

void CSimBridgeDevice::DropQueue() {
    m_queue.clear();
    m_released = 0;
}

// Each piece starts its delay after the previous one ended, never before bytes already queued.
void CSimBridgeDevice::Queue(const std::vector<SSimAnswer>& answers, Clock::time_point requestEnd) {
    Clock::time_point t = requestEnd;
    if (!m_queue.empty())
        t = std::max(t, m_queue.back().onLine);
    const Clock::duration byteTime = m_pacing ? ByteTime() : Clock::duration::zero();
    for (const SSimAnswer& answer : answers) {
        const Clock::time_point start = t + std::chrono::milliseconds(answer.delayMs);
        for (std::size_t k = 0; k < answer.bytes.size(); ++k)
            m_queue.push_back({answer.bytes[k], start + byteTime * static_cast<int64_t>(k + 1)});
        t = start + byteTime * static_cast<int64_t>(answer.bytes.size());
    }
}

CSimBridgeDevice::Clock::time_point CSimBridgeDevice::Release(Clock::time_point now) {
    if (!m_pacing) {
        while (m_released < m_queue.size() && m_queue[m_released].onLine <= now)
            ++m_released;
        return m_released < m_queue.size() ? m_queue[m_released].onLine : Clock::time_point::max();
    }
    const auto latency = std::chrono::milliseconds(m_settings.latencyMs);
    while (m_released < m_queue.size()) {
        const simusb::SPacket packet =
            simusb::NextPacket(m_queue, m_released, m_lastPacket, latency, m_latencyModel);
        if (packet.sent > now)
            return packet.sent;
        m_released += packet.bytes;
        m_lastPacket = packet.sent;
    }
    return Clock::time_point::max();
}

int CSimBridgeDevice::Write(uint64_t generation, const uint8_t* bytes, uint32_t count,
                            uint32_t& written) {
    written = 0;
    {
        std::lock_guard lock(m_mutex);
        if (const int status = Check(generation); status != bridge::kOk)
            return status;
        Clock::time_point requestEnd = Clock::now();
        if (m_pacing) {
            requestEnd = std::max(requestEnd, m_lineFreeAt) + ByteTime() * int64_t{count};
            m_lineFreeAt = requestEnd;
        }
        if (m_end)
            Queue(m_end->Receive(bytes, count), requestEnd);
        written = count;
    }
    m_changed.notify_all();
    return bridge::kOk;
}

int CSimBridgeDevice::Read(uint64_t generation, uint8_t* buffer, uint32_t count,
                           uint32_t& received) {
    received = 0;
    std::unique_lock lock(m_mutex);
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(m_settings.readTimeoutMs);
    for (;;) {
        if (const int status = Check(generation); status != bridge::kOk)
            return status;
        const Clock::time_point now = Clock::now();
        const Clock::time_point next = Release(now);
        const std::size_t take = std::min<std::size_t>(m_released, count - received);
        for (std::size_t i = 0; i < take; ++i)
            buffer[received++] = m_queue[i].value;
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(take));
        m_released -= take;
        if (received == count || now >= deadline)
            return bridge::kOk;
        m_changed.wait_until(lock, std::min(deadline, next));
    }
}

int CSimBridgeDevice::Purge(uint64_t generation, uint32_t mask) {
    std::lock_guard lock(m_mutex);
    if (const int status = Check(generation); status != bridge::kOk)
        return status;
    if (mask & bridge::kPurgeRx)
        DropQueue();
    ++m_settings.purges;
    return bridge::kOk;
}

int CSimBridgeDevice::GetStatus(uint64_t generation, uint32_t& rxQueue) {
    rxQueue = 0;
    std::lock_guard lock(m_mutex);
    if (const int status = Check(generation); status != bridge::kOk)
        return status;
    Release(Clock::now());
    rxQueue = static_cast<uint32_t>(m_released);
    return bridge::kOk;
}

// Driving CBUS2 high and letting it go again pulses the fixture's reset line.
int CSimBridgeDevice::SetBitMode(uint64_t generation, uint8_t mask, uint8_t mode) {
    std::lock_guard lock(m_mutex);
    if (const int status = Check(generation); status != bridge::kOk)
        return status;
    m_settings.bitMask = mask;
    m_settings.bitMode = mode;
    const bool held = mode == bridge::kBitModeCbus && (mask & kResetPinDriven) == kResetPinDriven;
    if (m_resetHeld && !held) {
        if (m_end)
            m_end->Restart();
        DropQueue();
        ++m_settings.restarts;
    }
    m_resetHeld = held;
    return bridge::kOk;
}

// The bridge enumerates again: every open handle becomes stale, the fixture runs on.
int CSimBridgeDevice::CyclePort(uint64_t generation) {
    {
        std::lock_guard lock(m_mutex);
        if (const int status = Check(generation); status != bridge::kOk)
            return status;
        ++m_settings.cyclePorts;
        ++m_generation;
        m_open = false;
        m_handle = 0;
        DropQueue();
    }
    m_changed.notify_all();
    return bridge::kOk;
}
