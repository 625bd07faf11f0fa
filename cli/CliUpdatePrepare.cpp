// From the fixtures found to the components ticked for their update.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "cli/CliOutput.h"
#include "cli/CliUpdateRun.h"
#include "cli/TerminalText.h"
#include "comm/CommErrors.h"
#include "settings/KnownFolders.h"
#include "settings/UserSettings.h"
#include "update/BootloaderLimits.h"
#include "update/CThreadCheckFirmwareVersions.h"
#include "update/ExampleUpdates.h"
#include "update/UpdateList.h"
#include "update/UpdateSelection.h"
#include "wire/NumberText.h"
#include "wire/ProgramIds.h"

namespace {
// Limit for finding and reading the fixtures together, not for each one.
constexpr auto kFindTimeout = std::chrono::seconds(60);

// These words appear in the JSON list as "state" and stand in for the version of a component that
// is not installed.
const char* StateWord(SUpdateListEntry::EInstalledState state) {
    switch (state) {
        case SUpdateListEntry::EInstalledState::kInstalled:
            return "installed";
        case SUpdateListEntry::EInstalledState::kNotInstalled:
            return "not installed";
        case SUpdateListEntry::EInstalledState::kNoInfo:
            return "not available";
        default:
            return "unknown";
    }
}

// A component that is not installed has no version to compare, so it does not count as newer even
// when a file for it exists.
bool Newer(const SUpdateListEntry& e) {
    return e.installedState == SUpdateListEntry::EInstalledState::kInstalled &&
           CompareVersions(e) == 1;
}

// Copies serial and name, so that messages and reports need not ask the device again. The pointer
// to the device is only borrowed.
SDeviceRun RunOf(CDeviceEx& device) {
    SDeviceRun run;
    run.device = &device;
    run.serial = device.GetFTDISerial();
    run.name = device.DeviceName();
    return run;
}

// Takes the fixture out of the steps that follow, which skip a run that is not kStarted. The text
// serves both as the message now and as the reason in the results.
void LeaveOut(CCliSession& session, SDeviceRun& run, int error, const std::string& text) {
    run.stage = SDeviceRun::EStage::kLeftOut;
    run.error = error;
    run.whyNot = text;
    session.Message(text, logcolour::kRed, run.serial);
}

// While preparing, kStarted means "not ruled out so far". The steps here only move a run away from
// it, and what still has it after SelectComponents is updated.
bool Going(const SDeviceRun& run) {
    return run.stage == SDeviceRun::EStage::kStarted;
}

// The update page's questions before a component is ticked; true when it stays ticked.
bool ConfirmTick(CCliSession& session, const CDeviceEx& device, const SUpdateListEntry& e) {
    // The control panel is judged only while the main program runs; in a bootloader its absence
    // raises no question.
    const bool panelMissing =
        device.RunningPgmId() == pgm::kMainProgram && !device.ControlPanelPresent();
    // The check has run already; an unknown version stays a question.
    for (const STickQuestion& question : TickQuestions(e, device.DeviceName(), panelMissing)) {
        if (session.Options().yes)
            session.Message(question.text);  // answered by --yes, but said
        SQuestion q{question.text, "Quantar Manager", SQuestion::kYesNo, SQuestion::kQuestion, 1};
        // The first answer other than Yes settles it, and the remaining questions are not asked.
        if (session.Ask(q) != EAnswer::kYes)
            return false;
    }
    return true;
}

// Nothing to write from the entry's file: said, and the request cannot be done as asked.
bool RefuseWithoutImage(CCliSession& session, const SUpdateListEntry& e) {
    // True means refused, so the callers note it as a reason not to update the fixture.
    if (!e.imageMissing)
        return false;
    session.Message(NoImageText(e), logcolour::kRed);
    return true;
}

// How the ticks of one fixture went.
enum class ESelect { kDone, kNoImage, kBeyondBootloaders };

// Ticks the entries of one fixture. Without --select what the installed bootloaders cannot take
// is left out and said; a component asked for by --select that they cannot take refuses the
// fixture's update (whyNot says which and why).
ESelect Select(CCliSession& session, CDeviceEx& device, const SUpdateRequest& request,
               const std::vector<uint16_t>& wanted, std::vector<SLeftOutUpdate>& leftOut,
               std::string& whyNot) {
    // A reference to the device's own list: the ticks set here are what TakeComponents and the
    // later steps read.
    auto& list = device.UpdateList();
    const SInstalledBootloaders bootloaders = InstalledBootloaders(device);
    bool refused = false;
    // An empty wanted stands for "newer", as ParseSelection leaves it. The versions then decide
    // and no tick question is asked.
    if (wanted.empty()) {
        PreselectUpdates(list, bootloaders, request.preselectOptional);
        // RefuseWithoutImage stands first in the "or", so every file without an image is reported
        // and not just the first one.
        for (auto& e : list)
            if (PreselectedByVersion(e, request.preselectOptional))
                refused = RefuseWithoutImage(session, e) || refused;
        leftOut = LeftOutUpdates(list, bootloaders, request.preselectOptional);
        for (const SLeftOutUpdate& left : leftOut)
            session.Message(
                FormatText("Left out of the update of %s: the %s, not possible with "
                           "the installed bootloaders. %s",
                           device.DeviceName().c_str(), left.description.c_str(), left.why.c_str()),
                logcolour::kRed, device.GetFTDISerial());
        // One missing image refuses the whole fixture, even when other components are ticked.
        // Components left out for the bootloaders' sake do not.
        return refused ? ESelect::kNoImage : ESelect::kDone;
    }
    // Replaces every earlier tick. All ticks must be set before the check below, because
    // AllowedWithTicks looks at the whole list: a component may be possible only together with
    // another one.
    for (auto& e : list)
        e.selected = std::find(wanted.begin(), wanted.end(), e.pgmId) != wanted.end();
    // Asked for by name: refused before any question, and before anything is sent.
    for (auto& e : list) {
        if (!e.selected || AllowedWithTicks(list, e, bootloaders))
            continue;
        SComponentLimit limit = ComponentLimit(list, e, bootloaders);
        // The text goes in before the last character of why, so that a closing full stop stays at
        // the end. why must not be empty here, or size() - 1 would wrap.
        if (limit.kind == SComponentLimit::kWithSecondaryUpdate)
            limit.why.insert(limit.why.size() - 1, ", which --select does not name");
        whyNot = FormatText(
            "--select 0x%04x: the %s of %s is not possible with the installed "
            "bootloaders. %s",
            e.pgmId, e.description.c_str(), device.DeviceName().c_str(), limit.why.c_str());
        session.Message(whyNot, logcolour::kRed, device.GetFTDISerial());
        // Clears the components that were possible too: the request is carried out whole or not at
        // all, and the results then show nothing as selected.
        for (auto& other : list)
            other.selected = false;
        return ESelect::kBeyondBootloaders;
    }
    for (auto& e : list) {
        if (!e.selected)
            continue;
        // The tick is taken away first and given back only after the image was found and the
        // questions were answered Yes, so a refusal leaves it off.
        e.selected = false;
        if (RefuseWithoutImage(session, e))
            refused = true;  // asks nothing: there is nothing to agree to
        else
            e.selected = ConfirmTick(session, device, e);
    }
    // A PgmId without an entry is reported but refuses nothing. With "9083,9090" and a file for
    // 0x9083 alone, 0x9083 is still updated.
    for (uint16_t pgmId : wanted)
        if (std::none_of(list.begin(), list.end(), [&](auto& e) { return e.pgmId == pgmId; }))
            session.Message(FormatText("No update file for PgmId 0x%04x.", pgmId), logcolour::kRed);
    return refused ? ESelect::kNoImage : ESelect::kDone;
}

// A fixture that came up in a bootloader and has no main program: an update was cut off.
bool InterruptedUpdate(const CDeviceEx& device) {
    // A running main program settles the question, whatever the list says. Otherwise the list must
    // show it as not installed; an unknown state is not enough. The installed states must be known
    // by then, so this belongs after CheckVersions.
    if (device.RunningPgmId() == pgm::kMainProgram)
        return false;
    const auto& list = device.UpdateList();
    return std::any_of(list.begin(), list.end(), [](const SUpdateListEntry& e) {
        return e.pgmId == pgm::kMainProgram &&
               e.installedState == SUpdateListEntry::EInstalledState::kNotInstalled;
    });
}

// Copies the list into the run as it stands, so it must follow Select. Ticks changed later on the
// device do not reach these records.
void TakeComponents(SDeviceRun& run) {
    run.components.clear();
    for (const auto& e : run.device->UpdateList()) {
        SComponentRun c;
        c.pgmId = e.pgmId;
        c.description = e.description;
        c.selected = e.selected;
        // after starts out equal to before, so a component that is not written reads as unchanged.
        c.before = c.after = InstalledText(e.pgmId, e.installedState, e.installedVersion);
        run.components.push_back(c);
    }
}
}  // namespace

// Gives the version only for an installed component and the state's word for any other, so the
// version array matters in the first case alone.
std::string InstalledText(uint16_t pgmId, SUpdateListEntry::EInstalledState installedState,
                          const std::array<uint16_t, 4>& version) {
    if (installedState != SUpdateListEntry::EInstalledState::kInstalled)
        return StateWord(installedState);
    // A bare entry with just the id and the version, so that VersionText formats it the way it
    // does the entries of the update list.
    SUpdateListEntry e;
    e.pgmId = pgmId;
    e.installedVersion = version;
    return VersionText(e, EVersionSide::kInstalled);
}

// The shipped examples, also when the administrator keeps the program settings in /etc.
std::string DefaultUpdateFolder() {
    // Without a shipped data folder the result is relative to the current directory. Both results
    // end in a slash.
    const std::string data = FindShippedDataFolder();
    if (data.empty())
        return "updates/";
    return data + "/updates/";
}

// Tries the sources in order: the folder of the request, the examples on simulated bridges, then
// the folder in the user settings. An empty result means a refusal that has been reported, and
// both commands end on it with the usage status.
std::string ChooseUpdateFolder(CCliSession& session, const SUpdateRequest& request) {
    const CBridgeDriver* driver = session.Context().driver.get();
    std::string folder = request.folder;
    // A folder named in the request wins on simulated bridges as well.
    if (folder.empty() && SimulatedBridges(driver))
        folder = DefaultUpdateFolder();
    std::string settingsFile;
    // Skipped when there is no user settings folder; settingsFile then stays empty and the message
    // below speaks of "the user settings" instead of a path.
    if (folder.empty() && !UserSettingsFolder().empty()) {
        // A real fixture: the folder the user chose in the window, if any.
        settingsFile = CUserSettingsFile(UserSettingsFolder()).Path();
        CIniFile ini;
        // A failed load is reported only when it has an error text. Either way the search goes on
        // and ends in the refusal below if no folder is found.
        if (!ini.Load(settingsFile) && !ini.LoadError().empty())
            session.Message(
                "The settings file " + settingsFile + " was not read (" + ini.LoadError() + ").",
                logcolour::kRed);
        // A missing key and an empty value are treated alike, as no folder chosen.
        if (const std::string chosen =
                ini.Value(userkey::kSection, userkey::kUpdatePath).value_or("");
            !chosen.empty())
            folder = WithTrailingSlash(chosen);
    }
    if (folder.empty()) {
        session.Message(
            "No update files folder: on a real fixture name it with --folder, or choose it on "
            "the window's update page (UpdatePath in " +
                (settingsFile.empty() ? std::string("the user settings") : settingsFile) +
                "). The example updates shipped with the program are for simulated fixtures "
                "only. Nothing was sent to the fixture.",
            logcolour::kRed);
        return {};
    }
    // Applied to the final folder whatever its source, so the example updates named in the request
    // are checked against the driver too.
    if (const std::string refusal = ExampleUpdatesRefusal(folder, driver); !refusal.empty()) {
        session.Message(refusal + " Nothing was sent to the fixture.", logcolour::kRed);
        return {};
    }
    return folder;
}

// The window's update log folder, so both front ends keep their logs in one place.
std::string DefaultLogFolder(CCliSession& session) {
    int error = 0;
    const std::string documents = KnownFolder(EKnownFolder::kDocuments, false, error);
    CUserSettingsFile file(UserSettingsFolder());
    const std::string folder = file.Load(documents).updateLogPath;
    // Must follow Load, which sets the error. After an error the folder that Load returned is
    // still used.
    if (!file.LoadError().empty())
        session.Message(file.LoadError(), logcolour::kRed);
    return folder;
}

// Starts the session and makes one run per fixture: all of them, or the one SelectDevice picks. An
// empty result means that no fixture could be used and the reason has been reported. A fixture
// whose init failed stays in the list as left out, so it still appears in the results and counts
// as failed.
std::vector<SDeviceRun> ReadyRuns(CCliSession& session, bool all) {
    session.Start();
    if (!session.WaitForFixtures(kFindTimeout, all)) {
        session.Message("The fixtures were not read in time.", logcolour::kRed);
        return {};
    }
    std::vector<CDeviceEx*> devices;
    if (all) {
        for (const auto& device : session.Devices())
            devices.push_back(device.get());
        if (devices.empty())
            session.Message("No fixture found." + UnsupportedBridgesNote(*session.Context().driver,
                                                                         session.Settings()),
                            logcolour::kRed);
    } else {
        std::string error;
        CDeviceEx* device = session.SelectDevice(error);
        if (!device)
            session.Message(error, logcolour::kRed);
        else
            devices.push_back(device);
    }
    std::vector<SDeviceRun> runs;
    for (CDeviceEx* device : devices) {
        // Added before the init is looked at, since the failure is recorded in this very run.
        runs.push_back(RunOf(*device));
        if (const int init = session.InitResult(*device); init != err::kSuccess) {
            // The init's own lines have said why.
            SDeviceRun& run = runs.back();
            run.stage = SDeviceRun::EStage::kLeftOut;
            run.error = init;
            run.whyNot = FormatText("init failed! Error %d: %s.", init, GetErrorText(init).c_str());
        }
    }
    return runs;
}

// Gives each fixture its folder and builds its update list from it. A problem leaves out that
// fixture alone, and the loop goes on with the next.
void FillLists(CCliSession& session, std::vector<SDeviceRun>& runs, const std::string& folder) {
    for (SDeviceRun& run : runs) {
        if (!Going(run))
            continue;
        CDeviceEx& device = *run.device;
        device.SetUpdateFolder(folder);
        // Asked after SetUpdateFolder, as it judges the device's source, and before the list is
        // built. Such a problem comes as text only, so the run gets -1 as its error.
        if (const std::string problem = UpdateSourceProblem(device, FindProgramSettingsFile());
            !problem.empty()) {
            LeaveOut(session, run, -1, problem);
            continue;
        }
        SUpdateListNotes notes;
        const int rc = UpdateUpdateList(device, FindProgramSettingsFile(), &notes);
        if (rc != err::kSuccess)
            LeaveOut(session, run, rc, UpdateListFailureReport(rc, notes));
        // Kept for SelectComponents, which refuses the fixture because of them, and for the
        // printed lists.
        run.tooShortFiles = notes.tooShortFiles;
    }
}

// Starts a check thread for every fixture still going, then waits for all of them, so the checks
// overlap. The caller must have set the session's update handlers before, because they set checked
// and checkResult.
void CheckVersions(CCliSession& session, std::vector<SDeviceRun>& runs) {
    std::vector<SDeviceRun*> checking;
    for (SDeviceRun& run : runs) {
        if (!Going(run))
            continue;
        session.Log({FormatText("Check installed firmware versions of %s.", run.name.c_str())});
        CThreadCheckFirmwareVersions::StartOn(*run.device);
        checking.push_back(&run);
    }
    // The 60 seconds limit a single wait, not the check: a wait that runs out is begun again until
    // every run is checked. With no fixture to check, the condition is true at once.
    while (!session.WaitUntil(
        [&] {
            return std::all_of(checking.begin(), checking.end(),
                               [](const SDeviceRun* r) { return r->checked; });
        },
        std::chrono::seconds(60))) {
    }
    // Judged only after all checks have ended, so one failure does not cut off the check of
    // another fixture.
    for (SDeviceRun* run : checking)
        if (run->checkResult != err::kSuccess)
            LeaveOut(session, *run, run->checkResult,
                     FormatText("Check installed firmware versions of %s failed! Error %d: %s.",
                                run->name.c_str(), run->checkResult,
                                GetErrorText(run->checkResult).c_str()));
}

// Turns "9083,9090" into 0x9083 and 0x9090, while "newer" leaves wanted empty, which Select takes
// as a choice by version. On false, wanted may hold the parts read before the wrong one and must
// not be used.
bool ParseSelection(CCliSession& session, const std::string& select,
                    std::vector<uint16_t>& wanted) {
    wanted.clear();
    if (select == "newer")
        return true;
    for (const QString& part : QString::fromStdString(select).split(',')) {
        // Plain digits are read as hexadecimal. A PgmId has 16 bits, so 12345, read as 0x12345, is
        // refused instead of being cut to 0x2345.
        const std::optional<long long> value = ParseNumberText(part, {.plainBase = 16});
        if (!value || *value > 0xFFFF) {
            session.Message("--select takes \"newer\" or PgmIds such as 9083,9090.",
                            logcolour::kRed);
            return false;
        }
        wanted.push_back(static_cast<uint16_t>(*value));
    }
    return true;
}

// Decides for each fixture whether it is updated. A run leaves here as kStarted with at least one
// component ticked, or with another stage and the reason in whyNot.
void SelectComponents(CCliSession& session, std::vector<SDeviceRun>& runs,
                      const SUpdateRequest& request, const std::vector<uint16_t>& wanted) {
    // Counts every run, including those left out before, so one remaining fixture of two still
    // counts as several.
    const bool several = runs.size() > 1;
    for (SDeviceRun& run : runs) {
        if (!Going(run))
            continue;
        CDeviceEx& device = *run.device;
        run.interrupted = InterruptedUpdate(device);
        if (run.interrupted)
            session.Message(FormatText("%s runs its bootloader and has no main program: an update "
                                       "was cut off. This update completes it.",
                                       run.name.c_str()),
                            logcolour::kRed, run.serial);
        std::vector<SLeftOutUpdate> leftOut;
        std::string beyond;
        const ESelect selected = Select(session, device, request, wanted, leftOut, beyond);
        bool ok = selected == ESelect::kDone;
        // Such a file may be meant for any component: nothing is written beside it.
        for (const auto& [name, size] : run.tooShortFiles) {
            session.Message(TooShortFileText(name, size), logcolour::kRed, run.serial);
            ok = false;
        }
        // Done before the exits below, so that a fixture that is not started still shows its
        // components in the results.
        TakeComponents(run);
        // Matches by PgmId, since the left-out updates come as a list of their own.
        for (SComponentRun& c : run.components)
            for (const SLeftOutUpdate& left : leftOut)
                if (left.pgmId == c.pgmId) {
                    c.result = "left out";
                    c.why = left.why;
                }
        if (selected == ESelect::kBeyondBootloaders) {
            run.stage = SDeviceRun::EStage::kNotStarted;
            run.error = upderr::kUpdateNotPermitted;
            run.whyNot = "not started: " + beyond;
            continue;
        }
        if (!ok) {
            run.stage = SDeviceRun::EStage::kNotStarted;
            // Files that are too short are named first when both reasons apply. Without them, ok
            // can only be false because of a missing image.
            run.whyNot = run.tooShortFiles.empty()
                             ? "not started: a component asked for cannot be written from its file"
                             : "not started: an update file is too short to name its component";
            continue;
        }
        const auto& list = device.UpdateList();
        // Nothing is ticked, and the order of the cases decides what is said: components asked for
        // by id come first, then those the bootloaders cannot take, then a missing main program.
        // Only when none of these applies is the fixture really up to date, the one case that does
        // not become kNotStarted.
        if (std::none_of(list.begin(), list.end(), [](auto& e) { return e.selected; })) {
            if (!wanted.empty()) {
                run.stage = SDeviceRun::EStage::kNotStarted;
                run.whyNot = "nothing selected";
                session.Message(
                    FormatText("Nothing selected for the update of %s.", run.name.c_str()),
                    logcolour::kRed, run.serial);
            } else if (!leftOut.empty()) {
                run.stage = SDeviceRun::EStage::kNotStarted;
                run.whyNot = "not started: nothing newer that the installed bootloaders can take";
                session.Message(FormatText("Nothing to update for %s that its installed "
                                           "bootloaders can take.",
                                           run.name.c_str()),
                                logcolour::kRed, run.serial);
            } else if (run.interrupted) {
                run.stage = SDeviceRun::EStage::kNotStarted;
                run.whyNot = "no main program, and no update file for it";
                session.Message(FormatText("%s has no main program and there is no update file "
                                           "for it! Put the Main program's update file into the "
                                           "update files folder and run the update again.",
                                           run.name.c_str()),
                                logcolour::kRed, run.serial);
            } else {
                run.stage = SDeviceRun::EStage::kNothingToUpdate;
                run.whyNot = "nothing to update";
                session.Message(FormatText("Nothing to update for %s: every component is up to "
                                           "date.",
                                           run.name.c_str()),
                                logcolour::kDefault, run.serial);
            }
            continue;
        }
        // Goes to standard error, which keeps it apart from the results on standard output. With
        // several fixtures the lists are left out and just the selected lines below appear.
        if (!several)
            PrintList(run, std::cerr);
        for (const auto& e : list)
            if (e.selected)
                session.Message(FormatText("  selected: %s %s -> %s", e.description.c_str(),
                                           CurrentVersionText(e).c_str(),
                                           VersionText(e, EVersionSide::kUpdate).c_str()),
                                logcolour::kDefault, run.serial);
    }
}

void PrintList(const SDeviceRun& run, std::ostream& out) {
    const CDeviceEx& device = *run.device;
    out << TerminalSafe(device.DeviceName()) << "\n";
    // snprintf holds every row to this size, whatever the length of names and file texts.
    char line[256];
    std::snprintf(line, sizeof line, "  %-22s %-16s %-16s %s\n", "Component", "Current version",
                  "Update version", "File");
    out << line;
    const SInstalledBootloaders bootloaders = InstalledBootloaders(device);
    for (const auto& e : device.UpdateList()) {
        // Collects every remark on the entry behind the file name, such as " (optional) (newer)".
        // The file is the last column, so its length does not shift the others.
        std::string file = FileColumnText(e);
        if (e.optional)
            file += " (optional)";
        if (Newer(e))
            file += " (newer)";
        if (const std::string limit =
                ComponentLimitText(ComponentLimit(device.UpdateList(), e, bootloaders));
            !limit.empty())
            file += " (" + limit + ")";
        std::snprintf(line, sizeof line, "  %-22s %-16s %-16s %s\n", e.description.c_str(),
                      CurrentVersionText(e).c_str(), VersionText(e, EVersionSide::kUpdate).c_str(),
                      file.c_str());
        out << TerminalSafeLines(line);  // names of files and components are outside texts
    }
    // These files name no component, so they have no list entry and get rows of their own with "?"
    // in the first column.
    for (const auto& [name, size] : run.tooShortFiles) {
        std::snprintf(line, sizeof line, "  %-22s %-16s %-16s %s (too short!)\n", "?", "", "",
                      name.c_str());
        out << TerminalSafeLines(line);
    }
}

// Makes one object per list entry, then one per file that is too short. limit and why appear only
// when the bootloaders set a limit, so a reader must allow for their absence.
QJsonArray ListJson(const SDeviceRun& run) {
    const CDeviceEx& device = *run.device;
    QJsonArray array;
    const SInstalledBootloaders bootloaders = InstalledBootloaders(device);
    for (const auto& e : device.UpdateList()) {
        QJsonObject o;
        if (const SComponentLimit limit = ComponentLimit(device.UpdateList(), e, bootloaders);
            limit.kind != SComponentLimit::kNone) {
            o["limit"] = QString::fromStdString(ComponentLimitText(limit));
            o["why"] = QString::fromStdString(limit.why);
        }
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
    // These objects have only file and fault; the lack of a pgmId tells them from components.
    for (const auto& [name, size] : run.tooShortFiles)
        array.append(QJsonObject{{"file", QString::fromStdString(name)},
                                 {"fault", QString::fromStdString(TooShortFileText(name, size))}});
    return array;
}
