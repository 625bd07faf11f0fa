/*
 * Runs the check and the update command over a list of run records, one per fixture, whose stage
 * tells how far each came. Both choose the folder, read the fixtures, fill their update lists and
 * check the installed versions; the update then selects components, asks its warning, works in
 * waves and reports. The handlers set on the session find a fixture's record by its device and
 * note the results there, so they must be set before the version check starts. A fixture that
 * drops out keeps its record and appears in the results.
 */
#include "CliUpdate.h"

#include <unistd.h>

#include <QJsonArray>
#include <algorithm>
#include <iostream>

#include "cli/CUpdateView.h"
#include "cli/CliInterruptWatch.h"
#include "cli/CliOutput.h"
#include "cli/CliUpdateRun.h"
#include "cli/TerminalWidth.h"
#include "comm/CommErrors.h"
#include "options/ExitStatus.h"
#include "update/UpdateSelection.h"

namespace {
constexpr int kExitFailure = 1;

// Compares addresses, since the handlers are given the device itself. Null for a device without a
// run, which the handlers then ignore.
SDeviceRun* Find(std::vector<SDeviceRun>& runs, const CDeviceEx& device) {
    for (SDeviceRun& run : runs)
        if (run.device == &device)
            return &run;
    return nullptr;
}

// The pointers lead into runs, so runs must not grow or shrink while they are in use.
std::vector<SDeviceRun*> Started(std::vector<SDeviceRun>& runs) {
    std::vector<SDeviceRun*> started;
    for (SDeviceRun& run : runs)
        if (run.stage == SDeviceRun::EStage::kStarted)
            started.push_back(&run);
    return started;
}

// The warning before the start; false when it was not answered Yes.
bool ConfirmStart(CCliSession& session, std::vector<SDeviceRun*>& started) {
    const std::string names =
        started.size() == 1 ? started[0]->name : FormatText("%zu fixtures", started.size());
    // The terminal counts too: closing it cancels the update (SIGHUP is taken as Ctrl-C).
    const bool yes = session.Options().yes;
    SQuestion warning{UpdateStartWarning(names, "terminal of quantar",
                                         yes ? "now (--yes answers Yes)" : "once you answer Yes"),
                      "Quantar Manager", SQuestion::kYesNo, SQuestion::kInformation, 1};
    // With --yes nobody is asked, so the warning is at least put among the messages.
    if (yes)
        session.Message(warning.text);
    if (session.Ask(warning) == EAnswer::kYes)
        return true;
    session.Message("Update not started.");
    for (SDeviceRun* run : started) {
        run->stage = SDeviceRun::EStage::kNotStarted;
        run->whyNot = "not started: the warning was not answered Yes";
    }
    // The empty list also tells RunUpdate that nothing was started, and Conclude then writes no
    // batch report.
    started.clear();
    return false;
}

std::string Fixtures(std::size_t count) {
    return count == 1 ? "1 fixture" : FormatText("%zu fixtures", count);
}

// Starts the updates in waves of request.waveSize (all at once without), each wave once the one
// before has ended. No wave starts after an interrupt, nor once request.maxFailures updates
// have failed; the fixtures it would have held are told as not started.
void RunInWaves(CCliSession& session, const SUpdateRequest& request, CInterruptWatch& interrupts,
                std::vector<SDeviceRun*>& started, std::unique_ptr<CUpdateView>& view) {
    // At least 1 even when started is empty, because size is a divisor and the step of the loop.
    const std::size_t size = request.waveSize > 0 ? static_cast<std::size_t>(request.waveSize)
                                                  : std::max<std::size_t>(started.size(), 1);
    // Rounds up: 10 fixtures in waves of 4 give (10 + 3) / 4 = 3 waves, of 4, 4 and 2.
    const int waves = static_cast<int>((started.size() + size - 1) / size);
    int failures = 0;
    for (std::size_t first = 0; first < started.size(); first += size) {
        const int number = static_cast<int>(first / size) + 1;
        const auto begin = started.begin() + static_cast<std::ptrdiff_t>(first);
        std::string whyNot;
        // Neither condition can hold for the first wave, as first and failures are both 0 there.
        // Failures are counted once a wave has ended, so with maxFailures 2 a wave of 4 may still
        // fail as a whole before the next is held back.
        if (first > 0 && interrupts.Presses() > 0)
            whyNot = "not started: the update was interrupted";
        else if (request.maxFailures > 0 && failures >= request.maxFailures)
            whyNot = FormatText("not started: %d updates failed before (--max-failures %d)",
                                failures, request.maxFailures);
        if (!whyNot.empty()) {
            // The part up to the colon is cut from whyNot, else the line would say "not started"
            // twice.
            session.Message(
                FormatText("%s not started: %s.",
                           Fixtures(static_cast<std::size_t>(started.end() - begin)).c_str(),
                           whyNot.substr(whyNot.find(": ") + 2).c_str()),
                logcolour::kRed);
            for (auto it = begin; it != started.end(); ++it) {
                (*it)->stage = SDeviceRun::EStage::kNotStarted;
                (*it)->whyNot = whyNot;
            }
            // Only this list is shortened. The runs themselves stay, with their stage and reason,
            // and are reported by Conclude.
            started.erase(begin, started.end());
            return;
        }
        // The end is held to the list's size: with 10 fixtures in waves of 4 the last wave runs
        // from 8 to 10, not to 12.
        std::vector<SDeviceRun*> wave(begin, started.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                   first + size, started.size())));
        if (request.waveSize > 0) {
            session.Message(
                FormatText("Wave %d of %d: %s.", number, waves, Fixtures(wave.size()).c_str()));
            for (SDeviceRun* run : wave)
                run->wave = number;
        }
        // The handlers refer to this same pointer, so from here on they draw in the new wave's
        // view.
        view = MakeUpdateView(session, wave);
        RunUpdates(session, *view, interrupts, wave);
        failures += static_cast<int>(std::count_if(
            wave.begin(), wave.end(), [](const SDeviceRun* r) { return r->Failed(); }));
    }
}

// Every fixture the command acted on: its result event, the summary, the batch report.
int Conclude(CCliSession& session, const std::vector<SDeviceRun>& runs,
             const SUpdateRequest& request, bool anyStarted, std::ostream& out) {
    QJsonArray json;
    for (const SDeviceRun& run : runs) {
        json.append(ResultJson(run));
        session.Emit("result", ResultJson(run), run.serial);
    }
    session.ResultsEmitted();
    // Without a started update there is no report, even when fixtures were left out.
    if (request.saveLog && anyStarted) {
        const std::string folder =
            request.logFolder.empty() ? DefaultLogFolder(session) : request.logFolder;
        const std::string path = WriteBatchReport(runs, folder);
        if (path.empty())
            session.Message("Could not write the batch report into " + folder + ".",
                            logcolour::kRed);
        else
            session.Message("Batch report: " + path);
    }
    if (session.Events()) {
        // The result events said it all.
    } else if (session.Options().json) {
        PrintJson(json, out);
    } else if (!runs.empty()) {
        // The terminal's width counts only when out is standard output; any other stream is given
        // 0.
        PrintSummary(runs, out, &out == &std::cout ? TerminalColumns(STDOUT_FILENO) : 0);
    }
    // No run at all counts as failed, since any_of over an empty list would be false.
    const bool failed = runs.empty() || std::any_of(runs.begin(), runs.end(),
                                                    [](const SDeviceRun& r) { return r.Failed(); });
    return failed ? kExitFailure : 0;
}
}  // namespace

// Works on one fixture, hence runs[0] throughout. The list is printed even when the version check
// failed, but the status is then 1.
int RunCheck(CCliSession& session, const SUpdateRequest& request, std::ostream& out) {
    const std::string folder = ChooseUpdateFolder(session, request);
    if (folder.empty())
        return cliexit::kUsage;  // before any fixture is read
    std::vector<SDeviceRun> runs = ReadyRuns(session, false);
    if (runs.empty() || runs[0].stage != SDeviceRun::EStage::kStarted)
        return kExitFailure;
    // checked is set after the result, because CheckVersions waits for it and then reads
    // checkResult.
    session.SetUpdateHandlers(
        [&](CDeviceEx&, int rc) { runs[0].checkResult = rc, runs[0].checked = true; }, nullptr,
        nullptr);
    FillLists(session, runs, folder);
    if (runs[0].stage != SDeviceRun::EStage::kStarted)
        return kExitFailure;
    CheckVersions(session, runs);
    if (session.Options().json)
        PrintJson(ListJson(runs[0]), out);
    else
        PrintList(runs[0], out);
    return runs[0].stage == SDeviceRun::EStage::kStarted ? 0 : kExitFailure;
}

int RunUpdate(CCliSession& session, const SUpdateRequest& request, std::ostream& out) {
    CInterruptWatch interrupts;  // before any thread starts, so none takes the signal
    std::vector<uint16_t> wanted;
    // A wrong --select ends the command before the folder is looked up or a fixture is read.
    if (!ParseSelection(session, request.select, wanted))
        return kExitFailure;
    const std::string folder = ChooseUpdateFolder(session, request);
    if (folder.empty())
        return cliexit::kUsage;  // before any fixture is read
    std::vector<SDeviceRun> runs = ReadyRuns(session, request.all);
    if (runs.empty())
        return kExitFailure;
    if (!request.retryFailed.empty() && !SkipFinished(session, runs, request.retryFailed))
        return kExitFailure;

    // Null until the first wave makes its view; the progress and end handlers test for that.
    std::unique_ptr<CUpdateView> view;
    session.SetUpdateHandlers(
        [&](CDeviceEx& d, int rc) {
            if (SDeviceRun* run = Find(runs, d))
                run->checkResult = rc, run->checked = true;
        },
        [&](CDeviceEx& d, int) {
            if (SDeviceRun* run = Find(runs, d); run && view)
                ShowProgress(*view, *run, session);
        },
        [&](CDeviceEx& d, int rc) {
            if (SDeviceRun* run = Find(runs, d); run && view)
                UpdateEnded(session, *view, *run, rc);
        });

    FillLists(session, runs, folder);
    CheckVersions(session, runs);
    SelectComponents(session, runs, request, wanted);

    // Taken after the selection, which moves every fixture with nothing to write out of kStarted.
    std::vector<SDeviceRun*> started = Started(runs);
    if (!started.empty() && ConfirmStart(session, started)) {
        RunInWaves(session, request, interrupts, started, view);
        FinishRuns(session, runs, request);
    }
    const int status = Conclude(session, runs, request, !started.empty(), out);
    // The handlers hold references to runs and view, which end with this function.
    session.SetUpdateHandlers(nullptr, nullptr, nullptr);
    return status;
}
