#pragma once

#include <memory>

#include "bridge/CBridgeDriver.h"
#include "bridge/CSimBridgeDevice.h"

// An opened simulated bridge. Every call fails once the bridge is unplugged or its port was
// cycled; destroying the channel closes the bridge.
class CSimBridgeChannel : public CBridgeChannel {
  public:
    CSimBridgeChannel(std::shared_ptr<CSimBridgeDevice> device, uint64_t generation,
                      uintptr_t handle);
    ~CSimBridgeChannel() override;

    int ResetDevice() override;
    int SetBaudRate(uint32_t baud) override;
    int SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) override;
    int SetFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff) override;
    int SetChars(uint8_t eventChar, uint8_t eventEnabled, uint8_t errorChar,
                 uint8_t errorEnabled) override;
    int SetEventNotification(uint32_t mask) override;
    int ClearDtr() override;
    int ClearRts() override;
    int SetTimeouts(uint32_t readMs, uint32_t writeMs) override;
    int Purge(uint32_t mask) override;
    int Read(uint8_t* buffer, uint32_t count, uint32_t& received) override;
    int Write(const uint8_t* buffer, uint32_t count, uint32_t& written) override;
    int GetStatus(uint32_t& rxQueue, uint32_t& txQueue, uint32_t& events) override;
    int SetBitMode(uint8_t mask, uint8_t mode) override;
    int CyclePort() override;
    int SetLatencyTimer(uint8_t ms) override;

    uintptr_t Handle() const override { return handle_; }

  private:
    int Configure(const std::function<void(SSimBridgeSettings&)>& change);

    const std::shared_ptr<CSimBridgeDevice> device_;
    const uint64_t generation_;
    const uintptr_t handle_;
};
