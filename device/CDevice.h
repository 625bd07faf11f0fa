#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "comm/SerialItem.h"
#include "device/DeviceCapabilities.h"
#include "device/DeviceErrors.h"
#include "device/DeviceKinds.h"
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
// What was read is shared with other threads: an operation reads into a copy of its own and
// publishes it whole under the device's lock; every accessor copies under that lock.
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
    // The serial numbers read, by item.
    struct SSerials {
        std::array<std::string, kSerialCount> texts;

        std::string& operator[](ESerial item) { return texts[static_cast<std::size_t>(item)]; }
        const std::string& operator[](ESerial item) const {
            return texts[static_cast<std::size_t>(item)];
        }
    };
    // Everything read from the fixture and its settings, as one record.
    struct SData {
        SSerials serials;
        std::string type;
        std::string manufacturer;
        std::string calibrationDate;
        std::string calibrationDateIso;  // the same moment in ISO 8601, for JSON
        std::array<uint8_t, 32> versionBlock{};
        bool extendedVersion = false;
        bool mainBuildKnown = false;  // the versions answer or the 32-byte block held it
        uint16_t dmxVersion = 0;
        int dmxAddress = 1;
        int dmxMode = 0;
        int signalLossMode = 0;
        bool dmxChanged = false;
        int fanMode = -1;
        bool fanChanged = false;
        uint16_t runningPgmId = 0;
        bool controlPanelPresent = true;
        // Found in a bootloader whose main program block reads as not installed, as after an
        // update cut off by power or cable.
        bool mainProgramMissing = false;
        SDeviceCapabilities capabilities;
        std::vector<SDMXMode> dmxModes;
        std::vector<std::string> signalLossModes;
        std::vector<std::string> fanModes;

        SVersionRecord Record(std::size_t offset) const;
        void SetRecord(std::size_t offset, const SVersionRecord& record);
        SProgramVersion MainVersion() const;
    };

    static constexpr uint32_t kPortTimeoutMs = 500;
    static constexpr uint32_t kControlPanelProbeTimeoutMs = 300;
    static constexpr int kMaxFootprint = 16;

    CDevice(const SKnownFixture& entry, SCoreContext& context);
    virtual ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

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
    // Where the bridge hangs (a device node, a USB bus and address); may be empty.
    const std::string& BridgePort() const { return bridgePort_; }
    virtual int Open(bool& wasOpen);
    virtual int Close(bool keepOpen);
    virtual int ReadLog(std::string& text, ELogType logType);
    virtual int ReadDeviceData();
    virtual int Restart();
    virtual int Reconnect();

    // A copy of everything read, taken at one moment.
    SData Data() const;
    // A fixture that could not be read is named by its bridge: an empty fixture serial
    // becomes the FTDI serial, an empty type the FTDI description.
    void NameByBridgeWhereUnread();

    // Texts.
    std::string DeviceName() const;  // "%s (%s)": type up to its first blank, fixture serial
    std::string SerialNumber(ESerial item) const;
    std::string TypeText() const;
    std::string Manufacturer() const;
    std::string CalibrationDateText() const;
    std::string CalibrationDateIso() const;  // empty when not read
    std::string HardwareVersionText() const;
    std::string PrBLVersionText() const;
    std::string SeBLVersionText() const;
    std::string MainVersionText() const;
    std::string DMXVersionText() const;

    // What was read.
    uint16_t HardwareVersion() const;
    SVersionRecord PrBLVersion() const;
    SVersionRecord SeBLVersion() const;
    SProgramVersion MainVersion() const;
    bool HasExtendedVersion() const;
    // False when the fixture's versions answer had no build, so the build shown as 0 is none.
    bool MainBuildKnown() const;
    uint16_t RunningPgmId() const;
    bool ControlPanelPresent() const;
    bool MainProgramMissing() const;
    SDeviceCapabilities Capabilities() const;
    uint16_t DMXVersion() const;

    // Settings; a setter marks the change when the value differs.
    int DMXAddress() const;
    int DMXModeIndex() const;
    int SignalLossModeIndex() const;
    bool DMXChanged() const;
    void SetDMXAddress(int address);
    void SetDMXModeIndex(int index);
    void SetSignalLossModeIndex(int index);
    int FanModeIndex() const;
    bool FanChanged() const;
    void SetFanModeIndex(int index);
    std::vector<SDMXMode> DMXModes() const;
    std::vector<std::string> SignalLossModes() const;
    std::vector<std::string> FanModes() const;

    void SetTimings(const SDeviceTimings& timings) { timings_ = timings; }
    const SDeviceTimings& Timings() const { return timings_; }
    CKVCommKV1000* Protocol() { return protocol_.get(); }

  protected:
    // The reads of the fan and DMX settings as steps of a larger read; a front end's device
    // may wrap them (busy count, status text).
    virtual int ReadFanModeStep(SData& data);
    virtual int ReadDMXSettingsStep(SData& data);
    // Sets the settings back to the values given, as the fixture holds them: no change left.
    void RestoreDMXSettings(int address, int mode, int signalLossMode);
    void RestoreFanMode(int mode);
    // Waits ms unless the running job is cancelled first; true when cancelled.
    virtual bool SleepCancellable(int ms);
    // True when the job this thread runs was cancelled.
    virtual bool Cancelled() const { return false; }

    SCoreContext& context_;

  private:
    // Runs body between Open and Close, so nested operations share one opening.
    int WithOpenPort(const std::function<int()>& body);
    void Publish(const SData& data);
    // Runs get on the published record under its lock.
    template <class Get>
    auto Read(Get get) const {
        std::lock_guard lock(dataMutex_);
        return get(data_);
    }
    static void ClearReadData(SData& data);
    int ReadIdentity(SData& data);
    int ReadControlPanelPresence(SData& data);
    bool MainProgramMissingInBootloader(uint16_t runningPgmId);
    int ReadCalibrationDate(SData& data);
    int ReadFanModeList(SData& data);
    int ReadDMXModeList(SData& data);
    int ReadSignalLossModeList(SData& data);
    int ReadErrorLogText(std::string& text, bool newErrorLog);

    std::unique_ptr<CKVCommKV1000> protocol_;
    CKVCommInterfaceFTDI* port_ = nullptr;  // owned by protocol_
    // Set when the device is made; not changed while a thread runs.
    std::string ftdiSerial_;
    std::string ftdiDescription_;
    std::string bridgePort_;
    mutable std::mutex dataMutex_;  // data_
    SData data_;
    SDeviceTimings timings_;
};
