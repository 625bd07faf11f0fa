#pragma once

#include <memory>
#include <string>

#include "bridge/CBridgeDriver.h"
#include "comm/CKVCommInterface.h"

// The port over a fixture's FTDI USB-to-serial bridge, named by the bridge's serial number.
class CKVCommInterfaceFTDI : public CKVCommInterface {
  public:
    static constexpr uint32_t kDefaultBaudRate = 115200;
    static constexpr uint32_t kRestartPulseMs = 300;
    static constexpr uint8_t kCbusResetMask = 0x44;  // CBUS2 output, driven high
    static constexpr uint8_t kCbusReleaseMask = 0x00;
    static constexpr uint8_t kLatencyTimerMs = 1;

    explicit CKVCommInterfaceFTDI(std::shared_ptr<CBridgeDriver> driver);
    ~CKVCommInterfaceFTDI() override;

    int SetPortParameters(uint32_t baudRate, uint8_t wordLength, uint8_t parity, uint8_t stopBits);
    // Reopens an open port under the new name; opens by name from now on.
    int SetPortName(const std::string& serialNumber);
    const std::string& PortName() const { return serialNumber_; }
    int DeviceIndex() const { return deviceIndex_; }
    void SetDeviceIndex(int index) { deviceIndex_ = index; }

    int SetTimeout(uint32_t milliseconds) override;

    int Open() override;
    int Close() override;
    bool IsOpen() override;
    int ReceiveRawTelegram(STelegram& answer) override;
    int SendRawTelegram(STelegram& request) override;

    int CyclePort();
    // Drives the fixture's reset line through a CBUS pin, then configures the port again.
    int RestartPulse();

  protected:
    void TakeUnasked(std::vector<uint8_t>& bytes) override;

  private:
    // One drop takes at most this much; a line that never stops talking is not read for ever.
    static constexpr uint32_t kMaxUnaskedBytes = 4096;

    int Configure();
    // Reads exactly count bytes or fails: -14 on a driver failure, -15 when fewer came.
    int ReadExactly(uint8_t* buffer, uint32_t count);

    std::shared_ptr<CBridgeDriver> driver_;
    std::unique_ptr<CBridgeChannel> channel_;  // none: closed
    int deviceIndex_ = 0;
    std::string serialNumber_;
    uint32_t baudRate_ = kDefaultBaudRate;
    uint8_t wordLength_ = bridge::kWordLength8;
    uint8_t parity_ = bridge::kParityNone;
    uint8_t stopBits_ = bridge::kStopBits1;
};
