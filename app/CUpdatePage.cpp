#include "app/CUpdatePage.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CBrowseFolderDlg.h"
#include "app/CMessageBox.h"
#include "app/CProgressGauge.h"
#include "app/CRELog.h"
#include "app/CUpdateListView.h"
#include "app/EditHelpers.h"
#include "app/IPageHost.h"
#include "app/ToolTipText.h"
#include "comm/ErrorSpace.h"
#include "device/CDeviceEx.h"
#include "device/DeviceReports.h"
#include "settings/KnownFolders.h"
#include "settings/ProgramSettings.h"
#include "settings/UserSettings.h"
#include "update/BootloaderLimits.h"
#include "update/CThreadCheckFirmwareVersions.h"
#include "update/ExampleUpdates.h"
#include "update/UpdateList.h"
#include "update/UpdateSelection.h"

namespace {
// A gauge with its label before it, saying what it shows.
CProgressGauge* AddGauge(QWidget* parent, QGridLayout* grid, const char* name, const QString& label,
                         const QString& accessibleName) {
    auto* gauge = new CProgressGauge(parent);
    gauge->setObjectName(name);
    gauge->setAccessibleName(accessibleName);
    auto* caption = new QLabel(label, parent);
    caption->setObjectName(QString(name).replace("cg", "lbl"));
    caption->setBuddy(gauge);
    const int row = grid->rowCount();
    grid->addWidget(caption, row, 0);
    grid->addWidget(gauge, row, 1);
    return gauge;
}
}  // namespace

bool WorkerHoldsUpdateList(const CDeviceEx& device) {
    return device.VersionCheckRunning() || device.UpdateRunning();
}

CUpdatePage::CUpdatePage(IPageHost& window, QWidget* parent)
    : CFixturePage(parent), window_(window) {
    setObjectName("tshUpdate");
    auto* layout = new QVBoxLayout(this);

    auto* folderRow = new QHBoxLayout;
    auto* folderLabel = new QLabel(tr("Update &files folder:"), this);
    folderLabel->setObjectName("lblUpdatePath");
    edtUpdatePath_ = new QLineEdit(this);
    edtUpdatePath_->setObjectName("edtUpdatePath");
    ShowReadOnly(edtUpdatePath_);
    folderLabel->setBuddy(edtUpdatePath_);
    cmdBrowseUpdatePath_ = new QPushButton("...", this);
    cmdBrowseUpdatePath_->setObjectName("cmdBrowseUpdatePath");
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(edtUpdatePath_, 1);
    folderRow->addWidget(cmdBrowseUpdatePath_);
    layout->addLayout(folderRow);

    lvUpdates_ = new CUpdateListView(this);
    layout->addWidget(lvUpdates_, 2);

    cmdCheckUpdate_ = new QPushButton(this);
    cmdCheckUpdate_->setObjectName("cmdCheckUpdate");
    layout->addWidget(cmdCheckUpdate_);

    auto* progressLabel = new QLabel(tr("Update progress:"), this);
    progressLabel->setObjectName("lblUpdateProgress");
    layout->addWidget(progressLabel);
    auto* gauges = new QGridLayout;
    gauges->setColumnStretch(1, 1);
    cgTotalProgress_ =
        AddGauge(this, gauges, "cgTotalProgress", tr("Total:"), tr("Total progress"));
    cgFileProgress_ = AddGauge(this, gauges, "cgFileProgress", tr("File:"), tr("File progress"));
    lblTimeLeft_ = new QLabel(this);
    lblTimeLeft_->setObjectName("lblTimeLeft");
    gauges->addWidget(lblTimeLeft_, gauges->rowCount(), 1, Qt::AlignRight);
    layout->addLayout(gauges);

    // Plain text: the log holds what fixtures report.
    redtLogUpdate_ = new QPlainTextEdit(this);
    redtLogUpdate_->setObjectName("redtLogUpdate");
    redtLogUpdate_->setReadOnly(true);
    redtLogUpdate_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(redtLogUpdate_, 3);

    cmdStartUpdate_ = new QPushButton(tr("&Start Update"), this);
    cmdStartUpdate_->setObjectName("cmdStartUpdate");
    layout->addWidget(cmdStartUpdate_, 0, Qt::AlignRight);

    connect(cmdBrowseUpdatePath_, &QPushButton::clicked, this,
            &CUpdatePage::cmdBrowseUpdatePathClick);
    connect(cmdCheckUpdate_, &QPushButton::clicked, this, &CUpdatePage::cmdCheckUpdateClick);
    connect(cmdStartUpdate_, &QPushButton::clicked, this, &CUpdatePage::cmdStartUpdateClick);
    connect(lvUpdates_, &CUpdateListView::TickRequested, this, &CUpdatePage::TickRequested);
}

void CUpdatePage::Show(CDeviceEx& device, bool otherDevice) {
    // otherDevice comes from the window's tag of the page, which is cleared when a device goes.
    const bool sameDevice = !otherDevice;
    if (!sameDevice)
        edtUpdatePath_->setText(QString::fromStdString(device.UpdateFolder()));
    if (WorkerHoldsUpdateList(device)) {
        // Shows what is there; the thread's end refreshes the list.
        if (!sameDevice || !ListShows(device))
            Fill(device);
    } else {
        UpdateList(device);
        Fill(device);
        RefreshVersions(device, false);
    }
    EvaluateState(device, false);
    ShowProgress(device);
}

void CUpdatePage::FixtureAdded(CDeviceEx& device) {
    if (device.Capabilities().versionCheckOnConnect)
        CheckInstalledVersions(device);
}

bool CUpdatePage::UpdateList(CDeviceEx& device) {
    SUpdateListNotes notes;
    const int listed = UpdateUpdateList(device, window_.ProgramSettingsFile(), &notes);
    if (listed == 0)
        return true;
    const std::string text = UpdateListFailureReport(listed, notes);
    window_.Log().Add(text, logstyle::kBold, logcolour::kRed);
    CMessageBox::Show(window(), text, SQuestion::kError);
    return false;
}

bool CUpdatePage::ListShows(const CDeviceEx& device) const {
    return listDevice_ == &device && listSerial_ == device.GetFTDISerial();
}

SUpdateRow CUpdatePage::Row(const SUpdateListEntry& e, bool installedKnown,
                            const SComponentLimit& limit) const {
    SUpdateRow row;
    row.pgmId = e.pgmId;
    row.component = QString::fromStdString(e.description);
    row.update = QString::fromStdString(VersionText(e, EVersionSide::kUpdate));
    row.file = QString::fromStdString(FileColumnText(e));
    row.note = QString::fromStdString(ComponentLimitText(limit));
    row.ticked = e.selected;
    const std::string why = limit.why.empty() ? std::string() : "\n" + limit.why;
    if (installedKnown) {
        row.current = QString::fromStdString(CurrentVersionText(e));
        row.tip = QString::fromStdString(UpdateItemTip(e, e.selected) + why);
        return row;
    }
    // Only the fields no thread writes.
    SUpdateListEntry fixed;
    fixed.description = e.description;
    fixed.pgmId = e.pgmId;
    fixed.updateVersion = e.updateVersion;
    fixed.updateDate = e.updateDate;
    fixed.updateTime = e.updateTime;
    fixed.optional = e.optional;
    fixed.imageMissing = e.imageMissing;
    row.current = QString::fromStdString(CurrentVersionText(fixed));
    row.tip = QString::fromStdString(UpdateItemTip(fixed, e.selected) + why);
    return row;
}

SComponentLimit CUpdatePage::Limit(const CDeviceEx& device, const SUpdateListEntry& e) const {
    return ComponentLimit(device.UpdateList(), e, InstalledBootloaders(device));
}

void CUpdatePage::Fill(CDeviceEx& device) {
    const bool installedKnown = !WorkerHoldsUpdateList(device);
    std::vector<SUpdateRow> rows;
    // While a worker holds the list the installed versions are its own: no note then.
    for (const SUpdateListEntry& e : device.UpdateList())
        rows.push_back(
            Row(e, installedKnown, installedKnown ? Limit(device, e) : SComponentLimit{}));
    IPageHost::CSuppressScope suppressed(window_);
    lvUpdates_->Fill(rows);
    listDevice_ = &device;
    listSerial_ = device.GetFTDISerial();
}

void CUpdatePage::RefreshVersions(CDeviceEx& device, bool preselect) {
    const bool shown = window_.SelectedDevice() == &device && ListShows(device);
    auto& list = device.UpdateList();
    const SInstalledBootloaders bootloaders = InstalledBootloaders(device);
    if (preselect) {
        PreselectUpdates(list, bootloaders, window_.Settings().preselectOptionalUpdates);
    } else {
        // The user's ticks stay, but none the bootloaders cannot take.
        for (SUpdateListEntry& e : list)
            e.selected = e.selected && AllowedWithTicks(list, e, bootloaders);
    }
    IPageHost::CSuppressScope suppressed(window_);
    for (const SUpdateListEntry& e : list)
        if (shown)
            lvUpdates_->SetRow(Row(e, true, ComponentLimit(list, e, bootloaders)), true);
}

void CUpdatePage::EvaluateState(CDeviceEx& device, bool) {
    const bool busy = device.IsBusy();
    bool updating = false;
    bool cancelAllowed = false;
    if (device.UpdateRunning()) {
        const bool read = device.WithProgress(
            CProgressLock::kGlanceWait, [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
                updating = progress.updating;
                cancelAllowed = progress.cancelAllowed;
            });
        if (!read)
            updating = true;  // cancelling stays off until the record can be read
    }
    const bool rows = ListShows(device) && lvUpdates_->topLevelItemCount() > 0;
    const bool ticked = ListShows(device) && lvUpdates_->AnyTicked();
    cmdStartUpdate_->setText(updating ? tr("&Cancel Update") : tr("&Start Update"));
    cmdStartUpdate_->setEnabled(ticked && (updating ? cancelAllowed : !busy));

    std::string name = device.TypeText();
    if (name.empty())
        name = tr("device").toStdString();
    // The type is the fixture's text: an "&" in it marks no shortcut.
    cmdCheckUpdate_->setText(
        QString::fromStdString(FormatText(qUtf8Printable(QCoreApplication::translate(
                                              "CUpdatePage", "Check %s for possible updates")),
                                          name.c_str()))
            .replace('&', "&&"));
    cmdCheckUpdate_->setToolTip(EscapedToolTip(QString::fromStdString(
        FormatText(qUtf8Printable(QCoreApplication::translate(
                       "CUpdatePage",
                       "Check the available firmware updates for relevance for the connected %s")),
                   name.c_str()))));
    cmdCheckUpdate_->setEnabled(!busy && rows);
    lvUpdates_->setEnabled(!busy);
    cmdBrowseUpdatePath_->setEnabled(!busy);
}

void CUpdatePage::CheckInstalledVersions(CDeviceEx& device) {
    if (WorkerHoldsUpdateList(device))
        return;  // a check or an update runs already
    window_.Log().Add(FormatText(qUtf8Printable(QCoreApplication::translate(
                                     "CUpdatePage", "Check installed firmware versions of %s.")),
                                 device.DeviceName().c_str()));
    UpdateList(device);
    if (!window_.DeviceValid(&device, true))
        return;  // gone while the error box was open
    if (window_.SelectedDevice() == &device)
        Fill(device);
    CThreadCheckFirmwareVersions::StartOn(device);
}

void CUpdatePage::cmdCheckUpdateClick() {
    CDeviceEx* device = window_.SelectedDevice();
    if (window_.SuppressEvents() || !window_.DeviceValid(device, false))
        return;
    CheckInstalledVersions(*device);
    window_.EvaluatePageState();
}

void CUpdatePage::VersionsChecked(CDeviceEx& device, int result) {
    if (!window_.DeviceValid(&device, true))
        return;
    if (result != 0) {
        std::string error;
        GetErrorDescription(result, error);
        const std::string text = FormatText(
            qUtf8Printable(QCoreApplication::translate(
                "CUpdatePage", "Check installed firmware versions of %s failed! Error %d: %s.")),
            device.DeviceName().c_str(), result, error.c_str());
        window_.Log().Add(text, logstyle::kBold, logcolour::kRed);
        NotifyWarning(text, tr("Check firmware versions").toStdString());
    }
    if (window_.SelectedDevice() == &device)
        Fill(device);
    RefreshVersions(device, true);
    if (ticksHeld_ == &device)
        ticksHeld_ = nullptr;
}

void CUpdatePage::NotifyWarning(const std::string& text, const std::string& caption) {
    SQuestion notice;
    notice.text = text;
    notice.caption = caption;
    notice.icon = SQuestion::kWarning;
    SReport report;
    report.box = notice;
    window_.Report(report);
}

void CUpdatePage::cmdBrowseUpdatePathClick() {
    CDeviceEx* device = window_.SelectedDevice();
    if (window_.SuppressEvents() || !window_.DeviceValid(device, false) ||
        WorkerHoldsUpdateList(*device))
        return;
    CBrowseFolderDlg dialog;
    dialog.SetOwner(window());
    dialog.SetTitle(tr("Update files folder:"));
    dialog.SetInitialFolder(QString::fromStdString(device->UpdateFolder()));
    if (dialog.Choose() != CBrowseFolderDlg::kChosen)
        return;
    if (!window_.DeviceValid(device, false) || WorkerHoldsUpdateList(*device))
        return;
    const std::string folder = WithTrailingSlash(dialog.ChosenFolder().toStdString());
    // The shipped examples hold filler bytes: a real fixture is never offered them.
    if (const std::string refusal = ExampleUpdatesRefusal(folder, device->Context().driver.get());
        !refusal.empty()) {
        window_.Log().Add(refusal, logstyle::kBold, logcolour::kRed);
        CMessageBox::Show(window(), refusal, SQuestion::kError);
        return;
    }
    edtUpdatePath_->setText(QString::fromStdString(folder));
    // The global folder, in the settings file too, only when the user wants it to follow; the
    // other fixtures still on the old global folder follow it as well (one set apart keeps its
    // own, and one whose list a worker holds keeps the folder it works from).
    if (window_.Settings().changeGlobalUpdateFilesPath) {
        const std::string oldGlobal = WithTrailingSlash(window_.Settings().updatePath);
        for (CDeviceEx* other : window_.ConnectedDevices())
            if (other != device && other->UpdateFolder() == oldGlobal &&
                !WorkerHoldsUpdateList(*other))
                other->SetUpdateFolder(folder);
        window_.MutableSettings().updatePath = folder;
        window_.SettingsFile().WriteString(userkey::kUpdatePath, folder);
    }
    device->SetUpdateFolder(folder);
    UpdateList(*device);
    if (!window_.DeviceValid(device, true))
        return;
    Fill(*device);
    RefreshVersions(*device, true);
    window_.EvaluatePageState();
}
