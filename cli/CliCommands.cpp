/*
 * Carries out the commands that act on a fixture or list the bridges, and turns each outcome into
 * the exit status of the process. The commands for one fixture share a path: ReadyDevice starts
 * the session, waits and selects; where a command needs it, the running program and the
 * capabilities are checked next; then a job or a write runs and the result is printed as JSON or
 * text. Results go to out, while refusals and progress go through session messages. RunList works
 * from the driver alone, without a session, and RunMonitor selects no fixture but waits for a
 * signal.
 */
#include "CliCommands.h"

#include <signal.h>

#include <QDateTime>
#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

#include "cli/CliBootloaderVersions.h"
#include "cli/CliDoctor.h"
#include "cli/CliOutput.h"
#include "cli/TerminalText.h"
#include "comm/CommErrors.h"
#include "options/ExitStatus.h"
#include "wire/ProgramIds.h"

namespace {
constexpr auto kFindTimeout = std::chrono::seconds(60);
constexpr int kExitFailure = cliexit::kFailure;

// The fixture the command acts on, read and ready; nullptr after telling why not.
CDeviceEx* ReadyDevice(CCliSession& session) {
    // The callers return kExitFailure on nullptr without a message of their own, so each way out
    // of this function must leave the reason told.
    session.Start();
    if (!session.WaitForFixtures(kFindTimeout)) {
        session.Message("The fixtures were not read in time.", logcolour::kRed);
        return nullptr;
    }
    std::string error;
    CDeviceEx* device = session.SelectDevice(error);
    if (!device) {
        session.Message(error, logcolour::kRed);
        return nullptr;
    }
    if (session.InitResult(*device) != err::kSuccess)
        return nullptr;  // reported already
    return device;
}

bool RunsMainProgram(CCliSession& session, const CDevice& device) {
    if (device.RunningPgmId() == pgm::kMainProgram)
        return true;
    session.Message(FormatText("Main program of %s is not running! Currently in PgmId 0x%04x.",
                               device.DeviceName().c_str(), device.RunningPgmId()),
                    logcolour::kRed);
    return false;
}

// missing is a format text with exactly two %s, filled with the main program's version and then
// the device name; other placeholders would read the wrong arguments. The running program is
// checked first, so a fixture in its bootloader is told as that and not as lacking the command.
bool Capable(CCliSession& session, const CDevice& device, bool capability, const char* missing) {
    if (!RunsMainProgram(session, device))
        return false;
    if (capability)
        return true;
    session.Message(
        FormatText(missing, device.MainVersionText().c_str(), device.DeviceName().c_str()),
        logcolour::kRed);
    return false;
}

// What the bootloader the fixture runs tells of each component; its result.
int ReadToldVersions(CCliSession& session, CDeviceEx& device, std::vector<SToldVersion>& told) {
    auto read = std::make_shared<std::vector<SToldVersion>>();
    std::optional<int> result;
    // Installed before the check starts, so its end cannot slip by. The address comparison drops
    // results of other fixtures, which would otherwise end this wait with a foreign code.
    session.SetUpdateHandlers(
        [&](CDeviceEx& ended, int rc) {
            if (&ended == &device)
                result = rc;
        },
        nullptr, nullptr);
    device.StartVersionCheck(std::make_unique<CThreadBootloaderVersions>(device, read));
    // A timed-out wait begins again, so the loop ends only with a result. That is what makes the
    // dereference of result in the return valid.
    while (!session.WaitUntil([&] { return result.has_value(); }, kFindTimeout)) {
    }
    // The handler holds locals of this function by reference and must be gone before they are.
    session.SetUpdateHandlers(nullptr, nullptr, nullptr);
    told = *read;
    return *result;
}

int Exit(int rc) {
    return rc == err::kSuccess ? 0 : kExitFailure;
}

void Print(CCliSession& session, const QJsonObject& json,
           void (*text)(const CDevice&, std::ostream&), const CDevice& device, std::ostream& out) {
    if (session.Options().json)
        PrintJson(json, out);
    else
        text(device, out);
}

// An action's result for --json; a failure with a code says it as the message did.
void PrintAction(CCliSession& session, const char* action, const std::string& serial,
                 const std::string& name, int rc, std::ostream& out) {
    if (!session.Options().json)
        return;
    if (rc == err::kSuccess)
        PrintJson(ActionJson(action, serial, name, "done", rc, "done"), out);
    else
        PrintJson(ActionJson(action, serial, name, "failed", rc,
                             FormatText("Error %d: %s.", rc, GetErrorText(rc).c_str())),
                  out);
}

void PrintAction(CCliSession& session, const char* action, const CDevice& device, int rc,
                 std::ostream& out) {
    PrintAction(session, action, device.GetFTDISerial(), device.DeviceName(), rc, out);
}

// The highest DMX address a mode leaves room for; footprints out of range count as one channel.
int MaxDmxAddress(const CDevice& device, int mode) {
    // Modes count from 1, so mode 1 is modes[0]. A mode of 16 channels may start at 513 - 16 = 497
    // at most and then fills 497 to 512. A mode that is not in the table gives footprint 0.
    const auto& modes = device.DMXModes();
    int footprint =
        mode >= 1 && mode <= static_cast<int>(modes.size()) ? modes[mode - 1].footprint : 0;
    if (footprint < 0 || footprint > CDevice::kMaxFootprint)
        footprint = 1;
    // Footprint 0 is a case of its own because the formula would give 513, one past the last DMX
    // channel.
    return footprint == 0 ? 512 : 513 - footprint;
}
}  // namespace

int RunList(CBridgeDriver& driver, const SProgramSettings& settings, bool json, std::ostream& out,
            std::ostream& messages,
            const std::function<std::vector<SDoctorCheck>()>& systemChecks) {
    uint32_t count = 0;
    std::vector<SBridgeDeviceInfo> nodes;
    // The list is fetched only when the count is above zero. With no bridge nodes stays empty,
    // which still prints a list and ends as a success.
    if (driver.CreateDeviceInfoList(count) != bridge::kOk ||
        (count > 0 && driver.GetDeviceInfoList(nodes) != bridge::kOk)) {
        messages << "FTDI: Get DeviceInfoList failed" << std::endl;
        return kExitFailure;
    }
    if (nodes.empty())
        messages << NoBridgeText(systemChecks()) << std::endl;  // an empty list is no failure
    if (json)
        PrintJson(ListJson(nodes, settings), out);
    else
        PrintList(nodes, settings, out);
    return 0;
}

int RunInfo(CCliSession& session, std::ostream& out) {
    CDeviceEx* device = ReadyDevice(session);
    if (!device)
        return kExitFailure;
    const uint16_t running = device->RunningPgmId();
    // JSON keeps the device's record as read, as the support bundle has it; its pgmId tells.
    if (running == pgm::kMainProgram || session.Options().json) {
        Print(session, InfoJson(*device), PrintInfo, *device, out);
        return 0;
    }
    // Only the main program tells the identity; a bootloader that runs still tells the
    // versions, as the update check reads them.
    std::vector<SToldVersion> told;
    // Stays a success for a PgmId that is neither the main program nor one of the two bootloaders:
    // nothing is asked then, and told stays empty.
    int rc = err::kSuccess;
    if (running == pgm::kPrimaryBootloader || running == pgm::kSecondaryBootloader)
        rc = ReadToldVersions(session, *device, told);
    // Printed before the result is judged, so a failed read still shows what is known of the
    // fixture, and the exit status tells the failure.
    PrintInfoWithoutMainProgram(*device, told, out);
    if (rc == err::kSuccess)
        return 0;
    session.Message(FormatText("Reading the versions from the bootloader of %s failed! Error %d: "
                               "%s.",
                               device->DeviceName().c_str(), rc, GetErrorText(rc).c_str()),
                    logcolour::kRed);
    return kExitFailure;
}

int RunDmx(CCliSession& session, const SDmxRequest& request, std::ostream& out) {
    CDeviceEx* device = ReadyDevice(session);
    if (!device)
        return kExitFailure;
    if (!Capable(session, *device, device->Capabilities().dmxCommands,
                 "Main program V%s of %s provides no DMX commands!"))
        return kExitFailure;
    // These test whether an option was given, not its value, so an address of 0 enters here and is
    // refused by the range check. With none given the command just prints the settings.
    if (request.address || request.mode || request.signalLoss) {
        const int modes = static_cast<int>(device->DMXModes().size());
        const int mode = request.mode.value_or(device->DMXModeIndex());
        const int address = request.address.value_or(device->DMXAddress());
        if (request.mode && (mode < 1 || mode > modes)) {
            session.Message(FormatText("DMX mode %d does not exist; choose 1 to %d.", mode, modes),
                            logcolour::kRed);
            return kExitFailure;
        }
        // Checked against the new mode even when only the mode was given: with the fixture at
        // address 500, a change to a mode of 16 channels is refused, as 500 is above 497.
        if (address < 1 || address > MaxDmxAddress(*device, mode)) {
            session.Message(FormatText("DMX address %d is not possible with this DMX mode; "
                                       "choose 1 to %d.",
                                       address, MaxDmxAddress(*device, mode)),
                            logcolour::kRed);
            return kExitFailure;
        }
        if (request.signalLoss) {
            if (!Capable(session, *device, device->Capabilities().signalLossModes,
                         "Main program V%s of %s provides no DMX signal loss modes!"))
                return kExitFailure;
            const int count = static_cast<int>(device->SignalLossModes().size());
            if (*request.signalLoss < 1 || *request.signalLoss > count) {
                session.Message(FormatText("Signal loss mode %d does not exist; choose 1 to %d.",
                                           *request.signalLoss, count),
                                logcolour::kRed);
                return kExitFailure;
            }
            // The first setter comes after all checks, so a refused request leaves the device
            // object as it was.
            device->SetSignalLossModeIndex(*request.signalLoss);
        }
        device->SetDMXAddress(address);
        device->SetDMXModeIndex(mode);
        const int rc = device->WriteDMXSettings();
        session.Report(DMXWriteReport(*device, rc));
        if (rc != err::kSuccess)
            return kExitFailure;
        // The write read the settings back.
        if (const int read = device->ReadBackResult(); read != err::kSuccess)
            return Exit(read);
    }
    Print(session, DmxJson(*device), PrintDmx, *device, out);
    return 0;
}

int RunFan(CCliSession& session, std::optional<int> mode, std::ostream& out) {
    CDeviceEx* device = ReadyDevice(session);
    if (!device)
        return kExitFailure;
    if (!Capable(session, *device, device->Capabilities().fanModes,
                 "Main program V%s of %s provides no FAN Mode commands!"))
        return kExitFailure;
    if (mode) {
        const int count = static_cast<int>(device->FanModes().size());
        // FAN modes count from 0, unlike the DMX and signal loss modes: with four modes the valid
        // numbers are 0 to 3.
        if (*mode < 0 || *mode >= count) {
            session.Message(
                FormatText("FAN mode %d does not exist; choose 0 to %d.", *mode, count - 1),
                logcolour::kRed);
            return kExitFailure;
        }
        device->SetFanModeIndex(*mode);
        const int rc = device->WriteFanMode();
        session.Report(FanWriteReport(*device, rc));
        if (rc != err::kSuccess)
            return kExitFailure;
        if (const int read = device->ReadBackResult(); read != err::kSuccess)
            return Exit(read);
    }
    Print(session, FanJson(*device), PrintFan, *device, out);
    return 0;
}

int RunLog(CCliSession& session, const std::string& kind, const std::string& outputFile,
           std::ostream& out) {
    CDeviceEx* device = ReadyDevice(session);
    if (!device)
        return kExitFailure;
    // Any kind other than "service" reads the Error Log, and the word itself goes on to LogJson,
    // so the caller must pass only valid kinds.
    const bool service = kind == "service";
    if (!RunsMainProgram(session, *device))
        return kExitFailure;
    if (service && !Capable(session, *device, device->Capabilities().serviceLog,
                            "Main program V%s of %s provides no Service Log!"))
        return kExitFailure;
    session.Message(FormatText(service ? "Read Service Log of %s." : "Read Error Log of %s.",
                               device->DeviceName().c_str()));
    const int rc = service ? session.RunJob(*device, EJobKind::kServiceLog, EReplyKind::kServiceLog)
                           : session.RunJob(*device, EJobKind::kErrorLog, EReplyKind::kErrorLog);
    if (rc != err::kSuccess)
        return kExitFailure;
    const std::string readTime =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    const std::string text = device->DiagnosticsText();
    const bool json = session.Options().json;
    if (outputFile.empty()) {
        if (json)
            PrintJson(LogJson(kind, *device, readTime, text), out);
        else
            out << TerminalSafeLines(text);  // the file below keeps the log as it was read
        return 0;
    }
    std::ofstream file(outputFile, std::ios::binary);
    file << text;
    // Closing flushes what is still buffered, so a full disk may show only now. The one test after
    // it covers a failed open, write and close alike.
    file.close();
    if (!file) {
        session.Message("Could not write " + outputFile + ".", logcolour::kRed);
        return kExitFailure;
    }
    session.Message(FormatText("Saved %s Log of  %s in file %s", service ? "Service" : "Error",
                               device->DeviceName().c_str(), outputFile.c_str()));
    if (json) {
        QJsonObject log = LogJson(kind, *device, readTime, text);
        log["file"] = QString::fromStdString(outputFile);
        PrintJson(log, out);
    }
    return 0;
}

int RunIdentify(CCliSession& session, std::ostream& out) {
    CDeviceEx* device = ReadyDevice(session);
    if (!device)
        return kExitFailure;
    // A fixture with newIdentify is asked whichever program it runs; the others need the main
    // program.
    if (!device->Capabilities().newIdentify && !RunsMainProgram(session, *device))
        return kExitFailure;
    session.Message(FormatText("Perform Identify for %s.", device->DeviceName().c_str()));
    const int rc = session.RunJob(*device, EJobKind::kIdentify, EReplyKind::kIdentify);
    if (rc != err::kSuccess)
        session.Message(FormatText("Identify of %s failed! Error %d: %s.",
                                   device->DeviceName().c_str(), rc, GetErrorText(rc).c_str()),
                        logcolour::kRed);
    PrintAction(session, "identify", *device, rc, out);
    return Exit(rc);
}

int RunRestart(CCliSession& session, std::ostream& out) {
    CDeviceEx* device = ReadyDevice(session);
    if (!device)
        return kExitFailure;
    // The running program is not checked, so a fixture that sits in its bootloader is sent the
    // restart as well.
    session.Message(FormatText("Initiate Restart of %s manually.", device->DeviceName().c_str()));
    const int rc = session.RunJob(*device, EJobKind::kRestart, EReplyKind::kRestart);
    PrintAction(session, "restart", *device, rc, out);
    return Exit(rc);
}

int RunReconnect(CCliSession& session, std::ostream& out) {
    CDeviceEx* device = ReadyDevice(session);
    if (!device)
        return kExitFailure;
    // Copies, because they are needed after RemoveFixture has retired the device: for the failure
    // report and to recognise the fixture when it comes back.
    const std::string serial = device->GetFTDISerial();
    const std::string name = device->DeviceName();
    session.Message(FormatText("Initiate Reconnect of %s manually.", device->DeviceName().c_str()));
    int rc;
    {
        // Held over both steps so that no other user of this mutex comes between removing and
        // reconnecting, and released before the wait below.
        std::lock_guard lock(session.Context().deviceOpenMutex);
        session.Monitor().RemoveFixture(serial);  // retires the device at once
        rc = device->Reconnect();
    }
    if (rc != err::kSuccess) {
        session.Message(FormatText("Reconnect of %s failed! Error %d: %s.", serial.c_str(), rc,
                                   GetErrorText(rc).c_str()),
                        logcolour::kRed);
        PrintAction(session, "reconnect", serial, name, rc, out);
        return kExitFailure;
    }
    // The monitor finds the fixture again as a new one.
    auto back = [&] {
        for (const auto& d : session.Devices())
            if (d->IsFTDISerial(serial) && session.InitResult(*d) != 1)
                return true;
        return false;
    };
    if (!session.WaitUntil(back, kFindTimeout)) {
        const char* gone = "The fixture did not come back after the reconnect.";
        session.Message(gone, logcolour::kRed);
        if (session.Options().json)
            PrintJson(ActionJson("reconnect", serial, name, "failed", std::nullopt, gone), out);
        return kExitFailure;
    }
    for (const auto& d : session.Devices())
        if (d->IsFTDISerial(serial)) {
            const int init = session.InitResult(*d);
            // With --messages the system messages have said it already.
            if (init == err::kSuccess && !session.Options().systemMessages)
                session.Message(FormatText("Connected: %s.", d->DeviceName().c_str()));
            PrintAction(session, "reconnect", serial, d->DeviceName(), init, out);
            return Exit(init);
        }
    return kExitFailure;
}

int RunFactoryReset(CCliSession& session, std::ostream& out) {
    CDeviceEx* device = ReadyDevice(session);
    if (!device)
        return kExitFailure;
    if (!Capable(session, *device, device->Capabilities().factoryReset,
                 "Main program V%s of %s provides no Factory-Defaults-Reset command!"))
        return kExitFailure;
    const std::string name = device->DeviceName();
    SQuestion question{
        FormatText("Do you really want to reset the %s to the factory default settings?",
                   name.c_str()),
        "Reset Factory Settings", SQuestion::kYesNo, SQuestion::kQuestion, 1};
    // Every answer but Yes cancels, and a cancelled reset counts as a failure in the exit status,
    // so a script can tell it from one that was done.
    if (session.Ask(question) != EAnswer::kYes) {
        if (session.Options().json)
            PrintJson(ActionJson("factory-reset", device->GetFTDISerial(), name, "cancelled",
                                 std::nullopt, "not reset: the question was not answered Yes"),
                      out);
        return kExitFailure;
    }
    session.Message(FormatText("Initiate Reset factory settings of %s manually.", name.c_str()));
    const int rc = device->SetFactoryDefaults();
    session.Report(FactoryResetReport(*device, rc));
    // Runs whatever the reset returned, and its result is kept apart. If both fail with different
    // codes, the one of the reset is told.
    const int refresh = session.RunJob(*device, EJobKind::kInit, EReplyKind::kRefresh);
    // A reset that went through but could not be read back is still told as a failure.
    PrintAction(session, "factory-reset", *device, rc != err::kSuccess ? rc : refresh, out);
    return rc != err::kSuccess ? kExitFailure : Exit(refresh);
}

int RunMonitor(CCliSession& session) {
    // Signals are taken by a thread of their own, so the main thread just waits on its queue.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit the mask, so this comes before the waiter and session.Start(). A thread
    // with these signals unblocked could receive one, and the default action would end the process
    // without the waiter.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        // Set before the Notify, so the main thread finds it true when it wakes and tests again.
        stop = true;
        session.Queue().Notify();
    });
    session.Start();
    // Each gone fixture is ended once it is reported, so days of plugging keep it flat.
    while (!session.WaitUntil([&] { return stop.load() || session.HasRemoved(); },
                              std::chrono::hours(24)) ||
           !stop) {
        session.ForgetRemoved();
    }
    // stop is set only after sigwait has returned, so the thread is about to end. The join must
    // come before the locals it refers to go away.
    waiter.join();
    return 0;
}
