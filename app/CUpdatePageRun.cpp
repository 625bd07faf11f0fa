#include <QCoreApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include "app/CMessageBox.h"
#include "app/CProgressGauge.h"
#include "app/CRELog.h"
#include "app/CUpdatePage.h"
#include "app/IPageHost.h"
#include "app/PathCreation.h"
#include "comm/CommErrors.h"
#include "device/CDeviceEx.h"
#include "device/DeviceReports.h"
#include "support/ProgramSettings.h"
#include "support/UserSettings.h"
#include "update/UpdateLogFile.h"
#include "update/UpdateSelection.h"

namespace {
constexpr int kProgressWaitMs = 5000;

QString PlainLines(const std::string& text) {
    QString lines = QString::fromStdString(text);
    lines.replace("\r\n", "\n");
    lines.remove('\r');
    return lines;
}

bool Updating(CDeviceEx& device, std::unique_lock<std::timed_mutex>& lock) {
    return device.UpdateRunning() && lock.owns_lock() && device.UpdateProgressRecord().updating;
}
}  // namespace

std::unique_lock<std::timed_mutex> CUpdatePage::LockProgress(CDeviceEx& device) {
    std::unique_lock lock(device.Context().progressMutex, std::defer_lock);
    // The threads hold it for a few lines of code only.
    (void)lock.try_lock_for(std::chrono::milliseconds(kProgressWaitMs));
    return lock;
}

void CUpdatePage::cmdStartUpdateClick() {
    CDeviceEx* device = window_.SelectedDevice();
    if (window_.SuppressEvents() || !window_.DeviceValid(device, false))
        return;
    const std::string name = device->DeviceName();
    {
        std::unique_lock lock = LockProgress(*device);
        if (Updating(*device, lock)) {
            lock.unlock();
            window_.Log().Add(FormatText(qUtf8Printable(QCoreApplication::translate(
                                             "CUpdatePage", "Stop firmware update of %s.")),
                                         name.c_str()));
            device->CancelUpdate();
            window_.EvaluatePageState();
            return;
        }
    }
    if (window_.Settings().displayUpdateWarningMessage) {
        const SQuestion warning{UpdateStartWarning(name), "Quantar Manager", SQuestion::kOkCancel,
                                SQuestion::kInformation, 1};
        if (CMessageBox::Show(window(), warning) != EAnswer::kOk)
            return;
        if (!window_.DeviceValid(device, false))
            return;
    }
    if (device->IsBusy())
        return;  // something started while the warning was open
    window_.Log().Add(FormatText(
        qUtf8Printable(QCoreApplication::translate("CUpdatePage", "Start firmware update of %s.")),
        name.c_str()));
    redtLogUpdate_->clear();
    {
        std::unique_lock lock = LockProgress(*device);
        if (lock.owns_lock()) {
            device->UpdateLogText().clear();
            device->UpdateProgressRecord().pendingText.clear();
        }
    }
    CThreadUpdate::StartOn(*device, updateTimings_);
    window_.EvaluatePageState();
}

void CUpdatePage::ShowProgress(CDeviceEx& device) {
    std::unique_lock lock = LockProgress(device);
    if (!lock.owns_lock())
        return;
    CDeviceEx::SUpdateProgress& progress = device.UpdateProgressRecord();
    const int total = progress.totalProgress;
    const int file = progress.fileProgress;
    const QString log = PlainLines(device.UpdateLogText());
    progress.pendingText.clear();  // it is in the whole log shown now
    lock.unlock();
    cgTotalProgress_->SetPermille(total);
    cgFileProgress_->SetPermille(file);
    redtLogUpdate_->setPlainText(log);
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
    std::timed_mutex& mutex = device.Context().progressMutex;
    if (!mutex.try_lock()) {
        if (!window_.WaitForMutex(&mutex, kProgressWaitMs, true))
            return;
        // Events ran while waiting.
        if (window_.SelectedDevice() != &device || !window_.DeviceValid(&device, true) ||
            !window_.PageShows(this, &device)) {
            mutex.unlock();
            return;
        }
    }
    std::unique_lock lock(mutex, std::adopt_lock);
    CDeviceEx::SUpdateProgress& progress = device.UpdateProgressRecord();
    const int total = progress.totalProgress;
    const int file = progress.fileProgress;
    std::string pending;
    pending.swap(progress.pendingText);
    lock.unlock();
    cgTotalProgress_->SetPermille(total);
    cgFileProgress_->SetPermille(file);
    if (!pending.empty())
        AppendLog(pending);
}

void CUpdatePage::AppendLog(const std::string& text) {
    QScrollBar* bar = redtLogUpdate_->verticalScrollBar();
    const bool selection = redtLogUpdate_->textCursor().hasSelection();
    const int scrolled = bar->value();
    // A cursor of our own, so the user's selection stays.
    QTextCursor end(redtLogUpdate_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(PlainLines(text));
    if (selection) {
        bar->setValue(scrolled);
        return;
    }
    redtLogUpdate_->moveCursor(QTextCursor::End);
    bar->setValue(bar->maximum());
}

void CUpdatePage::WriteUpdateLog(CDeviceEx& device) {
    const std::string folder = window_.Settings().updateLogPath;
    if (!CreatePath(folder, &window_.Log(), window()))
        return;
    if (!window_.DeviceValid(&device, true))
        return;
    std::string log;
    {
        std::unique_lock lock = LockProgress(device);
        if (!lock.owns_lock())
            return;
        log = device.UpdateLogText();
    }
    // The serial comes from the fixture: only its file-name-safe characters are used.
    std::string serial = device.SerialNumber(CDevice::kSerialFixture);
    if (SafeFileNamePart(serial).empty())
        serial = device.GetFTDISerial();
    WriteUpdateLogFile(folder, serial, log);
}

bool CUpdatePage::OptionalComponentFailed(CDeviceEx& device, int result) {
    if (result != err::kProgrammingFailed && result != err::kProgrammingNoResponse)
        return false;
    // The same codes end a failed update of any component; the update tells which it was.
    std::unique_lock lock = LockProgress(device);
    return lock.owns_lock() && device.UpdateProgressRecord().onlyOptionalFailed;
}

bool CUpdatePage::UpdateCancelled(CDeviceEx& device) {
    // A cancel keeps the result at 0; only the progress record tells it from a success.
    std::unique_lock lock = LockProgress(device);
    return lock.owns_lock() && device.UpdateProgressRecord().cancelled;
}

void CUpdatePage::UpdateFinished(CDeviceEx& device, int result) {
    if (!window_.DeviceValid(&device, true))
        return;
    if (window_.Settings().saveUpdateLog) {
        WriteUpdateLog(device);
        if (!window_.DeviceValid(&device, true))
            return;
    }
    const std::string name = device.DeviceName();
    const std::string error =
        FormatText(qUtf8Printable(QCoreApplication::translate("CUpdatePage", "Error %d: %s.")),
                   result, device.GetErrorText(result).c_str());
    if (result != 0 && OptionalComponentFailed(device, result)) {
        const std::string failed = FormatText(
            qUtf8Printable(QCoreApplication::translate(
                "CUpdatePage", "Firmware update of %s failed for an optional component!")),
            name.c_str());
        window_.Log().Add(FormatText("%s %s", failed.c_str(), error.c_str()), logcolour::kBlack);
        CMessageBox::Show(window(),
                          FormatText(qUtf8Printable(QCoreApplication::translate(
                                         "CUpdatePage",
                                         "%s\n%s\n\nYou can ignore this if this component is not "
                                         "built-in to the device.")),
                                     failed.c_str(), error.c_str()),
                          SQuestion::kWarning, tr("Firmware update").toStdString());
    } else if (result != 0) {
        const std::string text = FormatText(qUtf8Printable(QCoreApplication::translate(
                                                "CUpdatePage", "Firmware update of %s failed! %s")),
                                            name.c_str(), error.c_str());
        window_.Log().Add(text, logstyle::kBold, logcolour::kRed);
        CMessageBox::Show(window(), text, SQuestion::kWarning, tr("Firmware update").toStdString());
    } else if (UpdateCancelled(device)) {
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
    device.StartJob(CDeviceEx::kJobInit, CDeviceEx::kReplyRefresh);
    RefreshVersions(device, true);
}
