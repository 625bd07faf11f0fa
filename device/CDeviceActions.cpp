#include <QDateTime>
#include <QLocale>
#include <cstdio>
#include <functional>

#include "comm/CommErrors.h"
#include "device/CDevice.h"

namespace {
constexpr float kIdentifyLightOutput = 3200.0f;
constexpr uint16_t kOldIdentifyEndValue = 8;
constexpr int kOldIdentifyRounds = 3;
constexpr std::size_t kErrorLogRuleLength = 112;

const char* LogTypeName(ELogType logType) {
    switch (logType) {
        case ELogType::kService:
            return "Service";
        case ELogType::kDebug:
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

int CDevice::ReadDMXSettingsStep(SData& data) {
    int result = err::kSuccess;
    if (data.capabilities.dmxVersionCommand)
        result = protocol_->ReadDMXModesVersion(data.dmxVersion);
    else
        data.dmxVersion = DMXVersionByMainProgram(data.MainVersion());
    uint16_t address = 0;
    if (result == err::kSuccess)
        result = protocol_->ReadDMXAddress(address);
    if (result == err::kSuccess)
        data.dmxAddress = address;
    uint8_t mode = 0;
    std::string name;
    int footprint = 0;
    if (result == err::kSuccess)
        result = protocol_->ReadDMXMode(mode, name, footprint);
    if (result == err::kSuccess)
        data.dmxMode = mode;
    if (result == err::kSuccess && data.capabilities.signalLossModes) {
        result = protocol_->ReadSignalLossMode(mode, name);
        if (result == err::kSuccess)
            data.signalLossMode = mode;
    }
    if (result == err::kSuccess)
        data.dmxChanged = false;
    return result;
}

int CDevice::ReadDMXSettings() {
    SData data = Data();
    if (!data.capabilities.dmxCommands)
        return err::kUnknownCommand;
    const int rc = WithOpenPort([&] { return ReadDMXSettingsStep(data); });
    std::lock_guard lock(dataMutex_);
    data_.dmxVersion = data.dmxVersion;
    data_.dmxAddress = data.dmxAddress;
    data_.dmxMode = data.dmxMode;
    data_.signalLossMode = data.signalLossMode;
    data_.dmxChanged = data.dmxChanged;
    return rc;
}

int CDevice::WriteDMXSettings() {
    const SData data = Data();
    if (!data.capabilities.dmxCommands)
        return err::kUnknownCommand;
    const int rc = WithOpenPort([&] {
        int result = protocol_->WriteDMXAddress(static_cast<uint16_t>(data.dmxAddress));
        if (result == err::kSuccess)
            result = protocol_->WriteDMXMode(static_cast<uint8_t>(data.dmxMode));
        if (result == err::kSuccess && data.capabilities.signalLossModes)
            result = protocol_->WriteSignalLossMode(static_cast<uint8_t>(data.signalLossMode));
        return result;
    });
    if (rc == err::kSuccess) {
        std::lock_guard lock(dataMutex_);
        data_.dmxChanged = false;
    }
    return rc;
}

int CDevice::ReadFanModeStep(SData& data) {
    uint8_t mode = 0;
    std::string name;
    const int result = protocol_->ReadFanMode(mode, name);
    if (result == err::kSuccess) {
        data.fanMode = mode;
        data.fanChanged = false;
    }
    return result;
}

int CDevice::ReadFanMode() {
    SData data = Data();
    if (!data.capabilities.fanModes)
        return err::kUnknownCommand;
    const int rc = WithOpenPort([&] { return ReadFanModeStep(data); });
    std::lock_guard lock(dataMutex_);
    data_.fanMode = data.fanMode;
    data_.fanChanged = data.fanChanged;
    return rc;
}

int CDevice::WriteFanMode() {
    const SData data = Data();
    if (!data.capabilities.fanModes)
        return err::kUnknownCommand;
    const int rc =
        WithOpenPort([&] { return protocol_->WriteFanMode(static_cast<uint8_t>(data.fanMode)); });
    if (rc == err::kSuccess) {
        std::lock_guard lock(dataMutex_);
        data_.fanChanged = false;
    }
    return rc;
}

int CDevice::Identify() {
    const bool newIdentify = Capabilities().newIdentify;
    return WithOpenPort([&] {
        if (newIdentify) {
            const int result = protocol_->SetIdentify(true);
            const bool cancelled =
                result == err::kSuccess && SleepCancellable(timings_.newIdentifyMs);
            // Switched off even when cancelled, so the fixture does not go on showing itself.
            const int off = protocol_->SetIdentify(false);
            if (result != err::kSuccess)
                return result;
            return off != err::kSuccess ? off : cancelled ? deverr::kCancelled : err::kSuccess;
        }
        bool cancelled = false;
        for (int round = 0; round < kOldIdentifyRounds && !cancelled; ++round) {
            int result = protocol_->SetLightOutput(kIdentifyLightOutput, 1.0f);
            if (result != err::kSuccess)
                return result;
            cancelled = SleepCancellable(timings_.oldIdentifyStepMs);
            if (!cancelled && round + 1 < kOldIdentifyRounds) {
                if ((result = protocol_->SetLightOutput(kIdentifyLightOutput, 0.0f)) !=
                    err::kSuccess)
                    return result;
                cancelled = SleepCancellable(timings_.oldIdentifyStepMs);
            }
        }
        int result = protocol_->SetLightOutput(kIdentifyLightOutput, 0.0f);
        if (result == err::kSuccess)
            result = protocol_->EndOldIdentify(kOldIdentifyEndValue);
        return result != err::kSuccess ? result : cancelled ? deverr::kCancelled : err::kSuccess;
    });
}

int CDevice::SetFactoryDefaults() {
    const SFactoryResetGuard guard = context_.factoryResetGuard;
    if (!guard.present)
        return deverr::kNoFactoryResetGuard;
    return WithOpenPort(
        [&] { return protocol_->ResetToFactoryDefaults(guard.word1, guard.word2); });
}

int CDevice::Restart() {
    return WithOpenPort([&] {
        const int result = port_->RestartPulse();
        if (result != err::kSuccess)
            return result;
        if (SleepCancellable(timings_.restartWaitMs))
            return deverr::kCancelled;
        return ReadDeviceData();
    });
}

int CDevice::Reconnect() {
    return WithOpenPort([&] { return port_->CyclePort(); });
}

int CDevice::ReadErrorLogText(std::string& text, bool newErrorLog) {
    std::string entries;
    const auto cancelled = [this] { return Cancelled(); };
    int rc = newErrorLog ? protocol_->ReadErrorLog(entries, cancelled)
                         : protocol_->ReadOldErrorLog(entries, cancelled);
    if (rc == err::kSuccess && Cancelled())
        rc = deverr::kCancelled;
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

int CDevice::ReadLog(std::string& text, ELogType logType) {
    text.clear();
    const bool newErrorLog = Capabilities().newErrorLog;
    const auto cancelled = [this] { return Cancelled(); };
    const int rc = WithOpenPort([&] {
        if (logType != ELogType::kService && logType != ELogType::kDebug)
            return ReadErrorLogText(text, newErrorLog);
        const int read = logType == ELogType::kService
                             ? protocol_->ReadServiceLog(0, text, cancelled)
                             : protocol_->ReadDebugLog(0, text, cancelled);
        return read == err::kSuccess && Cancelled() ? deverr::kCancelled : read;
    });
    if (rc != err::kSuccess) {
        char line[512];
        std::snprintf(line, sizeof line, "Read %s Log of %s failed! Error %d: %s.\r\n\r\n",
                      LogTypeName(logType), DeviceName().c_str(), rc, GetErrorText(rc).c_str());
        text = line;
    }
    return rc;
}
