#include "CDevice.h"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "comm/CommErrors.h"
#include "device/DeviceErrors.h"
#include "wire/ByteOrder.h"
#include "wire/ProgramIds.h"

namespace {
std::string Format(const char* format, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}
}  // namespace

CDevice::CDevice(const SKnownFixture& entry, SCoreContext& context) : context_(context) {
    SetFTDISerial(entry.serial);
    SetFTDIDescription(entry.description);
    bridgePort_ = entry.port;
}

CDevice::~CDevice() = default;

void CDevice::SetFTDISerial(const std::string& serial) {
    ftdiSerial_ = serial.substr(0, SKnownFixture::kSerialSize - 1);
}

void CDevice::SetFTDIDescription(const std::string& description) {
    ftdiDescription_ = description.substr(0, SKnownFixture::kDescriptionSize - 1);
}

bool CDevice::IsFTDISerial(const std::string& serial) const {
    return serial.substr(0, SKnownFixture::kSerialSize) ==
           ftdiSerial_.substr(0, SKnownFixture::kSerialSize);
}

int CDevice::Open(bool& wasOpen) {
    wasOpen = false;
    std::unique_lock<std::recursive_mutex> lock(context_.deviceOpenMutex, std::defer_lock);
    try {
        lock.lock();
    } catch (const std::system_error&) {
        const std::string text =
            "Wait for open device " + ftdiDescription_ + " (" + ftdiSerial_ + ") abandoned!";
        context_.Send([&text](CCoreEvents& e) { e.Ask({text}); });
        return deverr::kMutexAbandoned;
    }
    if (!protocol_) {
        auto port = std::make_unique<CKVCommInterfaceFTDI>(context_.driver);
        port_ = port.get();
        port_->SetPortParameters(CKVCommInterfaceFTDI::kDefaultBaudRate, bridge::kWordLength8,
                                 bridge::kParityNone, bridge::kStopBits1);
        port_->SetTimeout(kPortTimeoutMs);
        if (!context_.traceFileName.empty()) {
            port_->Trace().SetFileName(context_.traceFileName);
            port_->Trace().SetOn(true);
        }
        protocol_ = std::make_unique<CKVCommKV1000>(std::move(port));
    }
    port_->SetPortName(ftdiSerial_);
    wasOpen = port_->IsOpen();
    return wasOpen ? err::kSuccess : protocol_->Open();
}

int CDevice::Close(bool keepOpen) {
    if (keepOpen || !port_)
        return err::kSuccess;
    return port_->Close();
}

CDevice::SVersionRecord CDevice::SData::Record(std::size_t offset) const {
    const uint8_t* p = versionBlock.data() + offset;
    return {ReadLe16(p), ReadLe16(p + 2), ReadLe16(p + 4), ReadLe16(p + 6)};
}

void CDevice::SData::SetRecord(std::size_t offset, const SVersionRecord& record) {
    uint8_t* p = versionBlock.data() + offset;
    WriteLe16(p, record.major);
    WriteLe16(p + 2, record.minor);
    WriteLe16(p + 4, record.build);
    WriteLe16(p + 6, record.buildPresent);
}

SProgramVersion CDevice::SData::MainVersion() const {
    const SVersionRecord main = Record(24);
    return {main.major, main.minor, main.build};
}

CDevice::SData CDevice::Data() const {
    std::lock_guard lock(dataMutex_);
    return data_;
}

void CDevice::NameByBridgeWhereUnread() {
    std::lock_guard lock(dataMutex_);
    if (data_.serials[ESerial::kFixture].empty())
        data_.serials[ESerial::kFixture] = ftdiSerial_;
    if (data_.type.empty())
        data_.type = ftdiDescription_;
}

void CDevice::Publish(const SData& data) {
    std::lock_guard lock(dataMutex_);
    data_ = data;
}

bool CDevice::SleepCancellable(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
}

std::string CDevice::TypeText() const {
    return Read([](const SData& d) { return d.type; });
}
std::string CDevice::Manufacturer() const {
    return Read([](const SData& d) { return d.manufacturer; });
}
std::string CDevice::CalibrationDateText() const {
    return Read([](const SData& d) { return d.calibrationDate; });
}

std::string CDevice::CalibrationDateIso() const {
    return Read([](const SData& d) { return d.calibrationDateIso; });
}
uint16_t CDevice::HardwareVersion() const {
    return Read([](const SData& d) { return ReadLe16(d.versionBlock.data() + 6); });
}
CDevice::SVersionRecord CDevice::PrBLVersion() const {
    return Read([](const SData& d) { return d.Record(8); });
}
CDevice::SVersionRecord CDevice::SeBLVersion() const {
    return Read([](const SData& d) { return d.Record(16); });
}
SProgramVersion CDevice::MainVersion() const {
    return Read([](const SData& d) { return d.MainVersion(); });
}
bool CDevice::HasExtendedVersion() const {
    return Read([](const SData& d) { return d.extendedVersion; });
}
bool CDevice::MainBuildKnown() const {
    return Read([](const SData& d) { return d.mainBuildKnown; });
}
uint16_t CDevice::RunningPgmId() const {
    return Read([](const SData& d) { return d.runningPgmId; });
}
bool CDevice::ControlPanelPresent() const {
    return Read([](const SData& d) { return d.controlPanelPresent; });
}
bool CDevice::MainProgramMissing() const {
    return Read([](const SData& d) { return d.mainProgramMissing; });
}
SDeviceCapabilities CDevice::Capabilities() const {
    return Read([](const SData& d) { return d.capabilities; });
}
uint16_t CDevice::DMXVersion() const {
    return Read([](const SData& d) { return d.dmxVersion; });
}
int CDevice::DMXAddress() const {
    return Read([](const SData& d) { return d.dmxAddress; });
}
int CDevice::DMXModeIndex() const {
    return Read([](const SData& d) { return d.dmxMode; });
}
int CDevice::SignalLossModeIndex() const {
    return Read([](const SData& d) { return d.signalLossMode; });
}
bool CDevice::DMXChanged() const {
    return Read([](const SData& d) { return d.dmxChanged; });
}
int CDevice::FanModeIndex() const {
    return Read([](const SData& d) { return d.fanMode; });
}
bool CDevice::FanChanged() const {
    return Read([](const SData& d) { return d.fanChanged; });
}
std::vector<CDevice::SDMXMode> CDevice::DMXModes() const {
    return Read([](const SData& d) { return d.dmxModes; });
}
std::vector<std::string> CDevice::SignalLossModes() const {
    return Read([](const SData& d) { return d.signalLossModes; });
}
std::vector<std::string> CDevice::FanModes() const {
    return Read([](const SData& d) { return d.fanModes; });
}

std::string CDevice::SerialNumber(ESerial item) const {
    std::lock_guard lock(dataMutex_);
    return data_.serials[item];
}

std::string CDevice::DeviceName() const {
    std::string type;
    std::string serial;
    {
        std::lock_guard lock(dataMutex_);
        type = data_.type.substr(0, data_.type.find(' '));
        serial = data_.serials[ESerial::kFixture];
    }
    return Format("%s (%s)", type.c_str(), serial.c_str());
}

std::string CDevice::HardwareVersionText() const {
    return Format("%d", HardwareVersion());
}

namespace {
std::string BootloaderText(const CDevice::SVersionRecord& v) {
    std::string text = Format("%2d.%02d", v.major, v.minor);
    if (v.buildPresent != 0)
        text += Format(".%02d", v.build);
    return text;
}
}  // namespace

std::string CDevice::PrBLVersionText() const {
    return BootloaderText(PrBLVersion());
}
std::string CDevice::SeBLVersionText() const {
    return BootloaderText(SeBLVersion());
}

std::string CDevice::MainVersionText() const {
    const SProgramVersion v = MainVersion();
    return Format("%d.%02d.%02d", v.major, v.minor, v.build);
}

std::string CDevice::DMXVersionText() const {
    const uint16_t version = DMXVersion();
    return Format("%d.%d", version >> 8, version & 0xFF);
}

void CDevice::SetDMXAddress(int address) {
    std::lock_guard lock(dataMutex_);
    if (address != data_.dmxAddress)
        data_.dmxChanged = true;
    data_.dmxAddress = address;
}

void CDevice::SetDMXModeIndex(int index) {
    std::lock_guard lock(dataMutex_);
    if (index != data_.dmxMode)
        data_.dmxChanged = true;
    data_.dmxMode = index;
}

void CDevice::SetSignalLossModeIndex(int index) {
    std::lock_guard lock(dataMutex_);
    if (index != data_.signalLossMode)
        data_.dmxChanged = true;
    data_.signalLossMode = index;
}

void CDevice::RestoreDMXSettings(int address, int mode, int signalLossMode) {
    std::lock_guard lock(dataMutex_);
    data_.dmxAddress = address;
    data_.dmxMode = mode;
    data_.signalLossMode = signalLossMode;
    data_.dmxChanged = false;
}

void CDevice::RestoreFanMode(int mode) {
    std::lock_guard lock(dataMutex_);
    data_.fanMode = mode;
    data_.fanChanged = false;
}

void CDevice::SetFanModeIndex(int index) {
    std::lock_guard lock(dataMutex_);
    if (index != data_.fanMode)
        data_.fanChanged = true;
    data_.fanMode = index;
}
