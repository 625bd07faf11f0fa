#include "CliUpdate.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <thread>

#include "cli/CliOutput.h"
#include "cli/TerminalText.h"
#include "comm/CommErrors.h"
#include "support/KnownFolders.h"
#include "support/ProgramIds.h"
#include "support/UserSettings.h"
#include "update/CThreadCheckFirmwareVersions.h"
#include "update/CThreadUpdate.h"
#include "update/UpdateList.h"
#include "update/UpdateLogFile.h"
#include "update/UpdateSelection.h"

namespace {
constexpr auto kFindTimeout = std::chrono::seconds(60);
constexpr int kExitFailure = 1;
constexpr int kProgressMutexWaitMs = 5000;

// What one device's update looks like from here.
struct SDeviceRun {
    CDeviceEx* device = nullptr;
    bool checked = false;
    int checkResult = 0;
    bool finished = false;
    int result = 0;
    std::string resultText;  // taken while the update thread still tells its own codes
    bool onlyOptionalFailed = false;
    bool cancelled = false;
    std::string partialLine;
    int lastShownTotal = -1;
    std::chrono::steady_clock::time_point started;
};

// The shipped examples, also when the administrator keeps the program settings in /etc.
std::string DefaultUpdateFolder() {
    const std::string data = FindShippedDataFolder();
    if (data.empty())
        return "updates/";
    return data + "/updates/";
}

// The window's update log folder, so both front ends keep their logs in one place.
std::string DefaultLogFolder(CCliSession& session) {
    int error = 0;
    const std::string documents = KnownFolder(EKnownFolder::kDocuments, false, error);
    CUserSettingsFile file(UserSettingsFolder());
    const std::string folder = file.Load(documents).updateLogPath;
    if (!file.LoadError().empty())
        session.Message(file.LoadError(), logcolour::kRed);
    return folder;
}

const char* StateWord(int state) {
    switch (state) {
        case SUpdateListEntry::kInstalled:
            return "installed";
        case SUpdateListEntry::kNotInstalled:
            return "not installed";
        case SUpdateListEntry::kNoInfo:
            return "not available";
        default:
            return "unknown";
    }
}

bool Newer(const SUpdateListEntry& e) {
    return e.installedState == SUpdateListEntry::kInstalled && CompareVersions(e) == 1;
}

// The fixtures the command acts on, read and ready; empty after telling why not.
std::vector<CDeviceEx*> ReadyDevices(CCliSession& session, bool all) {
    session.Start();
    if (!session.WaitForFixtures(kFindTimeout)) {
        session.Message("The fixtures were not read in time.", logcolour::kRed);
        return {};
    }
    std::vector<CDeviceEx*> devices;
    if (all) {
        for (const auto& device : session.Devices())
            if (session.InitResult(*device) == err::kSuccess)
                devices.push_back(device.get());
        if (devices.empty())
            session.Message("No fixture found.", logcolour::kRed);
        return devices;
    }
    std::string error;
    CDeviceEx* device = session.SelectDevice(error);
    if (!device) {
        session.Message(error, logcolour::kRed);
        return {};
    }
    if (session.InitResult(*device) == err::kSuccess)
        devices.push_back(device);
    return devices;
}

// Update list of a device; false after the error report.
bool FillList(CCliSession& session, CDeviceEx& device, const std::string& folder) {
    device.SetUpdateFolder(folder);
    if (const std::string problem = UpdateSourceProblem(device, FindProgramSettingsFile());
        !problem.empty()) {
        session.Message(problem, logcolour::kRed);
        return false;
    }
    SUpdateListNotes notes;
    const int rc = UpdateUpdateList(device, FindProgramSettingsFile(), &notes);
    if (rc == err::kSuccess)
        return true;
    const std::string text = UpdateListErrorText(rc, notes);
    session.Message(text, logcolour::kRed);
    return false;
}

// Installed versions of every device, all at once; false when one failed.
bool CheckVersions(CCliSession& session, std::vector<SDeviceRun>& runs) {
    for (SDeviceRun& run : runs) {
        session.Log({FormatText("Check installed firmware versions of %s.",
                                run.device->DeviceName().c_str())});
        CThreadCheckFirmwareVersions::StartOn(*run.device);
    }
    while (!session.WaitUntil(
        [&] { return std::all_of(runs.begin(), runs.end(), [](auto& r) { return r.checked; }); },
        std::chrono::seconds(60))) {
    }
    bool ok = true;
    for (SDeviceRun& run : runs) {
        if (run.checkResult == err::kSuccess)
            continue;
        session.Message(FormatText("Check installed firmware versions of %s failed! Error %d: %s.",
                                   run.device->DeviceName().c_str(), run.checkResult,
                                   run.device->GetErrorText(run.checkResult).c_str()),
                        logcolour::kRed);
        ok = false;
    }
    return ok;
}

void PrintList(const CDeviceEx& device, std::ostream& out) {
    out << TerminalSafe(device.DeviceName()) << "\n";
    char line[256];
    std::snprintf(line, sizeof line, "  %-22s %-16s %-16s %s\n", "Component", "Current version",
                  "Update version", "File");
    out << line;
    for (const auto& e : device.UpdateList()) {
        std::string file = FileColumnText(e);
        if (e.optional)
            file += " (optional)";
        if (Newer(e))
            file += " (newer)";
        std::snprintf(line, sizeof line, "  %-22s %-16s %-16s %s\n", e.description.c_str(),
                      CurrentVersionText(e).c_str(), VersionText(e, EVersionSide::kUpdate).c_str(),
                      file.c_str());
        out << TerminalSafeLines(line);  // names of files and components are outside texts
    }
}

QJsonArray ListJson(const CDeviceEx& device) {
    QJsonArray array;
    for (const auto& e : device.UpdateList()) {
        QJsonObject o;
        o["component"] = QString::fromStdString(e.description);
        o["pgmId"] = QString::asprintf("0x%04x", e.pgmId);
        o["file"] = QString::fromStdString(e.fileName);
        o["image"] = !e.imageMissing;
        o["updateVersion"] = QString::fromStdString(VersionText(e, EVersionSide::kUpdate));
        o["installedVersion"] = QString::fromStdString(CurrentVersionText(e));
        o["state"] = StateWord(e.installedState);
        o["optional"] = e.optional;
        o["newer"] = Newer(e);
        array.append(o);
    }
    return array;
}

// The update page's questions before a component is ticked; true when it stays ticked.
bool ConfirmTick(CCliSession& session, const CDeviceEx& device, const SUpdateListEntry& e) {
    const bool panelMissing =
        device.RunningPgmId() == pgm::kMainProgram && !device.ControlPanelPresent();
    // The check has run already; an unknown version stays a question.
    for (const STickQuestion& question : TickQuestions(e, device.DeviceName(), panelMissing)) {
        if (session.Options().yes)
            session.Message(question.text);  // answered by --yes, but said
        SQuestion q{question.text, "Quantar Manager", SQuestion::kYesNo, SQuestion::kQuestion, 1};
        if (session.Ask(q) != EAnswer::kYes)
            return false;
    }
    return true;
}

// Nothing to write from the entry's file: said, and the request cannot be done as asked.
bool RefuseWithoutImage(CCliSession& session, const SUpdateListEntry& e) {
    if (!e.imageMissing)
        return false;
    session.Message(NoImageText(e), logcolour::kRed);
    return true;
}

// Ticks the entries of the request; false when the selection text is wrong or a component
// asked for cannot be written from its file.
bool Select(CCliSession& session, CDeviceEx& device, const SUpdateRequest& request) {
    auto& list = device.UpdateList();
    bool refused = false;
    if (request.select == "newer") {
        for (auto& e : list) {
            e.selected = Preselected(e, request.preselectOptional);
            if (PreselectedByVersion(e, request.preselectOptional))
                refused = RefuseWithoutImage(session, e) || refused;
        }
        return !refused;
    }
    std::vector<uint16_t> wanted;
    for (const QString& part : QString::fromStdString(request.select).split(',')) {
        QString text = part.trimmed();
        if (text.startsWith("0x") || text.startsWith('$'))
            text = text.mid(text.startsWith('$') ? 1 : 2);
        bool ok = false;
        const uint value = text.toUInt(&ok, 16);
        if (!ok || value > 0xFFFF) {
            session.Message("--select takes \"newer\" or PgmIds such as 9083,9090.",
                            logcolour::kRed);
            return false;
        }
        wanted.push_back(static_cast<uint16_t>(value));
    }
    for (auto& e : list) {
        e.selected = false;
        if (std::find(wanted.begin(), wanted.end(), e.pgmId) == wanted.end())
            continue;
        if (RefuseWithoutImage(session, e))
            refused = true;  // asks nothing: there is nothing to agree to
        else
            e.selected = ConfirmTick(session, device, e);
    }
    for (uint16_t pgmId : wanted)
        if (std::none_of(list.begin(), list.end(), [&](auto& e) { return e.pgmId == pgmId; }))
            session.Message(FormatText("No update file for PgmId 0x%04x.", pgmId), logcolour::kRed);
    return !refused;
}

std::string Bar(int permille) {
    const int filled = std::clamp(permille, 0, 1000) * 30 / 1000;
    return "[" + std::string(filled, '#') + std::string(30 - filled, '.') + "]";
}

// Shows what a device's update has logged since the last notice, and its progress.
void ShowProgress(CCliSession& session, SDeviceRun& run, bool several, bool tty) {
    CDeviceEx& device = *run.device;
    std::unique_lock lock(session.Context().progressMutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(kProgressMutexWaitMs))) {
        session.Message("Wait for granted access to connected devices timed out! Cancel...",
                        logcolour::kRed);
        return;
    }
    CDeviceEx::SUpdateProgress& progress = device.UpdateProgressRecord();
    std::string text = progress.pendingText;
    progress.pendingText.clear();
    const int file = progress.fileProgress;
    const int total = progress.totalProgress;
    const bool updating = progress.updating;
    lock.unlock();

    std::string lines = run.partialLine + text;
    std::string shown;
    for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;) {
        shown += (several ? "[" + device.GetFTDISerial() + "] " : "") + lines.substr(0, at) + "\n";
        lines.erase(0, at + 2);
    }
    run.partialLine = lines;
    if (!shown.empty()) {
        if (tty && !several)
            std::cerr << "\r\033[K";
        session.Message(shown.substr(0, shown.size() - 1));
    }
    if (!updating || total <= 0)
        return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - run.started)
                             .count();
    const long long left = static_cast<long long>(elapsed) * (1000 - total) / total;
    const std::string bar = FormatText("%s%s file %3d%%, total %3d%%, about %llds left",
                                       several ? ("[" + device.GetFTDISerial() + "] ").c_str() : "",
                                       Bar(total).c_str(), file / 10, total / 10, left);
    if (tty && !several) {
        std::cerr << "\r\033[K" << bar << std::flush;
    } else if (total / 100 != run.lastShownTotal / 100) {
        session.Message(bar);
    }
    run.lastShownTotal = total;
}

// The update's last words need no line end to be shown ("Update process cancelled!").
void ShowLastLine(CCliSession& session, SDeviceRun& run, bool several, bool tty) {
    if (run.partialLine.empty())
        return;
    if (tty && !several)
        std::cerr << "\r\033[K";
    session.Message((several ? "[" + run.device->GetFTDISerial() + "] " : "") + run.partialLine);
    run.partialLine.clear();
}

// Waits with Ctrl-C taken by a thread of its own; a press cancels where cancelling is allowed.
class CInterruptWatch {
  public:
    CInterruptWatch() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    }
    ~CInterruptWatch() {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    void Start(CMainThreadQueue& queue) {
        thread_ = std::thread([this, &queue] {
            const timespec wait{0, 200'000'000};
            while (!done_) {
                if (sigtimedwait(&signals_, nullptr, &wait) > 0) {
                    ++presses_;
                    queue.Notify();
                }
            }
        });
    }
    int Presses() const { return presses_; }

  private:
    sigset_t signals_;
    std::thread thread_;
    std::atomic<bool> done_{false};
    std::atomic<int> presses_{0};
};

// The component of the update list with pgmId, by its description.
std::string ComponentName(const CDeviceEx& device, uint16_t pgmId) {
    for (const auto& e : device.UpdateList())
        if (e.pgmId == pgmId)
            return e.description;
    return FormatText("component 0x%04x", pgmId);
}

void Cancel(CCliSession& session, SDeviceRun& run) {
    bool allowed = true;
    bool erasing = false;
    uint16_t writing = 0;
    {
        std::unique_lock lock(session.Context().progressMutex, std::defer_lock);
        if (lock.try_lock_for(std::chrono::milliseconds(kProgressMutexWaitMs))) {
            const auto& progress = run.device->UpdateProgressRecord();
            allowed = progress.cancelAllowed;
            erasing = progress.erasing;
            writing = progress.writingPgmId;
        }
    }
    if (!allowed) {
        const std::string name = run.device->DeviceName();
        std::string why;
        if (erasing)
            why = FormatText("the flash of the %s is being erased",
                             ComponentName(*run.device, writing).c_str());
        else if (writing == pgm::kPrimaryBootloader)
            why =
                "the primary bootloader is being written, and a broken transfer would leave the "
                "fixture unusable";
        else
            why = "the update is at a step that must not be broken off";
        session.Message(FormatText("Cancelling the update of %s is not possible now: %s. Press "
                                   "Ctrl-C again later.",
                                   name.c_str(), why.c_str()),
                        logcolour::kRed);
        return;
    }
    session.Message(FormatText("Stop firmware update of %s.", run.device->DeviceName().c_str()));
    run.device->CancelUpdate();
}

void Finished(CCliSession& session, SDeviceRun& run, const SUpdateRequest& request) {
    CDeviceEx& device = *run.device;
    const std::string name = device.DeviceName();
    if (request.saveLog) {
        std::string log;
        {
            std::lock_guard lock(session.Context().progressMutex);
            log = device.UpdateLogText();
        }
        std::string serial = device.SerialNumber(CDevice::kSerialFixture);
        if (SafeFileNamePart(serial).empty())
            serial = device.GetFTDISerial();
        const std::string folder =
            request.logFolder.empty() ? DefaultLogFolder(session) : request.logFolder;
        const std::string path = WriteUpdateLogFile(folder, serial, log);
        if (path.empty())
            session.Message("Could not write the update log into " + folder + ".", logcolour::kRed);
        else
            session.Message("Update log: " + path);
    }
    const int rc = run.result;
    const std::string error = FormatText("Error %d: %s.", rc, run.resultText.c_str());
    if (run.cancelled)
        session.Message(FormatText("Firmware update of %s cancelled!", name.c_str()),
                        logcolour::kRed);
    else if (run.onlyOptionalFailed)
        session.Message(FormatText("Firmware update of %s failed for an optional component! %s",
                                   name.c_str(), error.c_str()));
    else if (rc != err::kSuccess)
        session.Message(FormatText("Firmware update of %s failed! %s", name.c_str(), error.c_str()),
                        logcolour::kRed);
    else
        session.Message(FormatText("Firmware update of %s finished.", name.c_str()));
}
}  // namespace

int RunCheck(CCliSession& session, const SUpdateRequest& request, std::ostream& out) {
    std::vector<CDeviceEx*> devices = ReadyDevices(session, false);
    if (devices.empty())
        return kExitFailure;
    std::vector<SDeviceRun> runs(1);
    runs[0].device = devices[0];
    session.SetUpdateHandlers(
        [&](CDeviceEx&, int rc) { runs[0].checkResult = rc, runs[0].checked = true; }, nullptr,
        nullptr);
    const std::string folder = request.folder.empty() ? DefaultUpdateFolder() : request.folder;
    if (!FillList(session, *devices[0], folder))
        return kExitFailure;
    const bool checked = CheckVersions(session, runs);
    if (session.Options().json)
        PrintJson(ListJson(*devices[0]), out);
    else
        PrintList(*devices[0], out);
    return checked ? 0 : kExitFailure;
}

int RunUpdate(CCliSession& session, const SUpdateRequest& request, std::ostream& out) {
    CInterruptWatch interrupts;  // before any thread starts, so none takes the signal
    std::vector<CDeviceEx*> devices = ReadyDevices(session, request.all);
    if (devices.empty())
        return kExitFailure;
    std::vector<SDeviceRun> runs(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i)
        runs[i].device = devices[i];
    auto find = [&](CDeviceEx& device) -> SDeviceRun* {
        for (SDeviceRun& run : runs)
            if (run.device == &device)
                return &run;
        return nullptr;
    };
    const bool several = runs.size() > 1;
    const bool tty = isatty(STDERR_FILENO) && !session.Options().systemMessages;
    session.SetUpdateHandlers(
        [&](CDeviceEx& d, int rc) {
            if (SDeviceRun* run = find(d))
                run->checkResult = rc, run->checked = true;
        },
        [&](CDeviceEx& d, int) {
            if (SDeviceRun* run = find(d))
                ShowProgress(session, *run, several, tty);
        },
        [&](CDeviceEx& d, int rc) {
            if (SDeviceRun* run = find(d)) {
                ShowProgress(session, *run, several, tty);
                ShowLastLine(session, *run, several, tty);
                run->result = rc, run->finished = true;
                run->resultText = d.GetErrorText(rc);
                std::unique_lock lock(d.Context().progressMutex, std::defer_lock);
                if (lock.try_lock_for(std::chrono::milliseconds(kProgressMutexWaitMs))) {
                    run->onlyOptionalFailed = d.UpdateProgressRecord().onlyOptionalFailed;
                    run->cancelled = d.UpdateProgressRecord().cancelled;
                }
            }
        });

    const std::string folder = request.folder.empty() ? DefaultUpdateFolder() : request.folder;
    for (SDeviceRun& run : runs)
        if (!FillList(session, *run.device, folder))
            return kExitFailure;
    if (!CheckVersions(session, runs))
        return kExitFailure;

    std::vector<SDeviceRun*> started;
    for (SDeviceRun& run : runs) {
        if (!Select(session, *run.device, request))
            return kExitFailure;
        const auto& list = run.device->UpdateList();
        if (std::none_of(list.begin(), list.end(), [](auto& e) { return e.selected; })) {
            session.Message(FormatText("Nothing selected for the update of %s.",
                                       run.device->DeviceName().c_str()));
            continue;
        }
        if (!several)
            PrintList(*run.device, std::cerr);
        for (const auto& e : list)
            if (e.selected)
                session.Message(FormatText("  selected: %s %s -> %s", e.description.c_str(),
                                           CurrentVersionText(e).c_str(),
                                           VersionText(e, EVersionSide::kUpdate).c_str()));
        started.push_back(&run);
    }
    if (started.empty())
        return kExitFailure;

    const std::string names = started.size() == 1 ? started[0]->device->DeviceName()
                                                  : FormatText("%zu fixtures", started.size());
    SQuestion warning{UpdateStartWarning(names), "Quantar Manager", SQuestion::kYesNo,
                      SQuestion::kInformation, 1};
    if (session.Options().yes)
        session.Message(warning.text);
    if (session.Ask(warning) != EAnswer::kYes) {
        session.Message("Update not started.");
        return kExitFailure;
    }

    interrupts.Start(session.Queue());
    for (SDeviceRun* run : started) {
        session.Message(
            FormatText("Start firmware update of %s.", run->device->DeviceName().c_str()));
        {
            std::lock_guard lock(session.Context().progressMutex);
            run->device->UpdateLogText().clear();
            run->device->UpdateProgressRecord().pendingText.clear();
        }
        run->started = std::chrono::steady_clock::now();
        CThreadUpdate::StartOn(*run->device);
    }
    int handled = 0;
    auto allFinished = [&] {
        return std::all_of(started.begin(), started.end(), [](auto* r) { return r->finished; });
    };
    while (!allFinished()) {
        session.WaitUntil([&] { return allFinished() || interrupts.Presses() != handled; },
                          std::chrono::seconds(1));
        for (; handled < interrupts.Presses(); ++handled)
            for (SDeviceRun* run : started)
                if (!run->finished)
                    Cancel(session, *run);
    }
    if (tty && !several)
        std::cerr << "\r\033[K" << std::flush;

    int exitCode = 0;
    QJsonArray json;
    for (SDeviceRun* run : started) {
        Finished(session, *run, request);
        // The refresh reads the fixture again, as it runs now.
        session.RunJob(*run->device, CDeviceEx::kJobInit, CDeviceEx::kReplyRefresh);
        const int rc = run->result;
        // A cancel is no success, however cleanly it ended.
        if ((rc != err::kSuccess && !run->onlyOptionalFailed) || run->cancelled)
            exitCode = kExitFailure;
        QJsonObject o;
        o["serial"] = QString::fromStdString(run->device->GetFTDISerial());
        o["result"] = rc;
        o["cancelled"] = run->cancelled;
        o["text"] =
            QString::fromStdString(run->cancelled ? "Update process cancelled!" : run->resultText);
        o["mainVersion"] = QString::fromStdString(run->device->MainVersionText());
        json.append(o);
    }
    if (session.Options().json) {
        PrintJson(json, out);
    } else if (several) {
        for (SDeviceRun* run : started)
            out << TerminalSafe(run->device->GetFTDISerial()) << ": "
                << (run->cancelled ? std::string("cancelled")
                    : run->result == 0
                        ? std::string("finished")
                        : FormatText("error %d: %s", run->result, run->resultText.c_str()))
                << "\n";
    }
    return exitCode;
}
