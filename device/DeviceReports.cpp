/*
 * Turns the outcome of a device operation into message-log lines and, for a failure, a box that
 * repeats the error line. A result of 0 means success; other codes get their text from
 * GetErrorText. Names, versions and modes are taken from the device at the time of the call, so a
 * report belongs after the operation has ended. Restart and refresh share RereadReport, which puts
 * what the fixture lacks before the outcome.
 */
#include "DeviceReports.h"

#include <cstdarg>
#include <cstdio>

#include "comm/CommErrors.h"
#include "device/CDevice.h"
#include "settings/ProgramSettings.h"
#include "wire/ProgramIds.h"

namespace {
// The format must take the device name, the result number and the error text, in that order (%s,
// %d, %s), as the compiler does not check it here.
SReport Failure(const CDevice& device, const char* format, const char* caption, int result) {
    SReport report;
    report.Add(ErrorLine(
        FormatText(format, device.DeviceName().c_str(), result, GetErrorText(result).c_str())));
    // The line has to be added first, since the box takes its text from the last one.
    report.box = SQuestion{report.lines.back().text, caption, SQuestion::kOk, SQuestion::kWarning};
    return report;
}

// An index outside the list, such as -1 for a mode not known, gives an empty text instead of
// reading past the list.
std::string ModeText(const std::vector<std::string>& modes, int index) {
    return index >= 0 && index < static_cast<int>(modes.size()) ? modes[index] : std::string();
}
}  // namespace

void SReport::Append(const SReport& other) {
    lines.insert(lines.end(), other.lines.begin(), other.lines.end());
    // The later box wins, but a report without one leaves the present box in place.
    if (other.box)
        box = other.box;
}

std::string FormatText(const char* format, ...) {
    // Longer texts are cut to 1023 characters and still end in a null. Arguments for %s must be C
    // strings, so callers pass c_str().
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

SReport InitFailureReport(const CDevice& device, int result) {
    if (result == 0)
        return {};
    return Failure(device, "Init of %s failed! Error %d: %s.", "Init Device", result);
}

SReport CapabilityReport(const CDevice& device) {
    SReport report;
    const std::string name = device.DeviceName();
    // Capabilities follow from the main program's version, so what is missing is listed only while
    // that program runs; otherwise the report names the running PgmId.
    if (device.RunningPgmId() == pgm::kMainProgram) {
        const std::string version = device.MainVersionText();
        const SDeviceCapabilities& c = device.Capabilities();
        // Each text takes the version first and the name second. A new entry must keep that order,
        // as one call below formats them all.
        const struct {
            bool present;
            const char* text;
        } missing[] = {
            {c.serviceLog, "Main program V%s of %s provides no Service Log!"},
            {c.fanModes, "Main program V%s of %s provides no FAN Mode commands!"},
            {c.dmxCommands, "Main program V%s of %s provides no DMX commands!"},
            {c.signalLossModes, "Main program V%s of %s provides no DMX signal loss modes!"},
            {c.factoryReset, "Main program V%s of %s provides no Factory-Defaults-Reset command!"},
            {c.fanSerial, "Main program V%s of %s does not handle Fan Serials!"},
        };
        for (const auto& m : missing)
            if (!m.present)
                report.Add({FormatText(m.text, version.c_str(), name.c_str())});
    } else {
        report.Add({FormatText("Main program of %s is not running! Currently in PgmId 0x%04x.",
                               name.c_str(), device.RunningPgmId()),
                    logcolour::kRed});
        if (device.MainProgramMissing())
            report.Add({FormatText("Main program of %s is missing, as after an interrupted "
                                   "update! A firmware update completes it.",
                                   name.c_str()),
                        logcolour::kRed});
    }
    // Told whichever program runs, as it stands outside both branches.
    if (!device.ControlPanelPresent())
        report.Add({FormatText("No control panel detected for %s.", name.c_str())});
    return report;
}

namespace {
// A job that read the fixture again: what it lacks, then how the job ended.
SReport RereadReport(const CDevice& device, int result, const char* failure, const char* caption,
                     const char* success) {
    SReport report;
    // A read that failed before any program told its PgmId leaves 0, which names no program:
    // what runs, and what it can, is not known.
    if (result != 0 && device.RunningPgmId() == 0)
        report.Add({FormatText("No program of %s answered: what it runs is not known.",
                               device.DeviceName().c_str()),
                    logcolour::kRed});
    else
        report = CapabilityReport(device);
    // Append brings the failure's box along with its line, so the capability lines stay in the log
    // while the box shows the error alone.
    if (result != 0)
        report.Append(Failure(device, failure, caption, result));
    else
        report.Add({FormatText(success, device.DeviceName().c_str())});
    return report;
}
}  // namespace

SReport RestartReport(const CDevice& device, int result) {
    return RereadReport(device, result, "Restart of %s failed! Error %d: %s.", "Restart Device",
                        "%s restarted & data refreshed.");
}

SReport RefreshReport(const CDevice& device, int result) {
    return RereadReport(device, result, "Refresh of %s failed! Error %d: %s.", "Refresh Device",
                        "%s data refreshed.");
}

SReport LogReadReport(const CDevice& device, ELogType logType, int result) {
    // A successful read adds no line and no box.
    if (result == 0)
        return {};
    // Any log type other than kService gets the words for the error log.
    return logType == ELogType::kService
               ? Failure(device, "Read Service Log of %s failed! Error %d: %s.", "Read Service Log",
                         result)
               : Failure(device, "Read Error Log of %s failed! Error %d: %s.", "Read Error Log",
                         result);
}

SReport DMXWriteReport(const CDevice& device, int result) {
    if (result != 0)
        return Failure(device, "Write DMX settings to %s failed! Error %d: %s.",
                       "Write DMX settings", result);
    SReport report;
    const auto& modes = device.DMXModes();
    // The device counts DMX modes from 1 and the list from 0: index 1 names the first mode, while
    // index 0 becomes -1 and leaves the text empty.
    const int mode = device.DMXModeIndex() - 1;
    const std::string modeText =
        mode >= 0 && mode < static_cast<int>(modes.size()) ? modes[mode].name : std::string();
    report.Add({FormatText("Write DMX settings to %s. DMX address: %d, DMX mode: %s.",
                           device.DeviceName().c_str(), device.DMXAddress(), modeText.c_str())});
    // The signal loss mode is mentioned only if the main program has such modes; its index also
    // counts from 1.
    if (device.Capabilities().signalLossModes)
        report.Add({FormatText(
            "Write DMX signal loss mode: %s.",
            ModeText(device.SignalLossModes(), device.SignalLossModeIndex() - 1).c_str())});
    return report;
}

SReport FanWriteReport(const CDevice& device, int result) {
    if (result != 0)
        return Failure(device, "Write FAN Mode Settings to %s failed! Error %d: %s.",
                       "Write FAN Mode", result);
    SReport report;
    // Unlike the DMX modes, the fan mode index is used as it is, counting from 0.
    report.Add({FormatText("Write FAN Mode to %s. FAN Mode: %s.", device.DeviceName().c_str(),
                           ModeText(device.FanModes(), device.FanModeIndex()).c_str())});
    return report;
}

SReport FactoryResetReport(const CDevice& device, int result) {
    if (result == 0)
        return {};
    // These two codes concern the guard words, so the message says where to put them instead of
    // only naming the error. One means that the fixture refused the reset, the other that it was
    // not sent.
    if (result == err::kInvalidPassword || result == deverr::kNoFactoryResetGuard) {
        const char* format =
            result == err::kInvalidPassword
                ? "Reset factory settings of %s refused by the fixture (error %d: %s). Check the "
                  "factory reset guard words (%s and %s) in the program settings file %s.ini; "
                  "they must be taken from the fixture's documentation."
                : "Reset factory settings of %s not sent (error %d: %s). Add the factory reset "
                  "guard words (%s and %s) to the program settings file %s.ini, taken from the "
                  "fixture's documentation.";
        SReport report;
        // Both formats take the same six arguments in the same order, so a change to one text must
        // keep its placeholders in line with the other.
        report.Add(ErrorLine(FormatText(format, device.DeviceName().c_str(), result,
                                        GetErrorText(result).c_str(), kFactoryResetGuardKey1,
                                        kFactoryResetGuardKey2, kSettingsBaseName)));
        report.box = SQuestion{report.lines.back().text, "Reset factory settings", SQuestion::kOk,
                               SQuestion::kWarning};
        return report;
    }
    // Any other code, such as a timeout, gets the common failure line and box.
    return Failure(device, "Reset factory settings of %s failed with error %d: %s.",
                   "Reset factory settings", result);
}
