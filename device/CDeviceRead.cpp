#include <QDateTime>
#include <QLocale>
#include <cstdio>

#include "comm/CommErrors.h"
#include "device/CDevice.h"
#include "wire/ProgramIds.h"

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

void CDevice::ClearReadData(SData& data) {
    for (auto& serial : data.serials.texts)
        serial.clear();
    data.type.clear();
    data.manufacturer.clear();
    data.calibrationDate.clear();
    data.calibrationDateIso.clear();
    data.versionBlock.fill(0);
    data.extendedVersion = false;
    data.mainBuildKnown = false;
    data.runningPgmId = 0;  // a fixture that cannot be asked runs nothing we know of
    data.controlPanelPresent = false;
    data.mainProgramMissing = false;
    data.capabilities = {};
}

int CDevice::ReadDeviceData() {
    bool wasOpen = false;
    int rc = Open(wasOpen);
    // Read into a record of our own: the texts shown meanwhile stay whole.
    SData data = Data();
    ClearReadData(data);
    if (rc == err::kSuccess)
        rc = protocol_->ReadRunningPgmId(telegram::kNodeController, data.runningPgmId);
    if (rc == err::kSuccess) {
        if (data.runningPgmId != pgm::kMainProgram) {
            data.serials[ESerial::kFixture] = ftdiSerial_;
            data.type = ftdiDescription_;
            data.mainProgramMissing = MainProgramMissingInBootloader(data.runningPgmId);
        } else {
            rc = ReadIdentity(data);
        }
    }
    const int closed = Close(wasOpen);
    if (rc != err::kSuccess) {
        if (data.serials[ESerial::kFixture].empty())
            data.serials[ESerial::kFixture] = ftdiSerial_;
        if (data.type.empty())
            data.type = ftdiDescription_;
    }
    Publish(data);
    return rc != err::kSuccess ? rc : closed;
}

// The main program runs: everything it tells, in order, up to the first failure.
int CDevice::ReadIdentity(SData& data) {
    auto& serials = data.serials;
    int rc = protocol_->ReadSerialNumber(ESerial::kFixture, serials[ESerial::kFixture]);
    if (rc != err::kSuccess)
        return rc;
    if (serials[ESerial::kFixture].empty())
        serials[ESerial::kFixture] = ftdiSerial_;
    if ((rc = protocol_->ReadDescription(data.type)) != err::kSuccess)
        return rc;
    if ((rc = protocol_->ReadManufacturer(data.manufacturer)) != err::kSuccess)
        return rc;

    SVersionAnswer versions;
    if ((rc = protocol_->ReadVersions(telegram::kNodeController, versions)) != err::kSuccess)
        return rc;
    if (versions.mainMajor > 1 || versions.mainMinor >= 69) {
        if ((rc = protocol_->ReadVersionRecord(telegram::kNodeController, data.versionBlock)) !=
            err::kSuccess)
            return rc;
        data.extendedVersion = true;
        data.mainBuildKnown = true;
    } else {
        data.mainBuildKnown = versions.mainBuildSent;
        data.versionBlock[6] = static_cast<uint8_t>(versions.hardware);
        data.versionBlock[7] = static_cast<uint8_t>(versions.hardware >> 8);
        data.SetRecord(kRecordPrBL,
                       {static_cast<uint16_t>(versions.primaryBootloader >> 8),
                        static_cast<uint16_t>(versions.primaryBootloader & 0xFF), 0, 0});
        data.SetRecord(kRecordSeBL,
                       {static_cast<uint16_t>(versions.secondaryBootloader >> 8),
                        static_cast<uint16_t>(versions.secondaryBootloader & 0xFF), 0, 0});
        data.SetRecord(kRecordMain,
                       {versions.mainMajor, versions.mainMinor, versions.mainBuild, 0});
    }
    data.capabilities = SDeviceCapabilities::ForMainProgram(data.MainVersion());
    const SDeviceCapabilities& can = data.capabilities;

    const ESerial more[] = {ESerial::kController, ESerial::kControlPanel, ESerial::kPowerSupply,
                            ESerial::kLedEngine};
    for (ESerial item : more)
        if ((rc = protocol_->ReadSerialNumber(item, serials[item])) != err::kSuccess)
            return rc;
    if (can.fanSerial &&
        (rc = protocol_->ReadSerialNumber(ESerial::kFan, serials[ESerial::kFan])) != err::kSuccess)
        return rc;

    if (can.controlPanelProbe && (rc = ReadControlPanelPresence(data)) != err::kSuccess)
        return rc;
    if ((rc = ReadCalibrationDate(data)) != err::kSuccess)
        return rc;
    if (can.fanModes) {
        if ((rc = ReadFanModeList(data)) != err::kSuccess)
            return rc;
        if ((rc = ReadFanModeStep(data)) != err::kSuccess)
            return rc;
    }
    if (can.dmxCommands) {
        if ((rc = ReadDMXModeList(data)) != err::kSuccess)
            return rc;
        if ((rc = ReadDMXSettingsStep(data)) != err::kSuccess)
            return rc;
    }
    if (can.signalLossModes)
        return ReadSignalLossModeList(data);
    return err::kSuccess;
}

// A bootloader tells the main program's block; one that reads as not installed means the
// main program is gone. A read that fails tells nothing, and the init goes on without it.
bool CDevice::MainProgramMissingInBootloader(uint16_t runningPgmId) {
    if (runningPgmId != pgm::kPrimaryBootloader && runningPgmId != pgm::kSecondaryBootloader)
        return false;
    SVersionInfoBlock block;
    if (protocol_->ReadVersionInfoFromBootloader(pgm::kMainProgram, block) != err::kSuccess)
        return false;
    for (int part = 1; part <= 4; ++part)
        if (block.Part(part) != 0)
            return false;
    return block.DateText().empty() && block.TimeText().empty();
}

int CDevice::ReadControlPanelPresence(SData& data) {
    const uint32_t timeout = port_->Timeout();
    port_->SetTimeout(kControlPanelProbeTimeoutMs);
    SVersionAnswer panel;
    const int rc = protocol_->ReadVersions(telegram::kNodeControlPanel, panel);
    port_->SetTimeout(timeout);
    if (rc == err::kPortTimeout)
        return err::kSuccess;  // no control panel answers
    if (rc != err::kSuccess)
        return rc;
    data.controlPanelPresent = panel.mainMajor != 0 || panel.mainMinor != 0;
    return err::kSuccess;
}

int CDevice::ReadCalibrationDate(SData& data) {
    uint32_t seconds = 0;
    const int rc = protocol_->ReadCalibrationValue(seconds);
    if (rc != err::kSuccess)
        return rc;
    // Seconds since 1970 as they are, without a time zone.
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    data.calibrationDate = QLocale::system().toString(moment, QLocale::ShortFormat).toStdString();
    data.calibrationDateIso = moment.toString(Qt::ISODate).toStdString();
    return err::kSuccess;
}

int CDevice::ReadFanModeList(SData& data) {
    data.fanModes.clear();
    uint8_t count = 0;
    int rc = protocol_->ReadFanModeCount(count);
    for (int index = 0; rc == err::kSuccess && index < count; ++index) {
        std::string name;
        rc = protocol_->ReadFanModeName(static_cast<uint8_t>(index), name);
        if (rc == err::kSuccess)
            data.fanModes.push_back(ModeName(index + 1, name));
    }
    return rc;
}

int CDevice::ReadDMXModeList(SData& data) {
    data.dmxModes.clear();
    uint8_t count = 0;
    int rc = protocol_->ReadDMXModeCount(count);
    for (int index = 1; rc == err::kSuccess && index <= count; ++index) {
        std::string name;
        int footprint = 0;
        rc = protocol_->ReadDMXModeInfo(static_cast<uint8_t>(index), name, footprint);
        if (rc == err::kSuccess)
            data.dmxModes.push_back({ModeName(index, name), footprint});
    }
    return rc;
}

int CDevice::ReadSignalLossModeList(SData& data) {
    data.signalLossModes.clear();
    uint8_t count = 0;
    int rc = protocol_->ReadSignalLossModeCount(count);
    for (int index = 1; rc == err::kSuccess && index <= count; ++index) {
        std::string name;
        rc = protocol_->ReadSignalLossModeName(static_cast<uint8_t>(index), name);
        if (rc == err::kSuccess)
            data.signalLossModes.push_back(ModeName(index, name));
    }
    return rc;
}
