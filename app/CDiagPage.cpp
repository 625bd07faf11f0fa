#include "app/CDiagPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/CMessageBox.h"
#include "app/COpenFileDlg.h"
#include "app/CRELog.h"
#include "app/DiagLogFile.h"
#include "app/IPageHost.h"
#include "device/CDeviceEx.h"
#include "device/CoreEvents.h"
#include "device/DeviceReports.h"
#include "settings/KnownFolders.h"
#include "settings/ProgramSettings.h"
#include "settings/UserSettings.h"

namespace {
constexpr const char* kSaveTitle = QT_TRANSLATE_NOOP("CDiagPage", "Save Service/Error log");
constexpr const char* kTestLogName = "TestLog.rtf";

QPushButton* AddButton(QWidget* parent, QBoxLayout* row, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    row->addWidget(button);
    return button;
}

// The fixture's text with the edit's own line ends.
QString ViewText(const std::string& text) {
    QString view = QString::fromStdString(text);
    view.replace("\r\n", "\n");
    view.replace('\r', '\n');
    return view;
}
}  // namespace

CDiagPage::CDiagPage(IPageHost& window, QWidget* parent) : CFixturePage(parent), window_(window) {
    setObjectName("tshDiag");
    auto* outer = new QVBoxLayout(this);
    redtLogDiag_ = new QTextEdit(this);
    redtLogDiag_->setObjectName("redtLogDiag");
    redtLogDiag_->setReadOnly(true);
    redtLogDiag_->setAcceptRichText(false);
    redtLogDiag_->setLineWrapMode(QTextEdit::NoWrap);
    redtLogDiag_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    outer->addWidget(redtLogDiag_, 1);

    auto* row = new QHBoxLayout;
    cmdReadServiceLog_ = AddButton(this, row, "cmdReadServiceLog", tr("Read &Service Log"));
    cmdReadErrorLog_ = AddButton(this, row, "cmdReadErrorLog", tr("Read &Error Log"));
    row->addStretch(1);
    cmdTestSaveLog_ = AddButton(this, row, "cmdTestSaveLog", tr("Save &Test Log"));
    cmdTestSaveLog_->setVisible(false);
    cmdClearDiag_ = AddButton(this, row, "cmdClearDiag", tr("&Clear"));
    cmdSaveDiag_ = AddButton(this, row, "cmdSaveDiag", tr("S&ave"));
    outer->addLayout(row);
    for (QPushButton* button : {cmdReadServiceLog_, cmdReadErrorLog_, cmdClearDiag_, cmdSaveDiag_})
        button->setEnabled(false);

    connect(cmdReadServiceLog_, &QPushButton::clicked, this, &CDiagPage::ReadServiceLogClick);
    connect(cmdReadErrorLog_, &QPushButton::clicked, this, &CDiagPage::ReadErrorLogClick);
    connect(cmdClearDiag_, &QPushButton::clicked, this, &CDiagPage::ClearDiagClick);
    connect(cmdSaveDiag_, &QPushButton::clicked, this, &CDiagPage::SaveDiagClick);
    connect(cmdTestSaveLog_, &QPushButton::clicked, this, &CDiagPage::TestSaveLogClick);
}

void CDiagPage::ShowText(const CDeviceEx& device) {
    // Plain text: what the fixture sends is never read as markup.
    redtLogDiag_->setPlainText(ViewText(device.DiagnosticsText()));
    shown_ = &device;
}

void CDiagPage::Fill(CDeviceEx& device) {
    ShowText(device);
}

void CDiagPage::EvaluateState(CDeviceEx& device, bool ready) {
    const bool hasLines = !redtLogDiag_->document()->isEmpty();
    cmdReadServiceLog_->setEnabled(ready && device.Capabilities().serviceLog);
    cmdReadErrorLog_->setEnabled(ready);
    cmdSaveDiag_->setEnabled(ready && hasLines);
    cmdClearDiag_->setEnabled(ready && hasLines);
}

CDeviceEx* CDiagPage::ActionDevice() const {
    CDeviceEx* device = window_.SelectedDevice();
    return device && window_.DeviceValid(device, false) ? device : nullptr;
}

void CDiagPage::ReadServiceLogClick() {
    ReadLog(true);
}

void CDiagPage::ReadErrorLogClick() {
    ReadLog(false);
}

void CDiagPage::ReadLog(bool service) {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    const std::string name = device->DeviceName();
    if (service) {
        window_.Log().Add(FormatText(
            qUtf8Printable(QCoreApplication::translate("CDiagPage", "Read Service Log of %s.")),
            name.c_str()));
        device->StartJob(EJobKind::kServiceLog, EReplyKind::kServiceLog);
    } else {
        window_.Log().Add(FormatText(
            qUtf8Printable(QCoreApplication::translate("CDiagPage", "Read Error Log of %s.")),
            name.c_str()));
        device->StartJob(EJobKind::kErrorLog, EReplyKind::kErrorLog);
    }
    window_.EvaluatePageState();
}

bool CDiagPage::StartScreenshotWork() {
    if (!cmdReadServiceLog_->isEnabled())
        return false;
    cmdReadServiceLog_->click();
    return true;
}

void CDiagPage::JobDone(const SJobDone& job) {
    if (job.replyKind != EReplyKind::kErrorLog && job.replyKind != EReplyKind::kServiceLog)
        return;
    CDeviceEx& device = *job.device;
    const EReplyKind replyKind = job.replyKind;
    const int result = job.result;
    if (!window_.DeviceValid(&device, false))
        return;
    const ELogType logType =
        replyKind == EReplyKind::kServiceLog ? ELogType::kService : ELogType::kError;
    const SReport report = LogReadReport(device, logType, result);
    // The page may hold this device's text while another node is selected; it must not stay
    // behind then, as the page is not filled again for the same device.
    if (shown_ == &device) {
        ShowText(device);
        window_.ProcessPending();
        redtLogDiag_->moveCursor(QTextCursor::End);
        redtLogDiag_->ensureCursorVisible();
    }
    window_.Report(report);
}

void CDiagPage::ClearDiagClick() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    redtLogDiag_->clear();
    device->ClearDiagnosticsText();
    window_.EvaluatePageState();
}

void CDiagPage::SaveDiagClick() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    COpenFileDlg dialog;
    dialog.SetOwner(window());
    dialog.SetTitle(tr(kSaveTitle));
    dialog.SetFilter(tr("Text Documents (*.txt)|*.txt|Rich Text Format (*.rtf)|*.rtf"));
    dialog.SetFilterIndex(kDiagFileText);
    dialog.SetInitialFolder(QString::fromStdString(window_.Settings().saveLogPath));
    dialog.SetFileMustExist(false);
    dialog.SetSave(true);
    dialog.SetFileName(
        DiagLogDefaultName(QDateTime::currentDateTime(), device->SerialNumber(ESerial::kFixture)));
    if (dialog.Run() != COpenFileDlg::kConfirmed || !window_.DeviceValid(device, false))
        return;
    const QString path = WithDiagLogEnding(dialog.FileName(), dialog.FilterIndex());
    const std::string name = device->DeviceName();
    QString error;
    if (!WriteDiagLogFile(path, *redtLogDiag_->document(), dialog.FilterIndex(), error)) {
        const std::string text =
            FormatText(qUtf8Printable(QCoreApplication::translate(
                           "CDiagPage", "Save Service/Error Log of %s in file %s failed! %s")),
                       name.c_str(), path.toStdString().c_str(), error.toStdString().c_str());
        window_.Log().Add(ErrorLine(text));
        CMessageBox::Show(window(), text, SQuestion::kWarning, tr(kSaveTitle).toStdString());
        return;
    }
    window_.Log().Add(FormatText(qUtf8Printable(QCoreApplication::translate(
                                     "CDiagPage", "Saved Service/Error Log of  %s in file %s")),
                                 name.c_str(), path.toStdString().c_str()));
    // The file keeps the folder as chosen; the window's folders end with "/".
    const std::string folder = QFileInfo(path).absolutePath().toStdString();
    window_.MutableSettings().saveLogPath = WithTrailingSlash(folder);
    window_.SettingsFile().WriteString(userkey::kSaveLogPath, folder);
}

void CDiagPage::TestSaveLogClick() {
    const QString folder = QString::fromStdString(window_.Settings().saveLogPath);
    const QString path = QDir(folder).filePath(kTestLogName);
    if (!QDir().mkpath(folder) || !window_.Log().SaveToFile(path, false))
        window_.Log().Add(
            ErrorLine(FormatText(qUtf8Printable(QCoreApplication::translate(
                                     "CDiagPage", "Could not save the message log in file %s.")),
                                 path.toStdString().c_str())));
}
