#include "CSettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/Beep.h"
#include "app/CBrowseFolderDlg.h"
#include "app/CRELog.h"
#include "app/CSystemMessagesLog.h"
#include "app/EditHelpers.h"
#include "app/IPageHost.h"
#include "bridge/TtyPortList.h"
#include "device/CDeviceEx.h"
#include "device/DeviceReports.h"
#include "settings/KnownFolders.h"
#include "settings/ProgramSettings.h"
#include "settings/UserSettings.h"

using namespace userkey;

namespace {
QGroupBox* AddGroup(QWidget* page, QVBoxLayout* layout, const char* name, const char* title) {
    auto* group = new QGroupBox(QCoreApplication::translate("CSettingsPage", title), page);
    group->setObjectName(name);
    new QVBoxLayout(group);
    layout->addWidget(group);
    return group;
}

QVBoxLayout* Layout(QGroupBox* group) {
    return static_cast<QVBoxLayout*>(group->layout());
}
}  // namespace

CSettingsPage::CSettingsPage(IPageHost& window, QWidget* parent)
    : QWidget(parent), window_(window) {
    setObjectName("tshProgramSettings");
    SUserSettings& s = window_.MutableSettings();
    auto* layout = new QVBoxLayout(this);

    QGroupBox* common = AddGroup(this, layout, "grpSettingsCommon", QT_TR_NOOP("Common"));
    AddBox(common, "chkSettingsJumpToNewDevices",
           QT_TR_NOOP("Jump directly to new connected devices"), &s.jumpToNewDevices,
           kJumpToNewDevices);
    AddBox(common, "chkSettingsExpandNewDeviceNodes",
           QT_TR_NOOP("Expand all nodes of new connected devices"), &s.expandNewDeviceNodes,
           kExpandNewDeviceNodes);

    QGroupBox* updates =
        AddGroup(this, layout, "grpSettingsFirmwareUpdates", QT_TR_NOOP("Firmware Updates"));
    AddFolder(updates, QT_TR_NOOP("Folder for Firmware Update files:"), "edtSettingsUpdatePath",
              "cmdSettingsBrowseUpdatePath", QT_TR_NOOP("Folder for Firmware Update files:"),
              &s.updatePath, kUpdatePath, false);
    AddBox(
        updates, "chkSettingsChangeGlobalUpdateFilesPath",
        QT_TR_NOOP(
            "Changing the Update Files folder in node \"Firmware Update\" will also change global "
            "folder setting."),
        &s.changeGlobalUpdateFilesPath, kChangeGlobalUpdateFilesPath);
    AddBox(
        updates, "chkSettingsPreselectOptionalUpdates",
        QT_TR_NOOP(
            "Always preselect not installed updates of optional components by default on \"Check "
            "for possible updates\""),
        &s.preselectOptionalUpdates, kPreselectOptionalUpdates);
    AddBox(updates, "chkSettingsSaveUpdateLog", QT_TR_NOOP("Save Update logs to folder"),
           &s.saveUpdateLog, kSaveUpdateLog);
    AddFolder(updates, nullptr, "edtSettingsUpdateLogPath", "cmdSettingsBrowseUpdateLogPath",
              QT_TR_NOOP("Folder for Update log files:"), &s.updateLogPath, kUpdateLogPath, true);

    QGroupBox* logs =
        AddGroup(this, layout, "grpSettingsLogFileFolders", QT_TR_NOOP("Log file folders"));
    AddFolder(logs, QT_TR_NOOP("Default folder for Service log and Error log files:"),
              "edtSettingsServiceLogPath", "cmdSettingsBrowseServiceLogPath",
              QT_TR_NOOP("Folder for Service Log and Error Log files:"), &s.saveLogPath,
              kSaveLogPath, true);
    saveSystemMessages_ =
        new QCheckBox(WithMnemonic(tr("Save system messages log to folder")), logs);
    saveSystemMessages_->setObjectName("chkSettingsSaveSystemMessagesLog");
    connect(saveSystemMessages_, &QCheckBox::clicked, this,
            &CSettingsPage::SystemMessagesBoxClicked);
    Layout(logs)->addWidget(saveSystemMessages_);
    AddFolder(logs, nullptr, "edtSettingsSystemMessagesLogPath",
              "cmdSettingsBrowseSystemMessagesLogPath",
              QT_TR_NOOP("Folder for System Messages log files:"), &s.systemMessagesLogPath,
              kSystemMessagesLogPath, true);

    // Kept for the serial numbers page; it has no effect, so it stays hidden.
    auto* changeSerials = new QWidget(logs);
    changeSerials->setObjectName("pnlSettingsChangeSerialsLogPath");
    auto* row = new QHBoxLayout(changeSerials);
    auto* label = new QLabel(tr("Folder for Changed Serials log files:"), changeSerials);
    label->setObjectName("lblSettingsChangeSerialsLogPath");
    auto* edit = new QLineEdit(changeSerials);
    edit->setObjectName("edtSettingsChangeSerialsLogPath");
    ShowReadOnly(edit);
    auto* button = new QPushButton("...", changeSerials);
    button->setObjectName("cmdSettingsBrowseChangeSerialsLogPath");
    row->addWidget(label);
    row->addWidget(edit, 1);
    row->addWidget(button);
    Layout(logs)->addWidget(changeSerials);
    changeSerials->hide();
    AddBridgeGroup(layout);
    layout->addStretch(1);
}

// The bridges the window works on, read at start when the command line names none.
void CSettingsPage::AddBridgeGroup(QVBoxLayout* layout) {
    QGroupBox* bridges = AddGroup(this, layout, "grpSettingsBridges", "USB bridges");
    auto* row = new QHBoxLayout;
    auto* driverLabel = new QLabel(WithMnemonic(tr("Bridge driver:")), bridges);
    driverLabel->setObjectName("lblSettingsBridgeDriver");
    bridgeDriver_ = new QComboBox(bridges);
    bridgeDriver_->setObjectName("cmbSettingsBridgeDriver");
    bridgeDriver_->addItems({"auto", "libftdi", "tty", "sim"});
    bridgeDriver_->setToolTip(
        tr("auto: libftdi where the USB bus can be opened, else tty; libftdi: USB through libusb; "
           "tty: the kernel's ttyUSB ports and the serial ports below; sim: simulated fixtures"));
    connect(bridgeDriver_, &QComboBox::activated, this, &CSettingsPage::BridgeDriverChosen);
    driverLabel->setBuddy(bridgeDriver_);
    row->addWidget(driverLabel);
    row->addWidget(bridgeDriver_);
    row->addStretch(1);
    Layout(bridges)->addLayout(row);

    auto* portsLabel = new QLabel(
        WithMnemonic(
            tr("Serial ports that stand for fixtures (PATH[,SERIAL[,DESCRIPTION]], separated by "
               "\";\"):")),
        bridges);
    portsLabel->setObjectName("lblSettingsTtyPorts");
    Layout(bridges)->addWidget(portsLabel);
    ttyPorts_ = new QLineEdit(bridges);
    ttyPorts_->setObjectName("edtSettingsTtyPorts");
    ttyPorts_->setToolTip(
        tr("For example /dev/ttyS4,QS0004,Quantar QL-Wash; used by the tty driver, and by auto, "
           "which then takes the tty driver"));
    connect(ttyPorts_, &QLineEdit::editingFinished, this, &CSettingsPage::TtyPortsEdited);
    portsLabel->setBuddy(ttyPorts_);
    Layout(bridges)->addWidget(ttyPorts_);

    auto* note = new QLabel(
        tr("Driver and ports take effect at the next start. The command line's --simulate, "
           "--driver and --tty take their place."),
        bridges);
    note->setObjectName("lblSettingsBridgeNote");
    note->setWordWrap(true);
    Layout(bridges)->addWidget(note);
}

void CSettingsPage::BridgeDriverChosen(int index) {
    if (window_.SuppressEvents() || index < 0)
        return;
    const std::string driver = bridgeDriver_->itemText(index).toStdString();
    window_.MutableSettings().bridgeDriver = driver;
    window_.SettingsFile().WriteString(kBridgeDriver, driver);
}

// Only a list whose every entry names a path is written; another one beeps and stays in the
// field to be mended.
void CSettingsPage::TtyPortsEdited() {
    if (window_.SuppressEvents())
        return;
    const std::vector<std::string> ports = SplitTtyPorts(ttyPorts_->text().toStdString());
    for (const std::string& spec : ports) {
        STtyExplicitPort port;
        if (!ParseTtyPortSpec(spec, port)) {
            Beep();
            return;
        }
    }
    const std::string joined = JoinTtyPorts(ports);
    ttyPorts_->setText(QString::fromStdString(joined));
    if (joined == window_.Settings().ttyPorts)
        return;
    window_.MutableSettings().ttyPorts = joined;
    window_.SettingsFile().WriteString(kTtyPorts, joined);
}

QString CSettingsPage::WithMnemonic(const QString& text) {
    const auto free = [&](qsizetype i) {
        return text[i].isLetter() && !mnemonics_.contains(text[i].toLower());
    };
    qsizetype at = -1;
    for (qsizetype i = 0; i < text.size() && at < 0; ++i)
        if ((i == 0 || text[i - 1].isSpace()) && free(i))
            at = i;
    for (qsizetype i = 0; i < text.size() && at < 0; ++i)
        if (free(i))
            at = i;
    if (at < 0)
        return text;
    mnemonics_ += text[at].toLower();
    return QString(text).insert(at, '&');
}

QCheckBox* CSettingsPage::AddBox(QGroupBox* group, const char* name, const char* caption,
                                 bool* setting, const char* key) {
    auto* box = new QCheckBox(WithMnemonic(tr(caption)), group);
    box->setObjectName(name);
    connect(box, &QCheckBox::clicked, this, [this, setting, key](bool checked) {
        if (window_.SuppressEvents())
            return;
        *setting = checked;
        window_.SettingsFile().WriteBool(key, checked);
    });
    Layout(group)->addWidget(box);
    boxes_.emplace_back(box, setting);
    return box;
}

QLineEdit* CSettingsPage::AddFolder(QGroupBox* group, const char* label, const char* editName,
                                    const char* buttonName, const char* title, std::string* setting,
                                    const char* key, bool newFolderButton) {
    QLabel* caption = nullptr;
    if (label) {
        caption = new QLabel(WithMnemonic(tr(label)), group);
        caption->setObjectName(QString(editName).replace("edt", "lbl"));
        Layout(group)->addWidget(caption);
    }
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit(group);
    edit->setObjectName(editName);
    ShowReadOnly(edit);
    auto* button = new QPushButton("...", group);
    button->setObjectName(buttonName);
    button->setFixedWidth(32);
    // The folder is chosen, never typed: the mnemonic goes to the button that chooses it.
    if (caption)
        caption->setBuddy(button);
    connect(button, &QPushButton::clicked, this, [this, title, setting, key, newFolderButton] {
        Browse(title, setting, key, newFolderButton);
    });
    row->addWidget(edit, 1);
    row->addWidget(button);
    Layout(group)->addLayout(row);
    folders_.push_back({edit, setting});
    return edit;
}

void CSettingsPage::Show() {
    IPageHost::CSuppressScope suppressed(window_);
    for (auto& [box, setting] : boxes_)
        box->setChecked(*setting);
    saveSystemMessages_->setChecked(window_.SystemMessagesLog().On());
    bridgeDriver_->setCurrentIndex(std::max(
        0, bridgeDriver_->findText(QString::fromStdString(window_.Settings().bridgeDriver))));
    ttyPorts_->setText(QString::fromStdString(window_.Settings().ttyPorts));
    ShowFolders();
}

void CSettingsPage::ShowFolders() {
    for (const SFolderRow& row : folders_)
        ShowShortenedPath(row.edit, QString::fromStdString(*row.value));
}

void CSettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window restored from the task bar shows its children again: that is no new visit.
    if (!event->spontaneous())
        Show();
}

void CSettingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ShowFolders();
}

void CSettingsPage::SystemMessagesBoxClicked(bool checked) {
    if (window_.SuppressEvents())
        return;
    CSystemMessagesLog& file = window_.SystemMessagesLog();
    if (checked)
        file.StartFromNow();
    else
        file.Stop();
    window_.MutableSettings().saveSystemMessagesLog = file.On();
    saveSystemMessages_->setChecked(file.On());
    window_.SettingsFile().WriteBool(kSaveSystemMessagesLog, file.On());
}

void CSettingsPage::Browse(const char* title, std::string* setting, const char* key,
                           bool newFolderButton) {
    CBrowseFolderDlg dialog;
    dialog.SetOwner(window());
    dialog.SetTitle(tr(title));
    dialog.SetInitialFolder(QDir(QString::fromStdString(*setting)).absolutePath());
    dialog.SetNewFolderButton(newFolderButton);
    if (dialog.Choose() != CBrowseFolderDlg::kChosen)
        return;
    const std::string chosen = dialog.ChosenFolder().toStdString();
    const std::string before = *setting;
    window_.SettingsFile().WriteString(key, chosen);
    *setting = WithTrailingSlash(chosen);
    ShowFolders();
    if (setting == &window_.MutableSettings().systemMessagesLogPath) {
        CSystemMessagesLog& file = window_.SystemMessagesLog();
        // As the file system compares: "Logs" and "logs" are two folders.
        const bool changed = QDir::cleanPath(QString::fromStdString(before)) !=
                             QDir::cleanPath(QString::fromStdString(*setting));
        if (changed && file.On()) {
            window_.Log().Add(
                FormatText(qUtf8Printable(QCoreApplication::translate(
                               "CSettingsPage", "Changed System Messages Log path to %s")),
                           setting->c_str()));
            file.Stop();
            file.SetFolder(*setting);
            file.StartFromNow();
        } else if (!file.On()) {
            file.SetFolder(*setting);
        }
    }
    window_.EvaluatePageState();
}
