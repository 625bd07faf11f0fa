#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "device/DeviceCapabilities.h"
#include "device/SCoreContext.h"
#include "device/SKnownFixture.h"

// How long the device waits in its actions; tests shorten them.
struct SDeviceTimings {
    int newIdentifyMs = 3500;
    int oldIdentifyStepMs = 500;
    int restartWaitMs = 2000;
    int openRetryWaitMs = 1000;
};

// One connected fixture: its bridge, everything read from it, its capabilities and its
// DMX and fan settings. Each operation opens the port if needed and closes it again.
class CDevice {
  public:
    struct SDMXMode {
        std::string name;  // "%2d - %s" of the 1-based index and the fixture's name
        int footprint = 0;
    };
    // One version of the 32-byte version block.
    struct SVersionRecord {
        uint16_t major = 0;
        uint16_t minor = 0;
        uint16_t build = 0;
        uint16_t buildPresent = 0;
    };
    enum ELogType { kLogService = 0, kLogDebug = 1, kLogError = 2 };
    enum ESerial {
        kSerialFixture = 0,
        kSerialController,
        kSerialControlPanel,
        kSerialPowerSupply,
        kSerialLedEngine,
        kSerialFan,
        kSerialCount
    };

    static constexpr uint32_t kPortTimeoutMs = 500;
    static constexpr uint32_t kControlPanelProbeTimeoutMs = 300;
    static constexpr int kMaxFootprint = 16;
    // The program settings file holds no guard words, so no factory reset is sent.
    static constexpr int kNoFactoryResetGuard = -62;

    CDevice(const SKnownFixture& entry, SCoreContext& context);
    virtual ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    virtual std::string GetErrorText(int code) const;
    virtual bool GetErrorDescription(int code, std::string& text) const;
    virtual int WriteDMXSettings();
    virtual int ReadDMXSettings();
    virtual int WriteFanMode();
    virtual int ReadFanMode();
    virtual int Identify();
    virtual int SetFactoryDefaults();
    const std::string& GetFTDISerial() const { return ftdiSerial_; }
    void SetFTDISerial(const std::string& serial);
    const std::string& GetFTDIDescription() const { return ftdiDescription_; }
    void SetFTDIDescription(const std::string& description);
    bool IsFTDISerial(const std::string& serial) const;
    virtual int Open(bool& wasOpen);
    virtual int Close(bool keepOpen);
    virtual int ReadLog(std::string& text, int logType);
    virtual int ReadDeviceData();
    virtual int Restart();
    virtual int Reconnect();

    // Texts.
    std::string DeviceName() const;  // "%s (%s)": type up to its first blank, fixture serial
    const std::string& SerialNumber(int index) const { return serials_[index]; }
    const std::string& TypeText() const { return type_; }
    const std::string& Manufacturer() const { return manufacturer_; }
    const std::string& CalibrationDateText() const { return calibrationDate_; }
    std::string HardwareVersionText() const;
    std::string PrBLVersionText() const;
    std::string SeBLVersionText() const;
    std::string MainVersionText() const;
    std::string DMXVersionText() const;

    // What was read.
    uint16_t HardwareVersion() const;
    SVersionRecord PrBLVersion() const { return Record(8); }
    SVersionRecord SeBLVersion() const { return Record(16); }
    SProgramVersion MainVersion() const;
    bool HasExtendedVersion() const { return extendedVersion_; }
    uint16_t RunningPgmId() const { return runningPgmId_; }
    bool ControlPanelPresent() const { return controlPanelPresent_; }
    const SDeviceCapabilities& Capabilities() const { return capabilities_; }
    uint16_t DMXVersion() const { return dmxVersion_; }

    // Settings; a setter marks the change when the value differs.
    int DMXAddress() const { return dmxAddress_; }
    int DMXModeIndex() const { return dmxMode_; }
    int SignalLossModeIndex() const { return signalLossMode_; }
    bool DMXChanged() const { return dmxChanged_; }
    void SetDMXAddress(int address);
    void SetDMXModeIndex(int index);
    void SetSignalLossModeIndex(int index);
    int FanModeIndex() const { return fanMode_; }
    bool FanChanged() const { return fanChanged_; }
    void SetFanModeIndex(int index);
    const std::vector<SDMXMode>& DMXModes() const { return dmxModes_; }
    const std::vector<std::string>& SignalLossModes() const { return signalLossModes_; }
    const std::vector<std::string>& FanModes() const { return fanModes_; }

    void SetTimings(const SDeviceTimings& timings) { timings_ = timings; }
    const SDeviceTimings& Timings() const { return timings_; }
    CKVCommKV1000* Protocol() { return protocol_.get(); }

  protected:
    SCoreContext& context_;

  private:
    // Runs body between Open and Close, so nested operations share one opening.
    int WithOpenPort(const std::function<int()>& body);
    SVersionRecord Record(std::size_t offset) const;
    void SetRecord(std::size_t offset, const SVersionRecord& record);
    void ClearReadData();
    int ReadIdentity();
    int ReadControlPanelPresence();
    int ReadCalibrationDate();
    int ReadFanModeList();
    int ReadDMXModeList();
    int ReadSignalLossModeList();
    int ReadErrorLogText(std::string& text);

    std::unique_ptr<CKVCommKV1000> protocol_;
    CKVCommInterfaceFTDI* port_ = nullptr;  // owned by protocol_
    std::string ftdiSerial_;
    std::string ftdiDescription_;
    std::array<std::string, kSerialCount> serials_;
    std::string type_;
    std::string manufacturer_;
    std::string calibrationDate_;
    std::array<uint8_t, 32> versionBlock_{};
    bool extendedVersion_ = false;
    uint16_t dmxVersion_ = 0;
    int dmxAddress_ = 1;
    int dmxMode_ = 0;
    int signalLossMode_ = 0;
    bool dmxChanged_ = false;
    int fanMode_ = -1;
    bool fanChanged_ = false;
    uint16_t runningPgmId_ = 0;
    bool controlPanelPresent_ = true;
    SDeviceCapabilities capabilities_;
    std::vector<SDMXMode> dmxModes_;
    std::vector<std::string> signalLossModes_;
    std::vector<std::string> fanModes_;
    SDeviceTimings timings_;
};
