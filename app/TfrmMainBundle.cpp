// The fixed node's "Save support bundle...": what the window knows of its fixtures, the
// doctor's system checks, the logs and the settings files, in one archive.
#include <QAction>
#include <QJsonDocument>

#include "app/CMessageBox.h"
#include "app/COpenFileDlg.h"
#include "app/CSupportBundleSave.h"
#include "app/TfrmMain.h"
#include "device/DeviceJson.h"
#include "device/DeviceReports.h"
#include "history/CHistoryRecorder.h"
#include "history/HistoryBundle.h"

namespace {

// The window reads no fixture again for the bundle: a job may run on it, and the doctor's
// exchange would go between the job's telegrams.
const std::vector<std::string> kWindowNotes = {
    "connect-*.trc: none: the window takes no trace of reading a fixture (quantar "
    "support-bundle does)",
    "doctor.json: the system's checks only; the exchange with each fixture is left out in the "
    "window (quantar doctor runs it)",
    "info-*.json: what the window had read of each fixture when the bundle was saved",
};
}  // namespace

void TfrmMain::SaveSupportBundle() {
    if (bundleSave_->Running())
        return;
    COpenFileDlg dialog;
    dialog.SetOwner(this);
    dialog.SetTitle(tr("Save support bundle"));
    dialog.SetFilter(tr("Support bundle (*.tar.gz)|*.tar.gz"));
    dialog.SetInitialFolder(QString::fromStdString(DocumentsFolder()));
    dialog.SetFileMustExist(false);
    dialog.SetSave(true);
    dialog.SetFileName(SupportBundleDefaultName());
    if (dialog.Run() != COpenFileDlg::kConfirmed)
        return;
    const QString path = WithSupportBundleEnding(dialog.FileName());

    SSupportBundleInput input;
    // The fixtures of the tree, as last read; a busy one gives what it published last.
    for (const auto& device : Devices())
        if (FindNode(device.get()))
            input.fixtures.push_back(
                {device->GetFTDISerial(),
                 QJsonDocument(InfoJson(*device)).toJson(QJsonDocument::Indented),
                 {}});
    input.programSettingsFile = options_.programSettingsFile;
    input.userSettingsFile = settingsFile_->Path();
    input.updateLogFolder = settings_.updateLogPath;
    input.systemMessagesFolder = settings_.systemMessagesLogPath;
    input.notes = kWindowNotes;
    std::vector<std::string> bridges;
    for (const SSupportBundleFixture& fixture : input.fixtures)
        bridges.push_back(fixture.serial);
    std::string historyNote;
    input.historyJson =
        HistoryJsonOfBridges(history_ ? history_->Path() : QString(), bridges, historyNote);
    if (!historyNote.empty())
        input.notes.push_back(historyNote);
    mnuSaveSupportBundle_->setEnabled(false);
    bundleSave_->Start(
        std::move(input), SDoctorRoots::System(), path, this,
        [this, path](bool ok, const std::string& error) { SupportBundleSaved(path, ok, error); });
}

void TfrmMain::SupportBundleSaved(const QString& path, bool ok, const std::string& error) {
    mnuSaveSupportBundle_->setEnabled(true);
    if (closed_)
        return;
    if (ok) {
        log_.Add(tr("Support bundle saved to %1.").arg(path));
        return;
    }
    log_.Add(ErrorLine(error));
    CMessageBox::Show(this, error, SQuestion::kWarning);
}
