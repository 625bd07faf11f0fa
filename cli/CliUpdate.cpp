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

SDeviceRun* Find(std::vector<SDeviceRun>& runs, const CDeviceEx& device) {
    for (SDeviceRun& run : runs)
        if (run.device == &device)
            return &run;
    return nullptr;
}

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
    SQuestion warning{UpdateStartWarning(names), "Quantar Manager", SQuestion::kYesNo,
                      SQuestion::kInformation, 1};
    if (session.Options().yes)
        session.Message(warning.text);
    if (session.Ask(warning) == EAnswer::kYes)
        return true;
    session.Message("Update not started.");
    for (SDeviceRun* run : started) {
        run->stage = SDeviceRun::EStage::kNotStarted;
        run->whyNot = "not started: the warning was not answered Yes";
    }
    started.clear();
    return false;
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
        PrintSummary(runs, out, &out == &std::cout ? TerminalColumns(STDOUT_FILENO) : 0);
    }
    const bool failed = runs.empty() || std::any_of(runs.begin(), runs.end(),
                                                    [](const SDeviceRun& r) { return r.Failed(); });
    return failed ? kExitFailure : 0;
}
}  // namespace

int RunCheck(CCliSession& session, const SUpdateRequest& request, std::ostream& out) {
    const std::string folder = ChooseUpdateFolder(session, request);
    if (folder.empty())
        return cliexit::kUsage;  // before any fixture is read
    std::vector<SDeviceRun> runs = ReadyRuns(session, false);
    if (runs.empty() || runs[0].stage != SDeviceRun::EStage::kStarted)
        return kExitFailure;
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
    if (!ParseSelection(session, request.select, wanted))
        return kExitFailure;
    const std::string folder = ChooseUpdateFolder(session, request);
    if (folder.empty())
        return cliexit::kUsage;  // before any fixture is read
    std::vector<SDeviceRun> runs = ReadyRuns(session, request.all);
    if (runs.empty())
        return kExitFailure;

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

    std::vector<SDeviceRun*> started = Started(runs);
    if (!started.empty() && ConfirmStart(session, started)) {
        view = MakeUpdateView(session, started);
        RunUpdates(session, *view, interrupts, started);
        FinishRuns(session, runs, request);
    }
    const int status = Conclude(session, runs, request, !started.empty(), out);
    session.SetUpdateHandlers(nullptr, nullptr, nullptr);
    return status;
}
