// A close while fixtures update: the question, the wait the window shows, and each update's
// log file, written with how the update ended.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>

#include "app/TfrmMain.h"
#include "comm/CommErrors.h"
#include "comm/ErrorSpace.h"
#include "device/DeviceReports.h"
#include "update/UpdateLogFile.h"

namespace {
// Carries a close through updates that still run. UpdatingDevices is asked anew at each step, so
// the question, the countdown and the final wait follow the updates as they end.
// CancelUpdatesLeftAtClose marks the devices it stops in closeCancelled_; UpdateEndedWhileClosing,
// reached from UpdateFinished once closing_ is set, reads that mark to tell this cancel from
// another. closeWaitText_ is shared with the status bar timer, which leaves the panel alone while
// it is set.
constexpr const char* kTitle = "Quantar Manager";

// Rounds up, so a wait with time left does not read as 0 s: 1 ms gives 1, 1500 ms gives (1500 +
// 999) / 1000 = 2, and 0 stays 0.
int Seconds(int ms) {
    return (ms + 999) / 1000;
}
}  // namespace

// The fleet keeps ownership of the devices. Take the list again after running events, since a
// fixture may be unplugged meanwhile.
std::vector<CDeviceEx*> TfrmMain::UpdatingDevices() const {
    std::vector<CDeviceEx*> updating;
    for (const auto& device : fleet_.Devices())
        if (device->UpdateRunning())
            updating.push_back(device.get());
    return updating;
}

QString TfrmMain::UpdatingNames() const {
    QStringList names;
    for (const CDeviceEx* device : UpdatingDevices())
        names << QString::fromStdString(device->DeviceName());
    return names.join(", ");
}

SQuestion TfrmMain::CloseDuringUpdateQuestion() const {
    // The close waits for the update before it stops it: what may happen is said as it is.
    SQuestion question;
    // The names are filled in last, so a "%1" inside a fixture's name is not taken for a
    // placeholder.
    question.text =
        tr("There is at least one device still updating!\n\nIf you exit now, %1 waits up to %2 s "
           "for the update of %3 to end. An update still running then is cancelled, which can "
           "leave the fixture without its main program until the update is run again.\n\nDo "
           "you really want to exit?")
            .arg(kTitle)
            .arg(Seconds(options_.windowTimings.closeWaitMs))
            .arg(UpdatingNames())
            .toStdString();
    question.buttons = SQuestion::kYesNo;
    question.icon = SQuestion::kWarning;
    question.defaultButton = 1;
    return question;
}

void TfrmMain::ShowCloseWait(const QString& text, bool logged) {
    // Once this is non-empty, StatusBarTimer returns early and cannot overwrite the text.
    closeWaitText_ = text;
    if (logged)
        log_.Add(text.toStdString(), logstyle::kBold, logcolour::kBlack);
    // Nothing may be started on a fixture the close is about to let go.
    centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
    statusPanel1_->setText(text);
    lblHeader_->setText(text);
}

void TfrmMain::WaitForUpdatesAtClose(qint64 waitedMs) {
    if (UpdatingDevices().empty())
        return;
    // The clamp keeps an overrun from showing a negative time: 10000 ms allowed and 12500 ms
    // waited gives 0.
    const int left = std::max(0, options_.windowTimings.closeWaitMs - static_cast<int>(waitedMs));
    // The system messages get the first, the window counts down.
    ShowCloseWait(tr("Closing: waiting up to %1 s for the update of %2 to end...")
                      .arg(Seconds(left))
                      .arg(UpdatingNames()),
                  closeWaitText_.isEmpty());
}

void TfrmMain::CancelUpdatesLeftAtClose() {
    const std::vector<CDeviceEx*> updating = UpdatingDevices();
    if (updating.empty())
        return;
    for (CDeviceEx* device : updating) {
        // Marked before the cancel, so the mark is there whenever the update's end is handled.
        closeCancelled_.insert(device);
        device->CancelUpdate();
    }
    // A transfer that cannot be cancelled runs to its end first; its log comes with its end.
    ShowCloseWait(tr("Closing: the update of %1 did not end in %2 s and is cancelled; waiting "
                     "for it to stop...")
                      .arg(UpdatingNames())
                      .arg(Seconds(options_.windowTimings.closeWaitMs)),
                  true);
    // There is no deadline here: the loop ends only when no device reports a running update. Each
    // pass runs the window's events, through which the ends of the updates can arrive.
    while (!UpdatingDevices().empty()) {
        QEventLoop loop;
        // The local loop is the timer's context object, so the timer cannot fire into a loop
        // already destroyed.
        QTimer::singleShot(kThreadWaitStepMs * 5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void TfrmMain::UpdateEndedWhileClosing(CDeviceEx& device, int result) {
    bool cancelled = false;
    bool noMainProgram = false;
    std::string log;
    // Flags and log are copied out under the progress lock; the texts and the file are made after
    // it is released.
    device.WithProgress(CProgressLock::kFrontEndWait,
                        [&](CDeviceEx::SUpdateProgress& progress, std::string& all) {
                            cancelled = progress.cancelled;
                            noMainProgram = progress.leftWithoutMainProgram;
                            log = all;
                        });
    const QString name = QString::fromStdString(device.DeviceName());
    const QString how = closeBySignal_
                            ? tr("%1 ended on %2 during this update").arg(kTitle, closeSignal_)
                            : tr("%1 was closed during this update").arg(kTitle);
    QString outcome;
    // An error outranks a cancel: a cancelled update that ends with a nonzero result is reported
    // as failed, with its code.
    if (result != err::kSuccess)
        outcome = tr("the update failed with error %1: %2.")
                      .arg(result)
                      .arg(QString::fromStdString(GetErrorText(result)));
    else if (cancelled && closeCancelled_.contains(&device))
        outcome = tr("the close cancelled the update after waiting %1 s for it.")
                      .arg(Seconds(options_.windowTimings.closeWaitMs));
    else if (cancelled)
        outcome = tr("the update was cancelled.");
    else
        outcome = tr("the update finished.");
    QString ending = how + "; " + outcome;
    // Added whatever the outcome. An update that finished without error but left no main program
    // is logged in red, though not bold.
    if (noMainProgram)
        ending += tr(" The fixture has no main program: run the update again to complete it.");

    // Both values go in with one arg call, so a percent sign in the name or the ending is not
    // replaced again.
    log_.Add(tr("Firmware update of %1: %2").arg(name, ending).toStdString(),
             result != err::kSuccess || cancelled ? logstyle::kBold : logstyle::kNone,
             result != err::kSuccess || cancelled || noMainProgram ? logcolour::kRed
                                                                   : logcolour::kDefault);
    if (!settings_.saveUpdateLog)
        return;
    // The serial comes from the fixture: only its file-name-safe characters are used.
    std::string serial = device.SerialNumber(ESerial::kFixture);
    // A serial with no usable character could not name the file, so the FTDI serial stands in.
    if (SafeFileNamePart(serial).empty())
        serial = device.GetFTDISerial();
    const std::string text = log + "\r\n*** " + ending.toStdString() + " ***\r\n";
    // An empty return means the file was not written; that is logged and the close goes on.
    if (WriteUpdateLogFile(settings_.updateLogPath, serial, text).empty())
        log_.Add(tr("Could not write the update log of %1 into %2.")
                     .arg(name, QString::fromStdString(settings_.updateLogPath))
                     .toStdString(),
                 logstyle::kBold, logcolour::kRed);
}
