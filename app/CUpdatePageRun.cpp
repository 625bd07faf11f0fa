/*
 * Runs a firmware update from the page's side: one button starts or cancels it, the worker's
 * notices move the gauges and the log, and the end is reported and followed by a new init job.
 * Page and worker share the device's progress record and log, which are copied under the progress
 * lock and shown after it is released. UpdateProgress appends the pending text, while ShowProgress
 * shows the whole log and drops that text, so nothing appears twice. Message boxes and waits let
 * events run, so the device is checked again after them.
 */
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>
#include <chrono>

#include "app/CMessageBox.h"
#include "app/CProgressGauge.h"
#include "app/CRELog.h"
#include "app/CUpdatePage.h"
#include "app/IPageHost.h"
#include "app/PathCreation.h"
#include "comm/CommErrors.h"
#include "device/CDeviceEx.h"
#include "device/DeviceReports.h"
#include "settings/ProgramSettings.h"
#include "settings/UserSettings.h"
#include "update/UpdateLogFile.h"
#include "update/UpdateRunInfo.h"
#include "update/UpdateSelection.h"
#include "wire/ProgramIds.h"

namespace {
// A CR without LF is dropped, not turned into a line break: "a\r\nb\rc" becomes "a\nbc".
QString PlainLines(const std::string& text) {
    QString lines = QString::fromStdString(text);
    lines.replace("\r\n", "\n");
    lines.remove('\r');
    return lines;
}

// The threads hold the lock for a few lines of code only.
bool ReadProgress(CDeviceEx& device, const CDeviceEx::ProgressAccess& fn) {
    // Callers preset their result, so when the record cannot be read that default stands.
    return device.WithProgress(CProgressLock::kFrontEndWait, fn);
}

// Needs both the running thread and the record's flag. It is false too when the record cannot be
// read; the start path still asks IsBusy before it starts anything.
bool Updating(CDeviceEx& device) {
    bool updating = false;
    ReadProgress(device, [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
        updating = device.UpdateRunning() && progress.updating;
    });
    return updating;
}
}  // namespace

// Start and cancel share this handler. The progress record decides which one a click means, not
// the button's caption.
void CUpdatePage::cmdStartUpdateClick() {
    CDeviceEx* device = window_.SelectedDevice();
    if (window_.SuppressEvents() || !window_.DeviceValid(device, false))
        return;
    const std::string name = device->DeviceName();
    if (Updating(*device)) {
        if (!ConfirmCancel(*device))
            return;
        window_.Log().Add(FormatText(qUtf8Printable(QCoreApplication::translate(
                                         "CUpdatePage", "Stop firmware update of %s.")),
                                     name.c_str()));
        // The entry in started_ stays for now: UpdateFinished removes it when the worker reports
        // its end.
        device->CancelUpdate();
        window_.EvaluatePageState();
        return;
    }
    if (window_.Settings().displayUpdateWarningMessage) {
        const SQuestion warning{UpdateStartWarning(name, "Quantar Manager", "after clicking 'Ok'"),
                                "Quantar Manager", SQuestion::kOkCancel, SQuestion::kInformation,
                                1};
        if (CMessageBox::Show(window(), warning) != EAnswer::kOk)
            return;
        // The device may have gone while the box was open. The name was copied before it, but the
        // pointer must be checked before its next use.
        if (!window_.DeviceValid(device, false))
            return;
    }
    if (device->IsBusy())
        return;  // something started while the warning was open
    window_.Log().Add(FormatText(
        qUtf8Printable(QCoreApplication::translate("CUpdatePage", "Start firmware update of %s.")),
        name.c_str()));
    redtLogUpdate_->clear();
    // The pending text goes together with the log and the view; left in place, the next
    // UpdateProgress would append the previous run's lines to the new log.
    ReadProgress(*device, [](CDeviceEx::SUpdateProgress& progress, std::string& log) {
        log.clear();
        progress.pendingText.clear();
    });
    // Looked up before StartOn, because the list belongs to the thread from then on. The main
    // program counts as missing when either the device says so or its list entry is marked as not
    // installed.
    const auto& list = device->UpdateList();
    const bool mainMissing =
        device->MainProgramMissing() ||
        std::any_of(list.begin(), list.end(), [](const SUpdateListEntry& e) {
            return e.pgmId == pgm::kMainProgram &&
                   e.installedState == SUpdateListEntry::EInstalledState::kNotInstalled;
        });
    // Stored before the thread starts, so its first progress notice already finds a start time.
    // The assignment replaces an entry left under the same serial.
    started_[device->GetFTDISerial()] = {std::chrono::steady_clock::now(), mainMissing};
    CThreadUpdate::StartOn(*device, updateTimings_);
    window_.EvaluatePageState();
}

// Returns true without a question when the cancel does not leave the fixture without a main
// program. A run with no entry in started_ counts as one that began with the main program present.
bool CUpdatePage::ConfirmCancel(CDeviceEx& device) {
    const auto run = started_.find(device.GetFTDISerial());
    const bool mainMissing = run != started_.end() && run->second.mainMissing;
    bool leavesNoMain = false;
    ReadProgress(device, [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
        // Weighs how far the update has come together with what was noted at its start, as the
        // list may not be read while the worker holds it.
        leavesNoMain = CancelLeavesNoMainProgram(progress, mainMissing);
    });
    if (!leavesNoMain)
        return true;
    const SQuestion question{CancelWithoutMainProgramQuestion(device.DeviceName()),
                             "Quantar Manager", SQuestion::kYesNo, SQuestion::kWarning, 1};
    if (CMessageBox::Show(window(), question) != EAnswer::kYes)
        return false;
    // The update may have ended, or the device gone, while the box was open.
    return window_.DeviceValid(&device, true) && Updating(device);
}

// Takes total in permille. The value -1 stands for no estimate: no update is running, or it has no
// start time in started_.
void CUpdatePage::ShowTimeLeft(CDeviceEx& device, int total, bool updating) {
    const auto run = started_.find(device.GetFTDISerial());
    long long left = -1;
    // The steady clock keeps the elapsed time right when the system time is changed. The cast cuts
    // to whole seconds, so 61.9 s counts as 61.
    if (updating && run != started_.end())
        left = UpdateSecondsLeft(std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now() - run->second.started)
                                     .count(),
                                 total);
    lblTimeLeft_->setText(QString::fromStdString(TimeLeftText(left)));
}

// Replaces the whole view, for a page that may have shown another device's log before. If the
// record cannot be read, gauges and text stay as they were.
void CUpdatePage::ShowProgress(CDeviceEx& device) {
    int total = 0;
    int file = 0;
    bool updating = false;
    QString log;
    const bool read =
        ReadProgress(device, [&](CDeviceEx::SUpdateProgress& progress, std::string& all) {
            total = progress.totalProgress;
            file = progress.fileProgress;
            updating = device.UpdateRunning() && progress.updating;
            log = PlainLines(all);
            progress.pendingText.clear();  // it is in the whole log shown now
        });
    if (!read)
        return;
    cgTotalProgress_->SetPermille(total);
    cgFileProgress_->SetPermille(file);
    ShowTimeLeft(device, total, updating);
    redtLogUpdate_->setPlainText(log);
    // setPlainText puts the view back to the top, so cursor and scroll bar are moved to the newest
    // line again.
    redtLogUpdate_->moveCursor(QTextCursor::End);
    redtLogUpdate_->verticalScrollBar()->setValue(redtLogUpdate_->verticalScrollBar()->maximum());
}

void CUpdatePage::UpdateProgress(CDeviceEx& device) {
    // Compared first: a posted notice may name a device that has gone since.
    if (window_.SelectedDevice() != &device || !window_.DeviceValid(&device, true))
        return;
    // Another device's log is in view: the next show takes the whole log of this one.
    if (!window_.PageShows(this, &device))
        return;
    // Kept apart from read: the wait can succeed while the checks inside turn the notice down, and
    // then nothing was copied.
    bool shown = false;
    bool updating = false;
    int total = 0;
    int file = 0;
    std::string pending;
    const bool read = window_.WaitForProgress(CProgressLock::kFrontEndWait, true, [&] {
        // Events may have run while waiting.
        if (window_.SelectedDevice() != &device || !window_.DeviceValid(&device, true) ||
            !window_.PageShows(this, &device))
            return;
        shown = true;
        // Accessed directly, since WaitForProgress runs this function with the progress lock held;
        // going through ReadProgress would ask for the lock a second time.
        CDeviceEx::SUpdateProgress& progress = device.UpdateProgressRecord();
        total = progress.totalProgress;
        file = progress.fileProgress;
        updating = device.UpdateRunning() && progress.updating;
        // The swap takes the text and leaves the record's empty, so a later notice brings just
        // what was added since. Notices turned down above leave it there for ShowProgress.
        pending.swap(progress.pendingText);
    });
    if (!read || !shown)
        return;
    cgTotalProgress_->SetPermille(total);
    cgFileProgress_->SetPermille(file);
    ShowTimeLeft(device, total, updating);
    if (!pending.empty())
        AppendLog(pending);
}

void CUpdatePage::AppendLog(const std::string& text) {
    QScrollBar* bar = redtLogUpdate_->verticalScrollBar();
    // A selection means the user is reading or copying. Selection and scroll position must be read
    // before the insertion, which can change the scroll range.
    const bool selection = redtLogUpdate_->textCursor().hasSelection();
    const int scrolled = bar->value();
    // A cursor of our own, so the user's selection stays.
    QTextCursor end(redtLogUpdate_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(PlainLines(text));
    if (selection) {
        // Returns before moveCursor below, which would drop the selection.
        bar->setValue(scrolled);
        return;
    }
    redtLogUpdate_->moveCursor(QTextCursor::End);
    bar->setValue(bar->maximum());
}

void CUpdatePage::WriteUpdateLog(CDeviceEx& device) {
    const std::string folder = window_.Settings().updateLogPath;
    // Creating the folder can open a box over this window, hence the new device check after it.
    if (!CreatePath(folder, &window_.Log(), window()))
        return;
    if (!window_.DeviceValid(&device, true))
        return;
    std::string log;
    // Copies the log under the lock and writes the file after it, so a slow disk does not hold up
    // the worker. Without a log to read no file is written.
    if (!ReadProgress(device, [&log](CDeviceEx::SUpdateProgress&, std::string& all) { log = all; }))
        return;
    // The serial comes from the fixture: only its file-name-safe characters are used.
    std::string serial = device.SerialNumber(ESerial::kFixture);
    // A fixture serial without one usable character would leave the file without a serial in its
    // name; the FTDI serial takes its place.
    if (SafeFileNamePart(serial).empty())
        serial = device.GetFTDISerial();
    WriteUpdateLogFile(folder, serial, log);
}

bool CUpdatePage::OptionalComponentFailed(CDeviceEx& device, int result) {
    // Other results are answered without taking the lock.
    if (result != err::kProgrammingFailed && result != err::kProgrammingNoResponse)
        return false;
    // The same codes end a failed update of any component; the update tells which it was.
    bool failed = false;
    ReadProgress(device, [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
        failed = progress.onlyOptionalFailed;
    });
    return failed;
}

bool CUpdatePage::UpdateCancelled(CDeviceEx& device) {
    // A cancel keeps the result at 0; only the progress record tells it from a success.
    bool cancelled = false;
    ReadProgress(device, [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
        cancelled = progress.cancelled;
    });
    return cancelled;
}

// Works through the end in a fixed order: save the log, report the outcome, let pending events
// run, forget the run, start the init job, refresh the versions. The steps that can run events are
// followed by a device check, and a device that has gone ends the work there.
void CUpdatePage::UpdateFinished(CDeviceEx& device, int result) {
    if (!window_.DeviceValid(&device, true))
        return;
    if (window_.Settings().saveUpdateLog) {
        WriteUpdateLog(device);
        if (!window_.DeviceValid(&device, true))
            return;
    }
    const std::string name = device.DeviceName();
    bool cancelled = false;
    const std::string error =
        FormatText(qUtf8Printable(QCoreApplication::translate("CUpdatePage", "Error %d: %s.")),
                   result, GetErrorText(result).c_str());
    // Tested before the general failure, which would match the same result and report it in bold
    // red.
    if (result != 0 && OptionalComponentFailed(device, result)) {
        const std::string failed = FormatText(
            qUtf8Printable(QCoreApplication::translate(
                "CUpdatePage", "Firmware update of %s failed for an optional component!")),
            name.c_str());
        window_.Log().Add(FormatText("%s %s", failed.c_str(), error.c_str()), logcolour::kBlack);
        NotifyWarning(FormatText(qUtf8Printable(QCoreApplication::translate(
                                     "CUpdatePage",
                                     "%s\n%s\n\nYou can ignore this if this component is not "
                                     "built-in to the device.")),
                                 failed.c_str(), error.c_str()),
                      tr("Firmware update").toStdString());
    } else if (result != 0) {
        const std::string text = FormatText(qUtf8Printable(QCoreApplication::translate(
                                                "CUpdatePage", "Firmware update of %s failed! %s")),
                                            name.c_str(), error.c_str());
        window_.Log().Add(text, logstyle::kBold, logcolour::kRed);
        // The assignment in the condition is intended: cancelled is needed again for the ticks at
        // the end, and the record is asked just for result 0.
        NotifyWarning(text, tr("Firmware update").toStdString());
    } else if ((cancelled = UpdateCancelled(device))) {
        window_.Log().Add(FormatText(qUtf8Printable(QCoreApplication::translate(
                                         "CUpdatePage", "Firmware update of %s cancelled!")),
                                     name.c_str()),
                          logstyle::kBold, logcolour::kRed);
    } else {
        window_.Log().Add(FormatText(qUtf8Printable(QCoreApplication::translate(
                                         "CUpdatePage", "Firmware update of %s finished.")),
                                     name.c_str()));
    }
    window_.ProcessPending();
    if (!window_.DeviceValid(&device, true))
        return;
    // Success, failure and cancel all end the run here. The entry goes after the events above,
    // which may still have shown its time left.
    started_.erase(device.GetFTDISerial());
    // With another device in view the label holds that device's time and must stay.
    if (window_.PageShows(this, &device))
        lblTimeLeft_->clear();
    device.StartJob(EJobKind::kInit, EReplyKind::kRefresh);
    // Only a finished update has new versions to choose from; after a failure or a cancel
    // the user's ticks are what is left to do.
    RefreshVersions(device, result == 0 && !cancelled);
}
