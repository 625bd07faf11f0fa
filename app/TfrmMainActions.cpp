// The tree's context menu, the device actions and the ends of device jobs.
#include <QMenu>
#include <QStackedWidget>
#include <QTreeWidget>

#include "app/CDiagPage.h"
#include "app/CMessageBox.h"
#include "app/CSupportBundleSave.h"
#include "app/TfrmMain.h"
#include "comm/CommErrors.h"
#include "device/DeviceReports.h"
#include "support/ProgramIds.h"

void TfrmMain::BuildContextMenu() {
    popupMenuTV_ = new QMenu(tvMain_);
    popupMenuTV_->setObjectName("popupMenuTV");
    auto add = [this](const char* name, const char* caption, void (TfrmMain::*action)()) {
        QAction* item = popupMenuTV_->addAction(caption);
        item->setObjectName(name);
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    mnuRemoveDevice_ = add("mnuRemoveDevice", "Remove", &TfrmMain::RemoveDevice);
    mnuRefreshDevice_ = add("mnuRefreshDevice", "Refresh data", &TfrmMain::RefreshDevice);
    mnuSetFactorySettings_ =
        add("mnuSetFactorySettings", "Set Factory Defaults", &TfrmMain::SetFactorySettings);
    mnuIdentifyDevice_ = add("mnuIdentifyDevice", "Identify", &TfrmMain::IdentifyDevice);
    mnuRestartDevice_ = add("mnuRestartDevice", "Restart", &TfrmMain::RestartDevice);
    mnuReconnect_ = add("mnuReconnect", "Reconnect", &TfrmMain::ReconnectDevice);

    popupMenuProgram_ = new QMenu(tvMain_);
    popupMenuProgram_->setObjectName("popupMenuProgram");
    mnuSaveSupportBundle_ = popupMenuProgram_->addAction("Save support bundle...");
    mnuSaveSupportBundle_->setObjectName("mnuSaveSupportBundle");
    connect(mnuSaveSupportBundle_, &QAction::triggered, this, &TfrmMain::SaveSupportBundle);
}

void TfrmMain::TreeContextMenu(const QPoint& position) {
    QTreeWidgetItem* node = tvMain_->itemAt(position);
    if (!node)
        return;
    tvMain_->setCurrentItem(node);
    if (node == programNode_) {
        mnuSaveSupportBundle_->setEnabled(!bundleSave_->Running());
        popupMenuProgram_->popup(tvMain_->viewport()->mapToGlobal(position));
        return;
    }
    QTreeWidgetItem* top = TopLevelNode(node);
    CDeviceEx* device = NodeDevice(top);
    if (!device || top == programNode_)
        return;
    const bool idle = !device->IsBusy();
    const SDeviceCapabilities& can = device->Capabilities();
    // The name is the fixture's: an "&" in it is a character, not a shortcut mark.
    mnuRemoveDevice_->setText(QString("Remove %1").arg(top->text(0).replace('&', "&&")));
    mnuRemoveDevice_->setEnabled(idle);
    mnuRefreshDevice_->setEnabled(idle);
    mnuSetFactorySettings_->setEnabled(can.factoryReset && idle);
    mnuIdentifyDevice_->setEnabled(
        (can.newIdentify || device->RunningPgmId() == pgm::kMainProgram) && idle);
    mnuRestartDevice_->setEnabled(idle);
    mnuReconnect_->setEnabled(idle);
    popupMenuTV_->popup(tvMain_->viewport()->mapToGlobal(position));
}

void TfrmMain::DismissContextMenu() {
    if (popupMenuTV_->isVisible())
        popupMenuTV_->close();
}

CDeviceEx* TfrmMain::ActionDevice() const {
    return NodeDevice(TopLevelNode(tvMain_->currentItem()));
}

void TfrmMain::Report(const SReport& report) {
    for (const SLogLine& line : report.lines)
        log_.Add(line);
    if (report.box)
        CMessageBox::Show(this, *report.box);
}

void TfrmMain::RemoveDevice() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    SQuestion question;
    question.text = FormatText(
        "Do you really want to remove the %s from the device list?\n\nPlease note:\nTo reconnect "
        "the device to %s again, you have to plug-off the USB cable, wait at least 4 seconds and "
        "plug it in again.",
        device->DeviceName().c_str(), "Quantar Manager");
    question.caption = "Remove device";
    question.buttons = SQuestion::kYesNo;
    question.icon = SQuestion::kQuestion;
    question.defaultButton = 1;
    if (CMessageBox::Show(this, question) != EAnswer::kYes || !DeviceValid(device, true))
        return;
    ClearPageTags(device);
    if (!DeviceValid(device, true))
        return;
    const std::string name = device->DeviceName();
    auto listed = std::find_if(devices_.begin(), devices_.end(),
                               [device](const auto& d) { return d.get() == device; });
    RetireDevice(listed);
    log_.Add(FormatText("Removed %s manually.", name.c_str()));
}

void TfrmMain::RefreshDevice() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    log_.Add(FormatText("Initiate Refresh data of %s manually.", device->DeviceName().c_str()));
    if (DeviceValid(device, true))
        device->StartJob(CDeviceEx::kJobInit, CDeviceEx::kReplyRefresh);
}

void TfrmMain::SetFactorySettings() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    SQuestion question;
    question.text =
        FormatText("Do you really want to reset the %s to the factory default settings?",
                   device->DeviceName().c_str());
    question.caption = "Reset Factory Settings";
    question.buttons = SQuestion::kYesNo;
    question.icon = SQuestion::kQuestion;
    question.defaultButton = 1;
    if (CMessageBox::Show(this, question) != EAnswer::kYes || !DeviceValid(device, false))
        return;
    log_.Add(FormatText("Initiate Reset factory settings of %s manually.",
                        device->DeviceName().c_str()));
    Report(FactoryResetReport(*device, device->SetFactoryDefaults()));
    if (DeviceValid(device, true))
        device->StartJob(CDeviceEx::kJobInit, CDeviceEx::kReplyRefresh);
}

void TfrmMain::IdentifyDevice() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    log_.Add(FormatText("Perform Identify for %s.", device->DeviceName().c_str()));
    if (DeviceValid(device, true))
        device->StartJob(CDeviceEx::kJobIdentify, CDeviceEx::kReplyIdentify);
}

void TfrmMain::RestartDevice() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    log_.Add(FormatText("Initiate Restart of %s manually.", device->DeviceName().c_str()));
    if (DeviceValid(device, true))
        device->StartJob(CDeviceEx::kJobRestart, CDeviceEx::kReplyRestart);
}

void TfrmMain::ReconnectDevice() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    log_.Add(FormatText("Initiate Reconnect of %s manually.", device->DeviceName().c_str()));
    if (!DeviceValid(device, true))
        return;
    std::lock_guard lock(context_.deviceOpenMutex);
    // The monitor forgets the fixture and reports it gone at once, so the device is retired
    // here and the fixture is found anew after the bridge enumerated again.
    const std::string serial = device->GetFTDISerial();
    if (monitor_)
        monitor_->RemoveFixture(serial);
    device->Reconnect();
}

void TfrmMain::ConnectDone(CDeviceEx& device, int result) {
    SReport report = InitFailureReport(device, result);
    // After a failed init of a fixture without a node nothing it reported is worth a line.
    if (result == err::kSuccess || FindNode(&device))
        report.Append(CapabilityReport(device));
    Report(report);
    const bool listed = std::any_of(devices_.begin(), devices_.end(),
                                    [&device](const auto& d) { return d.get() == &device; });
    // A new fixture whose init failed gets its node all the same, without "Connected".
    if (listed && !FindNode(&device))
        AddFixtureNode(device, result);
}

void TfrmMain::RestartOrRefreshDone(CDeviceEx& device, int replyKind, int result) {
    if (!DeviceValid(&device, false))
        return;
    Report(replyKind == CDeviceEx::kReplyRestart ? RestartReport(device, result)
                                                 : RefreshReport(device, result));
    if (result != err::kSuccess || !DeviceValid(&device, true))
        return;
    RefreshFixtureNode(device);
    ClearPageTags(&device);
    ShowPage(pctrlTasks_->currentWidget());
}

void TfrmMain::JobDone(const SJobDone& job) {
    if (closing_ || !job.device)
        return;
    switch (job.replyKind) {
        case CDeviceEx::kReplyConnect:
            ConnectDone(*job.device, job.result);
            break;
        case CDeviceEx::kReplyRestart:
        case CDeviceEx::kReplyRefresh:
            RestartOrRefreshDone(*job.device, job.replyKind, job.result);
            break;
        case CDeviceEx::kReplyErrorLog:
        case CDeviceEx::kReplyServiceLog:
            tshDiag_->LogJobDone(*job.device, job.replyKind, job.result);
            break;
        default:
            break;
    }
    EvaluatePageState();
}
