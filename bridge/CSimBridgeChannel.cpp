/*
 * Passes channel operations on to a shared CSimBridgeDevice, adding the generation received at
 * opening. The device compares that number with its current one under its own lock, so a channel
 * left over from an earlier opening gets an error and cannot disturb the new one. Settings go
 * through Configure() as small lambdas; reads, writes, purges, status, bit mode and port cycling
 * have device methods of their own.
 */
#include "bridge/CSimBridgeChannel.h"

CSimBridgeChannel::CSimBridgeChannel(std::shared_ptr<CSimBridgeDevice> device, uint64_t generation,
                                     uintptr_t handle)
    : device_(std::move(device)), generation_(generation), handle_(handle) {}

// Closing with a stale generation does nothing, so a late destructor cannot close a bridge that
// has been opened again.
CSimBridgeChannel::~CSimBridgeChannel() {
    device_->Close(generation_);
}

// The device checks the generation again under its lock, as the bridge may go in between.
int CSimBridgeChannel::Alive() const {
    return device_->Check(generation_);
}

// change runs under the device's lock and is skipped when the generation is stale. It must not
// call the device, whose mutex is not recursive.
int CSimBridgeChannel::Configure(const std::function<void(SSimBridgeSettings&)>& change) {
    return device_->Configure(generation_, change);
}

// A reset is counted and nothing more: settings and queued bytes stay.
int CSimBridgeChannel::DoResetDevice() {
    return Configure([](SSimBridgeSettings& s) { ++s.resets; });
}

// Zero is refused here because a baud rate is later used as a divisor.
int CSimBridgeChannel::DoSetBaudRate(uint32_t baud) {
    if (baud == 0)
        return bridge::kInvalidParameter;
    return Configure([baud](SSimBridgeSettings& s) { s.baudRate = baud; });
}

int CSimBridgeChannel::DoSetDataCharacteristics(uint8_t wordLength, uint8_t stopBits,
                                                uint8_t parity) {
    return Configure([=](SSimBridgeSettings& s) {
        s.wordLength = wordLength;
        s.stopBits = stopBits;
        s.parity = parity;
    });
}

int CSimBridgeChannel::DoSetFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff) {
    return Configure([=](SSimBridgeSettings& s) {
        s.flowControl = mode;
        s.xon = xon;
        s.xoff = xoff;
    });
}

int CSimBridgeChannel::DoSetChars(uint8_t eventChar, uint8_t eventEnabled, uint8_t errorChar,
                                  uint8_t errorEnabled) {
    return Configure([=](SSimBridgeSettings& s) {
        s.eventChar = eventChar;
        s.eventEnabled = eventEnabled;
        s.errorChar = errorChar;
        s.errorEnabled = errorEnabled;
    });
}

int CSimBridgeChannel::DoSetEventNotification(uint32_t mask) {
    return Configure([mask](SSimBridgeSettings& s) { s.eventMask = mask; });
}

int CSimBridgeChannel::DoClearDtr() {
    return Configure([](SSimBridgeSettings& s) { s.dtr = false; });
}

int CSimBridgeChannel::DoClearRts() {
    return Configure([](SSimBridgeSettings& s) { s.rts = false; });
}

int CSimBridgeChannel::DoSetTimeouts(uint32_t readMs, uint32_t writeMs) {
    return Configure([=](SSimBridgeSettings& s) {
        s.readTimeoutMs = readMs;
        s.writeTimeoutMs = writeMs;
    });
}

// With a fixed latency the request is dropped but answered with kOk, so the caller goes on as if
// it had been applied.
int CSimBridgeChannel::DoSetLatencyTimer(uint8_t ms) {
    if (device_->FixedLatency())
        return bridge::kOk;
    return Configure([ms](SSimBridgeSettings& s) { s.latencyMs = ms; });
}

int CSimBridgeChannel::DoPurge(uint32_t mask) {
    return device_->Purge(generation_, mask);
}

// May block up to the configured read timeout, and returns kOk with fewer bytes when that runs
// out.
int CSimBridgeChannel::DoRead(uint8_t* buffer, uint32_t count, uint32_t& received) {
    return device_->Read(generation_, buffer, count, received);
}

int CSimBridgeChannel::DoWrite(const uint8_t* buffer, uint32_t count, uint32_t& written) {
    return device_->Write(generation_, buffer, count, written);
}

// Just the receive queue is reported; the other two values stay as the caller set them.
int CSimBridgeChannel::DoGetStatus(uint32_t& rxQueue, uint32_t&, uint32_t&) {
    return device_->GetStatus(generation_, rxQueue);
}

int CSimBridgeChannel::DoSetBitMode(uint8_t mask, uint8_t mode) {
    return device_->SetBitMode(generation_, mask, mode);
}

int CSimBridgeChannel::DoCyclePort() {
    return device_->CyclePort(generation_);
}
