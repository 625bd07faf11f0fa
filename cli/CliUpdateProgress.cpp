// The updates while they run: their lines, their progress as lines, a bar or a live view, the
// events, and Ctrl-C.
#include <unistd.h>

#include <QJsonObject>
#include <algorithm>
#include <iostream>

#include "cli/CUpdateView.h"
#include "cli/CliInterruptWatch.h"
#include "cli/CliUpdateRun.h"
#include "cli/TerminalText.h"
#include "cli/TerminalWidth.h"
#include "comm/CommErrors.h"
#include "update/CThreadUpdate.h"
#include "update/UpdateRunInfo.h"
#include "wire/ProgramIds.h"

namespace {
constexpr auto kLiveRedraw = std::chrono::milliseconds(100);

constexpr int kBarWidth = 30;
constexpr int kNarrowestBar = 10;  // below it the per cents say more than a bar

std::string Bar(int permille, int width) {
    const int filled = std::clamp(permille, 0, 1000) * width / 1000;
    return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]";
}

// The bar and the text in one line that fits the terminal: the bar gives way first, then the
// text is cut.
std::string BarLine(int permille, const std::string& text, int columns) {
    const int room = columns - 1 - TextColumns(text) - 3;  // brackets and the blank
    if (room >= kNarrowestBar)
        return Bar(permille, std::min(room, kBarWidth)) + " " + text;
    return FitLine(text, columns);
}

// The width of the terminal fd writes to; one that tells none gets the common 80.
int LiveColumns(int fd) {
    const int columns = TerminalColumns(fd);
    return columns > 0 ? columns : 80;
}

std::string ComponentName(const SDeviceRun& run, uint16_t pgmId) {
    for (const SComponentRun& c : run.components)
        if (c.pgmId == pgmId)
            return c.description;
    return FormatText("component 0x%04x", pgmId);
}

const char* OutcomeWord(int result) {
    using SOutcome = CDeviceEx::SUpdateProgress::SComponentOutcome;
    return result == err::kSuccess          ? "updated"
           : result == SOutcome::kCancelled ? "cancelled"
                                            : "failed";
}

}  // namespace

CUpdateView::CUpdateView(CCliSession& session, std::vector<SDeviceRun*> runs)
    : session_(session), runs_(std::move(runs)) {
    several_ = runs_.size() > 1;
    const bool machine = session.Options().json || session.Events();
    live_ = several_ && !machine && isatty(STDOUT_FILENO);
    bar_ = !several_ && isatty(STDERR_FILENO) && !session.Options().systemMessages;
    if (live_)
        session_.SetPrintHook([this](bool before) { before ? Erase() : Draw(true); });
}

CUpdateView::~CUpdateView() {
    if (live_)
        session_.SetPrintHook(nullptr);
}

void CUpdateView::Line(SDeviceRun& run, const std::string& text) {
    if (bar_)
        std::cerr << "\r\033[K";
    // The live view shows the state; the lines are in the update log.
    session_.FixtureLine(run.serial, text, several_, !live_);
}

void CUpdateView::Progress(SDeviceRun& run) {
    if (live_) {
        Draw(false);
        return;
    }
    const std::string text = ProgressText(run);
    if (bar_)
        std::cerr << "\r\033[K" << BarLine(run.total, text, LiveColumns(STDERR_FILENO))
                  << std::flush;
    else if (run.total / 100 != run.lastShownTotal / 100)
        session_.Message(several_ ? "[" + run.serial + "] " + text : text);
    run.lastShownTotal = run.total;
}

void CUpdateView::Ended() {
    if (live_)
        Draw(true);
}

void CUpdateView::Close() {
    if (live_)
        Draw(true);
    else if (bar_)
        std::cerr << "\r\033[K" << std::flush;
}

std::string CUpdateView::ProgressText(const SDeviceRun& run) {
    const std::string what =
        run.writing != 0 ? ComponentName(run, run.writing) + ": " : std::string();
    const std::string left = run.secondsLeft < 0 ? "" : ", " + TimeLeftText(run.secondsLeft);
    return FormatText("%sfile %3d%%, total %3d%%%s", what.c_str(), run.file / 10, run.total / 10,
                      left.c_str());
}

std::string CUpdateView::LiveLine(const SDeviceRun& run) const {
    std::string state;
    if (!run.finished)
        state = ProgressText(run);
    else if (run.cancelled)
        state = "cancelled";
    else if (run.onlyOptionalFailed)
        state = FormatText("done, but an optional component failed: error %d", run.result);
    else if (run.result != err::kSuccess)
        state = FormatText("failed: error %d", run.result);
    else
        state = "done";
    return TerminalSafe(run.name) + "  " + TerminalSafe(state);
}

void CUpdateView::Erase() {
    if (drawn_ > 0)
        std::cout << "\033[" << drawn_ << "A\r\033[J" << std::flush;
    drawn_ = 0;
}

void CUpdateView::Draw(bool now) {
    const auto time = std::chrono::steady_clock::now();
    if (!now && drawn_ > 0 && time - lastDraw_ < kLiveRedraw)
        return;
    lastDraw_ = time;
    const int columns = LiveColumns(STDOUT_FILENO);
    std::string block;
    if (drawn_ > 0)
        block += "\033[" + std::to_string(drawn_) + "A";
    for (const SDeviceRun* run : runs_)
        block += "\r\033[K" + FitLine(LiveLine(*run), columns) + "\n";
    std::cout << block << std::flush;
    drawn_ = static_cast<int>(runs_.size());
}

std::unique_ptr<CUpdateView> MakeUpdateView(CCliSession& session, std::vector<SDeviceRun*> runs) {
    return std::make_unique<CUpdateView>(session, std::move(runs));
}

namespace {
// What the update has logged since the last notice, its components that ended and its
// progress: shown and told as events.
void TakeProgress(CCliSession& session, CUpdateView& view, SDeviceRun& run) {
    std::string text;
    std::vector<CDeviceEx::SUpdateProgress::SComponentOutcome> outcomes;
    bool updating = false;
    const bool got = run.device->WithProgress(
        CProgressLock::kFrontEndWait, [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
            text.swap(progress.pendingText);
            outcomes.assign(
                progress.outcomes.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                run.outcomesSeen, progress.outcomes.size())),
                progress.outcomes.end());
            run.outcomesSeen = progress.outcomes.size();
            updating = progress.updating;
            run.file = progress.fileProgress;
            run.total = progress.totalProgress;
            run.writing = progress.writingPgmId;
        });
    if (!got) {
        session.Message("Wait for granted access to connected devices timed out! Cancel...",
                        logcolour::kRed);
        return;
    }

    std::string lines = run.partialLine + text;
    for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;) {
        view.Line(run, lines.substr(0, at));
        lines.erase(0, at + 2);
    }
    run.partialLine = lines;

    for (const auto& outcome : outcomes) {
        for (SComponentRun& c : run.components) {
            if (c.pgmId != outcome.pgmId)
                continue;
            c.after = InstalledText(c.pgmId, outcome.installedState, outcome.installedVersion);
            c.result = OutcomeWord(outcome.result);
            session.Emit("component",
                         {{"pgmId", QString::asprintf("0x%04x", c.pgmId)},
                          {"component", QString::fromStdString(c.description)},
                          {"before", QString::fromStdString(c.before)},
                          {"after", QString::fromStdString(c.after)},
                          {"result", QString::fromStdString(c.result)}},
                         run.serial);
        }
    }

    if (!updating || run.total <= 0) {
        run.secondsLeft = -1;
        return;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - run.started)
                             .count();
    run.secondsLeft = UpdateSecondsLeft(elapsed, run.total);
    // A line a per cent of the file or of the whole, not one a block.
    const std::string key = FormatText("%u %d %d", run.writing, run.file / 10, run.total / 10);
    if (key != run.lastEventKey) {
        run.lastEventKey = key;
        QJsonObject progress{
            {"pgmId", run.writing != 0 ? QJsonValue(QString::asprintf("0x%04x", run.writing))
                                       : QJsonValue()},
            {"file", run.file},
            {"total", run.total},
            {"etaSeconds", run.secondsLeft}};
        if (run.wave > 0)
            progress["wave"] = run.wave;
        session.Emit("progress", progress, run.serial);
    }
    view.Progress(run);
}

// The update's last words need no line end to be shown ("Update process cancelled!").
void TakeLastLine(CUpdateView& view, SDeviceRun& run) {
    if (run.partialLine.empty())
        return;
    view.Line(run, run.partialLine);
    run.partialLine.clear();
}

// Ctrl-C at a point where a cancel would leave the fixture without its main program is
// asked back, as the window asks: a second press within this time cancels.
constexpr auto kCancelConfirmTime = std::chrono::seconds(10);

// nobodyToAsk: --yes, or SIGTERM or SIGHUP, which cancel at once where cancelling is allowed.
void Cancel(CCliSession& session, SDeviceRun& run, bool nobodyToAsk) {
    bool allowed = true;
    bool erasing = false;
    bool leavesNoMain = false;
    uint16_t writing = 0;
    std::size_t left = 0;  // components ticked that the update has not come to the end of
    run.device->WithProgress(
        CProgressLock::kFrontEndWait, [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
            allowed = progress.cancelAllowed;
            erasing = progress.erasing;
            writing = progress.writingPgmId;
            leavesNoMain = CancelLeavesNoMainProgram(progress, run.interrupted);
            for (const SComponentRun& c : run.components)
                left += c.selected &&
                        std::none_of(progress.outcomes.begin(), progress.outcomes.end(),
                                     [&](const auto& outcome) { return outcome.pgmId == c.pgmId; });
        });
    // Once every component ticked has ended only the restart is left, which is never broken
    // off: a press then would turn a finished update into a cancelled one.
    if (left == 0) {
        session.Message(FormatText("Nothing is left to cancel in the update of %s: every "
                                   "component has been dealt with, and the fixture is being "
                                   "restarted.",
                                   run.name.c_str()),
                        logcolour::kDefault, run.serial);
        return;
    }
    if (!allowed) {
        std::string why;
        if (erasing)
            why = FormatText("the flash of the %s is being erased",
                             ComponentName(run, writing).c_str());
        else if (writing == pgm::kPrimaryBootloader)
            why =
                "the primary bootloader is being written, and a broken transfer would leave the "
                "fixture unusable";
        else
            why = "the update is at a step that must not be broken off";
        session.Message(FormatText("Cancelling the update of %s is not possible now: %s. Press "
                                   "Ctrl-C again later.",
                                   run.name.c_str(), why.c_str()),
                        logcolour::kRed, run.serial);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const bool confirmed = run.cancelWarned && now - *run.cancelWarned <= kCancelConfirmTime;
    if (leavesNoMain && !nobodyToAsk && !confirmed) {
        run.cancelWarned = now;
        session.Message(
            FormatText("Cancelling now leaves the %s without a main program: it then "
                       "runs only its bootloader and cannot be used until an update "
                       "writes its Main program. Press Ctrl-C again within %lld s to "
                       "cancel all the same.",
                       run.name.c_str(), static_cast<long long>(kCancelConfirmTime.count())),
            logcolour::kRed, run.serial);
        return;
    }
    session.Message(FormatText("Stop firmware update of %s.", run.name.c_str()),
                    logcolour::kDefault, run.serial);
    run.device->CancelUpdate();
}
}  // namespace

void ShowProgress(CUpdateView& view, SDeviceRun& run, CCliSession& session) {
    TakeProgress(session, view, run);
}

void UpdateEnded(CCliSession& session, CUpdateView& view, SDeviceRun& run, int result) {
    TakeProgress(session, view, run);
    TakeLastLine(view, run);
    run.result = result;
    run.finished = true;
    run.ended = std::chrono::steady_clock::now();
    run.resultText = GetErrorText(result);
    run.device->WithProgress(CProgressLock::kFrontEndWait,
                             [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
                                 run.onlyOptionalFailed = progress.onlyOptionalFailed;
                                 run.cancelled = progress.cancelled;
                             });
    // A component ticked that the update never came to.
    for (SComponentRun& c : run.components)
        if (c.selected && c.result == "unchanged")
            c.result = "not written";
    view.Ended();
}

void RunUpdates(CCliSession& session, CUpdateView& view, CInterruptWatch& interrupts,
                std::vector<SDeviceRun*>& started) {
    interrupts.Start(session.Queue());
    for (SDeviceRun* run : started) {
        session.Message(FormatText("Start firmware update of %s.", run->name.c_str()),
                        logcolour::kDefault, run->serial);
        run->device->WithProgress([](CDeviceEx::SUpdateProgress& progress, std::string& log) {
            log.clear();
            progress.pendingText.clear();
        });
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
        const bool nobodyToAsk = session.Options().yes || interrupts.Stops() > 0;
        for (; handled < interrupts.Presses(); ++handled)
            for (SDeviceRun* run : started)
                if (!run->finished)
                    Cancel(session, *run, nobodyToAsk);
    }
    view.Close();
}
