#pragma once

#include <ftdi.h>

#include <functional>
#include <string>

#include "bridge/BridgeLog.h"
#include "bridge/CBridgeDriver.h"

// A bridge opened through libftdi. Once the bridge is gone (unplugged or its port cycled)
// every call fails; destroying the channel closes it and gives the bridge back to ftdi_sio.
class CLibFtdiBridgeChannel : public CBridgeChannel {
  public:
    // Takes an opened context; onClose runs when the channel goes.
    CLibFtdiBridgeChannel(ftdi_context* ftdi, std::string name, uintptr_t handle, BridgeLog log,
                          std::function<void()> onClose);
    ~CLibFtdiBridgeChannel() override;

    uintptr_t Handle() const override { return handle_; }

  protected:
    int Alive() const override { return gone_ ? bridge::kIoError : bridge::kOk; }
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
    // A libftdi result as a status; a failure is logged with libftdi's reason.
    int Result(int rc, const char* what);

    ftdi_context* const ftdi_;
    const std::string name_;
    const uintptr_t handle_;
    const BridgeLog log_;
    const std::function<void()> onClose_;
    bool gone_ = false;
    uint8_t bitMode_ = BITMODE_RESET;
    uint32_t readTimeoutMs_ = 0;
};
