/*
 * Declares the channel that ties one opening of a simulated bridge to its device. It keeps no line
 * state: settings and queued bytes live in the device, and the three const members fix which
 * device and which opening it speaks for. A stale channel therefore never recovers, and the bridge
 * has to be opened again.
 */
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

    // Still returns the number after the channel has gone stale; Alive() is what tells whether it
    // can be used.
    uintptr_t Handle() const override { return handle_; }

  protected:
    int Alive() const override;
    int DoResetDevice() override;
    int DoSetBaudRate(uint32_t baud) override;
    int DoSetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) override;
    int DoSetFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff) override;
    int DoSetChars(uint8_t eventChar, uint8_t eventEnabled, uint8_t errorChar,
                   uint8_t errorEnabled) override;
    int DoSetEventNotification(uint32_t mask) override;
    int DoClearDtr() override;
    int DoClearRts() override;
    int DoSetTimeouts(uint32_t readMs, uint32_t writeMs) override;
    int DoPurge(uint32_t mask) override;
    int DoRead(uint8_t* buffer, uint32_t count, uint32_t& received) override;
    int DoWrite(const uint8_t* buffer, uint32_t count, uint32_t& written) override;
    int DoGetStatus(uint32_t& rxQueue, uint32_t& txQueue, uint32_t& events) override;
    int DoSetBitMode(uint8_t mask, uint8_t mode) override;
    int DoCyclePort() override;
    int DoSetLatencyTimer(uint8_t ms) override;

  private:
    int Configure(const std::function<void(SSimBridgeSettings&)>& change);

    // Shared, so the device outlives its removal from the driver and a late call gets an error
    // instead of a dangling pointer.
    const std::shared_ptr<CSimBridgeDevice> device_;
    const uint64_t generation_;
    const uintptr_t handle_;
};
