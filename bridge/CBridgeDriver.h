#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Status of a bridge driver call: 0 is success, any other value is the driver's own failure
// code (always positive, so it never collides with the tool's negative error codes).
namespace bridge {
constexpr int kOk = 0;
constexpr int kInvalidHandle = 1;
constexpr int kDeviceNotFound = 2;
constexpr int kDeviceNotOpened = 3;
constexpr int kIoError = 4;
constexpr int kInvalidParameter = 5;
constexpr int kNotSupported = 6;
constexpr int kOtherError = 7;

constexpr uint32_t kFlagOpened = 0x1;  // somebody holds the bridge open

constexpr uint32_t kPurgeRx = 0x1;
constexpr uint32_t kPurgeTx = 0x2;

constexpr uint8_t kWordLength8 = 8;
constexpr uint8_t kStopBits1 = 0;
constexpr uint8_t kParityNone = 0;

constexpr uint8_t kBitModeReset = 0x00;
constexpr uint8_t kBitModeCbus = 0x20;
}  // namespace bridge

// One node of the bridge list.
struct SBridgeDeviceInfo {
    uint32_t flags = 0;
    uint32_t id = 0;  // USB vendor id << 16 | product id
    std::string serial;
    std::string description;
    uintptr_t handle = 0;  // non-zero while this process holds the bridge open
    std::string port{};    // where the bridge hangs, as a user finds it; empty when not known
    // Tells one plugging-in of the bridge from the next at the same port; empty when the
    // driver cannot tell them apart.
    std::string plug{};
};

// An opened bridge. Destroying it closes the bridge.
// Each call checks once that the bridge is still there (Alive) and only then runs the
// driver's step; a driver implements Alive and the Do steps, never the check.
class CBridgeChannel {
  public:
    virtual ~CBridgeChannel() = default;

    int ResetDevice() {
        return Checked([&] { return DoResetDevice(); });
    }
    int SetBaudRate(uint32_t baud) {
        return Checked([&] { return DoSetBaudRate(baud); });
    }
    int SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
        return Checked([&] { return DoSetDataCharacteristics(wordLength, stopBits, parity); });
    }
    int SetFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff) {
        return Checked([&] { return DoSetFlowControl(mode, xon, xoff); });
    }
    int SetChars(uint8_t eventChar, uint8_t eventEnabled, uint8_t errorChar, uint8_t errorEnabled) {
        return Checked(
            [&] { return DoSetChars(eventChar, eventEnabled, errorChar, errorEnabled); });
    }
    int SetEventNotification(uint32_t mask) {
        return Checked([&] { return DoSetEventNotification(mask); });
    }
    int ClearDtr() {
        return Checked([&] { return DoClearDtr(); });
    }
    int ClearRts() {
        return Checked([&] { return DoClearRts(); });
    }
    int SetTimeouts(uint32_t readMs, uint32_t writeMs) {
        return Checked([&] { return DoSetTimeouts(readMs, writeMs); });
    }
    int Purge(uint32_t mask) {
        return Checked([&] { return DoPurge(mask); });
    }
    // Waits up to the read time-out for count bytes; on time-out it succeeds with fewer.
    int Read(uint8_t* buffer, uint32_t count, uint32_t& received) {
        received = 0;
        return Checked([&] { return DoRead(buffer, count, received); });
    }
    int Write(const uint8_t* buffer, uint32_t count, uint32_t& written) {
        written = 0;
        return Checked([&] { return DoWrite(buffer, count, written); });
    }
    int GetStatus(uint32_t& rxQueue, uint32_t& txQueue, uint32_t& events) {
        rxQueue = txQueue = events = 0;
        return Checked([&] { return DoGetStatus(rxQueue, txQueue, events); });
    }
    int SetBitMode(uint8_t mask, uint8_t mode) {
        return Checked([&] { return DoSetBitMode(mask, mode); });
    }
    // A USB reset that makes the bridge enumerate again.
    int CyclePort() {
        return Checked([&] { return DoCyclePort(); });
    }
    int SetLatencyTimer(uint8_t ms) {
        return Checked([&] { return DoSetLatencyTimer(ms); });
    }

    virtual uintptr_t Handle() const = 0;

  protected:
    // kOk while the bridge can be used, else the failure every call returns.
    virtual int Alive() const = 0;

    // The steps run only while Alive is kOk; the outputs of Read, Write and GetStatus come
    // to them zeroed.
    virtual int DoResetDevice() = 0;
    virtual int DoSetBaudRate(uint32_t baud) = 0;
    virtual int DoSetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) = 0;
    virtual int DoSetFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff) = 0;
    virtual int DoSetChars(uint8_t eventChar, uint8_t eventEnabled, uint8_t errorChar,
                           uint8_t errorEnabled) = 0;
    virtual int DoSetEventNotification(uint32_t mask) = 0;
    virtual int DoClearDtr() = 0;
    virtual int DoClearRts() = 0;
    virtual int DoSetTimeouts(uint32_t readMs, uint32_t writeMs) = 0;
    virtual int DoPurge(uint32_t mask) = 0;
    virtual int DoRead(uint8_t* buffer, uint32_t count, uint32_t& received) = 0;
    virtual int DoWrite(const uint8_t* buffer, uint32_t count, uint32_t& written) = 0;
    virtual int DoGetStatus(uint32_t& rxQueue, uint32_t& txQueue, uint32_t& events) = 0;
    virtual int DoSetBitMode(uint8_t mask, uint8_t mode) = 0;
    virtual int DoCyclePort() = 0;
    virtual int DoSetLatencyTimer(uint8_t ms) = 0;

  private:
    template <typename Step>
    int Checked(Step step) {
        if (const int alive = Alive(); alive != bridge::kOk)
            return alive;
        return step();
    }
};

// A family of bridges: the USB library, the kernel's serial ports or simulated fixtures.
class CBridgeDriver {
  public:
    virtual ~CBridgeDriver() = default;

    // Takes a snapshot of the bridges present and tells how many there are.
    virtual int CreateDeviceInfoList(uint32_t& count) = 0;
    // The snapshot of the last CreateDeviceInfoList.
    virtual int GetDeviceInfoList(std::vector<SBridgeDeviceInfo>& nodes) = 0;
    virtual int OpenByIndex(uint32_t index, std::unique_ptr<CBridgeChannel>& channel) = 0;
    virtual int OpenBySerial(const std::string& serial,
                             std::unique_ptr<CBridgeChannel>& channel) = 0;
};
