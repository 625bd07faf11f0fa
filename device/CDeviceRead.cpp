#include <QDateTime>
#include <QLocale>
#include <cstdio>

#include "comm/CommErrors.h"
#include "device/CDevice.h"
#include "support/ProgramIds.h"

namespace {
constexpr std::size_t kRecordPrBL = 8;
constexpr std::size_t kRecordSeBL = 16;
constexpr std::size_t kRecordMain = 24;

std::string ModeName(int number, const std::string& name) {
    char text[64];
    std::snprintf(text, sizeof text, "%2d - %s", number, name.c_str());
    return text;
}
}  // namespace

void CDevice::ClearReadData() {
    for (auto& serial : serials_)
        serial.clear();
    type_.clear();
    manufacturer_.clear();
    calibrationDate_.clear();
    versionBlock_.fill(0);
    extendedVersion_ = false;
    runningPgmId_ = 0;  // a fixture that cannot be asked runs nothing we know of
    controlPanelPresent_ = false;
    capabilities_ = {};
}

int CDevice::ReadDeviceData() {
    bool wasOpen = false;
    int rc = Open(wasOpen);
    ClearReadData();
    if (rc == err::kSuccess)
        rc = protocol_->ReadRunningPgmId(telegram::kNodeController, runningPgmId_);
    if (rc == err::kSuccess) {
        if (runningPgmId_ != pgm::kMainProgram) {
            serials_[kSerialFixture] = ftdiSerial_;
            type_ = ftdiDescription_;
        } else {
            rc = ReadIdentity();
        }
    }
    const int closed = Close(wasOpen);
    if (rc != err::kSuccess) {
        if (serials_[kSerialFixture].empty())
            serials_[kSerialFixture] = ftdiSerial_;
        if (type_.empty())
            type_ = ftdiDescription_;
        return rc;
    }
    return closed;
}

// The main program runs: everything it tells, in order, up to the first failure.
int CDevice::ReadIdentity() {
    int rc = protocol_->ReadSerialNumber(CKVComm::kSerialFixture, serials_[kSerialFixture]);
    if (rc != err::kSuccess)
        return rc;
    if (serials_[kSerialFixture].empty())
        serials_[kSerialFixture] = ftdiSerial_;
    if ((rc = protocol_->ReadDescription(type_)) != err::kSuccess)
        return rc;
    if ((rc = protocol_->ReadManufacturer(manufacturer_)) != err::kSuccess)
        return rc;

    SVersionAnswer versions;
    if ((rc = protocol_->ReadVersions(telegram::kNodeController, versions)) != err::kSuccess)
        return rc;
    if (versions.mainMajor > 1 || versions.mainMinor >= 69) {
        if ((rc = protocol_->ReadVersionRecord(telegram::kNodeController, versionBlock_)) !=
            err::kSuccess)
            return rc;
        extendedVersion_ = true;
    } else {
        versionBlock_[6] = static_cast<uint8_t>(versions.hardware);
        versionBlock_[7] = static_cast<uint8_t>(versions.hardware >> 8);
        SetRecord(kRecordPrBL, {static_cast<uint16_t>(versions.primaryBootloader >> 8),
                                static_cast<uint16_t>(versions.primaryBootloader & 0xFF), 0, 0});
        SetRecord(kRecordSeBL, {static_cast<uint16_t>(versions.secondaryBootloader >> 8),
                                static_cast<uint16_t>(versions.secondaryBootloader & 0xFF), 0, 0});
        SetRecord(kRecordMain, {versions.mainMajor, versions.mainMinor, versions.mainBuild, 0});
    }
    capabilities_ = SDeviceCapabilities::ForMainProgram(MainVersion());

    const int more[] = {CKVComm::kSerialController, CKVComm::kSerialControlPanel,
                        CKVComm::kSerialPowerSupply, CKVComm::kSerialLedEngine};
    for (int item : more)
        if ((rc = protocol_->ReadSerialNumber(item, serials_[item])) != err::kSuccess)
            return rc;
    if (capabilities_.fanSerial &&
        (rc = protocol_->ReadSerialNumber(CKVComm::kSerialFan, serials_[kSerialFan])) !=
            err::kSuccess)
        return rc;

    if (capabilities_.controlPanelProbe && (rc = ReadControlPanelPresence()) != err::kSuccess)
        return rc;
    if ((rc = ReadCalibrationDate()) != err::kSuccess)
        return rc;
    if (capabilities_.fanModes) {
        if ((rc = ReadFanModeList()) != err::kSuccess)
            return rc;
        if ((rc = ReadFanMode()) != err::kSuccess)
            return rc;
    }
    if (capabilities_.dmxCommands) {
        if ((rc = ReadDMXModeList()) != err::kSuccess)
            return rc;
        if ((rc = ReadDMXSettings()) != err::kSuccess)
            return rc;
    }
    if (capabilities_.signalLossModes)
        return ReadSignalLossModeList();
    return err::kSuccess;
}

int CDevice::ReadControlPanelPresence() {
    const uint32_t timeout = port_->Timeout();
    port_->SetTimeout(kControlPanelProbeTimeoutMs);
    SVersionAnswer panel;
    const int rc = protocol_->ReadVersions(telegram::kNodeControlPanel, panel);
    port_->SetTimeout(timeout);
    if (rc == err::kPortTimeout)
        return err::kSuccess;  // no control panel answers
    if (rc != err::kSuccess)
        return rc;
    controlPanelPresent_ = panel.mainMajor != 0 || panel.mainMinor != 0;
    return err::kSuccess;
}

int CDevice::ReadCalibrationDate() {
    uint32_t seconds = 0;
    const int rc = protocol_->ReadCalibrationValue(seconds);
    if (rc != err::kSuccess)
        return rc;
    // Seconds since 1970 as they are, without a time zone.
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    calibrationDate_ = QLocale::system().toString(moment, QLocale::ShortFormat).toStdString();
    return err::kSuccess;
}

int CDevice::ReadFanModeList() {
    fanModes_.clear();
    uint8_t count = 0;
    int rc = protocol_->ReadFanModeCount(count);
    for (int index = 0; rc == err::kSuccess && index < count; ++index) {
        std::string name;
        rc = protocol_->ReadFanModeName(static_cast<uint8_t>(index), name);
        if (rc == err::kSuccess)
            fanModes_.push_back(ModeName(index + 1, name));
    }
    return rc;
}

int CDevice::ReadDMXModeList() {
    dmxModes_.clear();
    uint8_t count = 0;
    int rc = protocol_->ReadDMXModeCount(count);
    for (int index = 1; rc == err::kSuccess && index <= count; ++index) {
        std::string name;
        int footprint = 0;
        rc = protocol_->ReadDMXModeInfo(static_cast<uint8_t>(index), name, footprint);
        if (rc == err::kSuccess)
            dmxModes_.push_back({ModeName(index, name), footprint});
    }
    return rc;
}

int CDevice::ReadSignalLossModeList() {
    signalLossModes_.clear();
    uint8_t count = 0;
    int rc = protocol_->ReadSignalLossModeCount(count);
    for (int index = 1; rc == err::kSuccess && index <= count; ++index) {
        std::string name;
        rc = protocol_->ReadSignalLossModeName(static_cast<uint8_t>(index), name);
        if (rc == err::kSuccess)
            signalLossModes_.push_back(ModeName(index, name));
    }
    return rc;
}
