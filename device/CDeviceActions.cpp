#include <QDateTime>
#include <QLocale>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "comm/CommErrors.h"
#include "device/CDevice.h"

namespace {
constexpr float kIdentifyLightOutput = 3200.0f;
constexpr uint16_t kOldIdentifyEndValue = 8;
constexpr int kOldIdentifyRounds = 3;
constexpr std::size_t kErrorLogRuleLength = 112;

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const char* LogTypeName(int logType) {
    switch (logType) {
        case CDevice::kLogService:
            return "Service";
        case CDevice::kLogDebug:
            return "Debug";
        default:
            return "Error";
    }
}

// DMX implementation version of main programs that cannot tell it themselves.
uint16_t DMXVersionByMainProgram(const SProgramVersion& main) {
    if (main.AtLeast(1, 66, 8))
        return 0x0301;
    if (main.AtLeast(1, 66, 0))
        return 0x0300;
    if (main.AtLeast(1, 64, 3))
        return 0x0202;
    return 0x0201;
}
}  // namespace

int CDevice::WithOpenPort(const std::function<int()>& body) {
    bool wasOpen = false;
    int rc = Open(wasOpen);
    if (rc == err::kSuccess)
        rc = body();
    const int closed = Close(wasOpen);
    return rc != err::kSuccess ? rc : closed;
}

int CDevice::ReadDMXSettings() {
    if (!capabilities_.dmxCommands)
        return err::kUnknownCommand;
    return WithOpenPort([&] {
        int result = err::kSuccess;
        if (capabilities_.dmxVersionCommand)
            result = protocol_->ReadDMXModesVersion(dmxVersion_);
        else
            dmxVersion_ = DMXVersionByMainProgram(MainVersion());
        uint16_t address = 0;
        if (result == err::kSuccess)
            result = protocol_->ReadDMXAddress(address);
        if (result == err::kSuccess)
            dmxAddress_ = address;
        uint8_t mode = 0;
        std::string name;
        int footprint = 0;
        if (result == err::kSuccess)
            result = protocol_->ReadDMXMode(mode, name, footprint);
        if (result == err::kSuccess)
            dmxMode_ = mode;
        if (result == err::kSuccess && capabilities_.signalLossModes) {
            result = protocol_->ReadSignalLossMode(mode, name);
            if (result == err::kSuccess)
                signalLossMode_ = mode;
        }
        if (result == err::kSuccess)
            dmxChanged_ = false;
        return result;
    });
}

int CDevice::WriteDMXSettings() {
    if (!capabilities_.dmxCommands)
        return err::kUnknownCommand;
    return WithOpenPort([&] {
        int result = protocol_->WriteDMXAddress(static_cast<uint16_t>(dmxAddress_));
        if (result == err::kSuccess)
            result = protocol_->WriteDMXMode(static_cast<uint8_t>(dmxMode_));
        if (result == err::kSuccess && capabilities_.signalLossModes)
            result = protocol_->WriteSignalLossMode(static_cast<uint8_t>(signalLossMode_));
        if (result == err::kSuccess)
            dmxChanged_ = false;
        return result;
    });
}

int CDevice::ReadFanMode() {
    if (!capabilities_.fanModes)
        return err::kUnknownCommand;
    return WithOpenPort([&] {
        uint8_t mode = 0;
        std::string name;
        const int result = protocol_->ReadFanMode(mode, name);
        if (result == err::kSuccess) {
            fanMode_ = mode;
            fanChanged_ = false;
        }
        return result;
    });
}

int CDevice::WriteFanMode() {
    if (!capabilities_.fanModes)
        return err::kUnknownCommand;
    return WithOpenPort([&] {
        const int result = protocol_->WriteFanMode(static_cast<uint8_t>(fanMode_));
        if (result == err::kSuccess)
            fanChanged_ = false;
        return result;
    });
}

int CDevice::Identify() {
    return WithOpenPort([&] {
        if (capabilities_.newIdentify) {
            int result = protocol_->SetIdentify(true);
            SleepMs(timings_.newIdentifyMs);
            const int off = protocol_->SetIdentify(false);
            return result != err::kSuccess ? result : off;
        }
        for (int round = 0; round < kOldIdentifyRounds; ++round) {
            int result = protocol_->SetLightOutput(kIdentifyLightOutput, 1.0f);
            if (result != err::kSuccess)
                return result;
            SleepMs(timings_.oldIdentifyStepMs);
            if (round + 1 < kOldIdentifyRounds) {
                if ((result = protocol_->SetLightOutput(kIdentifyLightOutput, 0.0f)) !=
                    err::kSuccess)
                    return result;
                SleepMs(timings_.oldIdentifyStepMs);
            }
        }
        const int result = protocol_->SetLightOutput(kIdentifyLightOutput, 0.0f);
        if (result != err::kSuccess)
            return result;
        return protocol_->EndOldIdentify(kOldIdentifyEndValue);
    });
}

int CDevice::SetFactoryDefaults() {
    const SFactoryResetGuard guard = context_.factoryResetGuard;
    if (!guard.present)
        return kNoFactoryResetGuard;
    return WithOpenPort(
        [&] { return protocol_->ResetToFactoryDefaults(guard.word1, guard.word2); });
}

int CDevice::Restart() {
    return WithOpenPort([&] {
        const int result = port_->RestartPulse();
        if (result != err::kSuccess)
            return result;
        SleepMs(timings_.restartWaitMs);
        return ReadDeviceData();
    });
}

int CDevice::Reconnect() {
    return WithOpenPort([&] { return port_->CyclePort(); });
}

int CDevice::ReadErrorLogText(std::string& text) {
    std::string entries;
    const int rc = capabilities_.newErrorLog ? protocol_->ReadErrorLog(entries)
                                             : protocol_->ReadOldErrorLog(entries);
    if (rc != err::kSuccess)
        return rc;
    const std::string rule(kErrorLogRuleLength, '-');
    const std::string now = QLocale::system()
                                .toString(QDateTime::currentDateTime(), QLocale::ShortFormat)
                                .toStdString();
    text = rule + "\r\n" + "Error Log of Fixture " + DeviceName() + "\r\n" + "Date/Time: " + now +
           "\r\n" + rule + "\r\n" + entries + "\r\n" + rule + "\r\n";
    return rc;
}

int CDevice::ReadLog(std::string& text, int logType) {
    text.clear();
    const int rc = WithOpenPort([&] {
        if (logType == kLogService)
            return protocol_->ReadServiceLog(0, text);
        if (logType == kLogDebug)
            return protocol_->ReadDebugLog(0, text);
        return ReadErrorLogText(text);
    });
    if (rc != err::kSuccess) {
        char line[512];
        std::snprintf(line, sizeof line, "Read %s Log of %s failed! Error %d: %s.\r\n\r\n",
                      LogTypeName(logType), DeviceName().c_str(), rc, GetErrorText(rc).c_str());
        text = line;
    }
    return rc;
}
