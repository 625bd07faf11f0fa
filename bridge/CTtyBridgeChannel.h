#pragma once

#include <termios.h>

#include <functional>
#include <string>

#include "bridge/BridgeLog.h"
#include "bridge/CBridgeDriver.h"
#include "bridge/TtyPortList.h"

// An opened kernel serial port (a ttyUSB of ftdi_sio, or any tty such as a pseudo-terminal).
// Once the port hangs up (unplugged, or the other end of a pseudo-terminal closed) every call
// fails; destroying the channel closes the port.
class CTtyBridgeChannel : public CBridgeChannel {
  public:
    // Takes an open, locked descriptor of a terminal; onClose runs when the channel goes.
    CTtyBridgeChannel(int fd, STtyPort port, uintptr_t handle, BridgeLog log,
                      std::function<void()> onClose);
    ~CTtyBridgeChannel() override;

    uintptr_t Handle() const override { return handle_; }

    // Raw 115200 8N1, no flow control, reads that block until one byte (used with poll).
    static void MakeRaw(termios& settings);

  protected:
    int Alive() const override { return fd_ >= 0 && !hungUp_ ? bridge::kOk : bridge::kIoError; }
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
    int Apply(const termios& settings);
    int HangUp(const char* what);
    int ClearModemLine(int line);
    template <typename Step>
    int Transfer(short event, uint32_t timeoutMs, uint32_t count, uint32_t& done, Step step);

    int fd_;
    const STtyPort port_;
    const uintptr_t handle_;
    const BridgeLog log_;
    const std::function<void()> onClose_;
    bool hungUp_ = false;
    uint32_t readTimeoutMs_ = 0;
    uint32_t writeTimeoutMs_ = 0;
};
