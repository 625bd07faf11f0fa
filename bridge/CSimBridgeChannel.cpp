#include "bridge/CSimBridgeChannel.h"

CSimBridgeChannel::CSimBridgeChannel(std::shared_ptr<CSimBridgeDevice> device, uint64_t generation,
                                     uintptr_t handle)
    : m_device(std::move(device)), m_generation(generation), m_handle(handle) {}

CSimBridgeChannel::~CSimBridgeChannel() {
    m_device->Close(m_generation);
}

int CSimBridgeChannel::Configure(const std::function<void(SSimBridgeSettings&)>& change) {
    return m_device->Configure(m_generation, change);
}

int CSimBridgeChannel::ResetDevice() {
    return Configure([](SSimBridgeSettings& s) { ++s.resets; });
}

int CSimBridgeChannel::SetBaudRate(uint32_t baud) {
    if (baud == 0)
        return bridge::kInvalidParameter;
    return Configure([baud](SSimBridgeSettings& s) { s.baudRate = baud; });
}

int CSimBridgeChannel::SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits,
                                              uint8_t parity) {
    return Configure([=](SSimBridgeSettings& s) {
        s.wordLength = wordLength;
        s.stopBits = stopBits;
        s.parity = parity;
    });
}

int CSimBridgeChannel::SetFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff) {
    return Configure([=](SSimBridgeSettings& s) {
        s.flowControl = mode;
        s.xon = xon;
        s.xoff = xoff;
    });
}

int CSimBridgeChannel::SetChars(uint8_t eventChar, uint8_t eventEnabled, uint8_t errorChar,
                                uint8_t errorEnabled) {
    return Configure([=](SSimBridgeSettings& s) {
        s.eventChar = eventChar;
        s.eventEnabled = eventEnabled;
        s.errorChar = errorChar;
        s.errorEnabled = errorEnabled;
    });
}

int CSimBridgeChannel::SetEventNotification(uint32_t mask) {
    return Configure([mask](SSimBridgeSettings& s) { s.eventMask = mask; });
}

int CSimBridgeChannel::ClearDtr() {
    return Configure([](SSimBridgeSettings& s) { s.dtr = false; });
}

int CSimBridgeChannel::ClearRts() {
    return Configure([](SSimBridgeSettings& s) { s.rts = false; });
}

int CSimBridgeChannel::SetTimeouts(uint32_t readMs, uint32_t writeMs) {
    return Configure([=](SSimBridgeSettings& s) {
        s.readTimeoutMs = readMs;
        s.writeTimeoutMs = writeMs;
    });
}

int CSimBridgeChannel::SetLatencyTimer(uint8_t ms) {
    if (m_device->FixedLatency())
        return bridge::kOk;
    return Configure([ms](SSimBridgeSettings& s) { s.latencyMs = ms; });
}

int CSimBridgeChannel::Purge(uint32_t mask) {
    return m_device->Purge(m_generation, mask);
}

int CSimBridgeChannel::Read(uint8_t* buffer, uint32_t count, uint32_t& received) {
    return m_device->Read(m_generation, buffer, count, received);
}

int CSimBridgeChannel::Write(const uint8_t* buffer, uint32_t count, uint32_t& written) {
    return m_device->Write(m_generation, buffer, count, written);
}

int CSimBridgeChannel::GetStatus(uint32_t& rxQueue, uint32_t& txQueue, uint32_t& events) {
    txQueue = 0;
    events = 0;
    return m_device->GetStatus(m_generation, rxQueue);
}

int CSimBridgeChannel::SetBitMode(uint8_t mask, uint8_t mode) {
    return m_device->SetBitMode(m_generation, mask, mode);
}

int CSimBridgeChannel::CyclePort() {
    return m_device->CyclePort(m_generation);
}
