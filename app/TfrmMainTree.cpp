// The device tree, the pages it selects, the page state and the core's notifications.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include "app/CDMXPage.h"
#include "app/CDevicePage.h"
#include "app/CDiagPage.h"
#include "app/CFanPage.h"
#include "app/CMessageBox.h"
#include "app/CSettingsPage.h"
#include "app/CUpdatePage.h"
#include "app/TfrmMain.h"
#include "app/TreeIcons.h"
#include "device/DeviceReports.h"
#include "support/ProgramIds.h"

namespace {
constexpr int kDeviceRole = Qt::UserRole;
constexpr int kPageRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
}  // namespace

CDeviceEx* TfrmMain::NodeDevice(const QTreeWidgetItem* node) {
    return node ? static_cast<CDeviceEx*>(node->data(0, kDeviceRole).value<void*>()) : nullptr;
}

void TfrmMain::SetImage(QTreeWidgetItem* node, int index) {
    node->setData(0, kImageRole, index);
    node->setIcon(0, treeicon::Icon(index));
}

int TfrmMain::Image(const QTreeWidgetItem* node) {
    return node->data(0, kImageRole).toInt();
}

QTreeWidgetItem* TfrmMain::AddNode(QTreeWidgetItem* parent, int index, const QString& text,
                                   int image, QWidget* page) {
    auto* node = new QTreeWidgetItem({text});
    SetImage(node, image);
    node->setData(0, kPageRole, QVariant::fromValue<void*>(page));
    if (parent)
        parent->insertChild(index, node);
    else
        tvMain_->insertTopLevelItem(index, node);
    return node;
}

void TfrmMain::BuildFixedNodes() {
    programNode_ = AddNode(nullptr, 0, "Quantar Manager", treeicon::kProgram, nullptr);
    AddNode(programNode_, 0, "Program Settings", treeicon::kSettings, tshProgramSettings_);
    AddNode(programNode_, 1, "System messages", treeicon::kLog, tshLog_);
    programNode_->setExpanded(true);
    tvMain_->setCurrentItem(programNode_);
    UpdateHeader();
    ShowPage(tshApp_);
}

QTreeWidgetItem* TfrmMain::FindNode(const CDeviceEx* device) const {
    if (!device)
        return nullptr;
    for (int i = 0; i < tvMain_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tvMain_->topLevelItem(i);
        if (node == programNode_)
            break;
        if (NodeDevice(node) == device)
            return node;
    }
    return nullptr;
}

QTreeWidgetItem* TfrmMain::TopLevelNode(QTreeWidgetItem* node) {
    while (node && node->parent())
        node = node->parent();
    return node;
}

bool TfrmMain::DeviceValid(const CDeviceEx* device, bool quiet) {
    const bool listed = std::any_of(devices_.begin(), devices_.end(),
                                    [device](const auto& d) { return d.get() == device; });
    if (device && listed && FindNode(device))
        return true;
    if (!quiet)
        CMessageBox::Show(this, "The device has been removed. Action discarded.",
                          SQuestion::kInformation);
    return false;
}

void TfrmMain::AddFixtureNode(CDeviceEx& device, int result) {
    const std::string name = device.DeviceName();
    if (result == 0)
        log_.Add(FormatText("Connected: %s.", name.c_str()));
    QTreeWidgetItem* node = AddNode(nullptr, tvMain_->indexOfTopLevelItem(programNode_),
                                    QString::fromStdString(name), treeicon::kIdle, nullptr);
    node->setData(0, kDeviceRole, QVariant::fromValue<void*>(&device));
    AddNode(node, 0, "DMX Settings", treeicon::kDMX, tshDMX_);
    AddNode(node, 1, "FAN Modes", treeicon::kFan, tshFan_);
    AddNode(node, 2, "Diagnosis", treeicon::kLog, tshDiag_);
    AddNode(node, 3, "Firmware Update", treeicon::kUpdate, tshUpdate_);
    if (settings_.expandNewDeviceNodes)
        node->setExpanded(true);
    if (settings_.jumpToNewDevices)
        tvMain_->setCurrentItem(node);
    if (device.Capabilities().versionCheckOnConnect)
        tshUpdate_->CheckInstalledVersions(device);
    DismissContextMenu();
}

void TfrmMain::RefreshFixtureNode(CDeviceEx& device) {
    if (QTreeWidgetItem* node = FindNode(&device))
        node->setText(0, QString::fromStdString(device.DeviceName()));
    UpdateHeader();
}

void TfrmMain::UpdateHeader() {
    QStringList texts;
    for (QTreeWidgetItem* node = tvMain_->currentItem(); node; node = node->parent())
        texts.prepend(node->text(0));
    lblHeader_->setText(texts.join(" - "));
}

void TfrmMain::ClearPageTags(const CDeviceEx* device) {
    for (auto& [page, tag] : pageTags_)
        if (tag == device)
            tag = nullptr;
}

void TfrmMain::PageShow(QWidget* page) {
    if (!selectedDevice_)
        return;
    CDeviceEx& device = *selectedDevice_;
    // The update page renews its list on every show; the others only for another device.
    if (page == tshUpdate_)
        tshUpdate_->Show(device);
    if (pageTags_[page] == &device)
        return;
    if (page == tshDevice_)
        tshDevice_->Fill(device);
    else if (page == tshDMX_)
        tshDMX_->Fill(device);
    else if (page == tshFan_)
        tshFan_->Fill(device);
    else if (page == tshDiag_)
        tshDiag_->Fill(device);
    pageTags_[page] = &device;
}

bool TfrmMain::PageShows(const QWidget* page, const CDeviceEx* device) const {
    if (pctrlTasks_->currentWidget() != page)
        return false;
    const auto tag = pageTags_.find(const_cast<QWidget*>(page));
    return tag != pageTags_.end() && tag->second == device;
}

void TfrmMain::ProcessPending() {
    queue_.ProcessPending();
    QCoreApplication::processEvents();
}

void TfrmMain::ShowPage(QWidget* page) {
    {
        CSuppressScope suppressed(*this);
        pctrlTasks_->setCurrentWidget(page);
        if (page == tshProgramSettings_)
            tshProgramSettings_->Show();
        else
            PageShow(page);
    }
    EvaluatePageState();
}

bool TfrmMain::TreeChanging() {
    if (!selectedDevice_ || !DeviceValid(selectedDevice_, true))
        return true;
    CDeviceEx* device = selectedDevice_;
    QWidget* active = pctrlTasks_->currentWidget();
    const bool dmx = active == tshDMX_ && device->DMXChanged();
    const bool fan = active == tshFan_ && device->FanChanged();
    if (!dmx && !fan)
        return true;
    SQuestion question;
    const std::string name = device->DeviceName();
    question.text =
        dmx ? FormatText(
                  "Do you want to apply the changed DMX Settings to %s before leaving the "
                  "dialog?\n\nYes:\tApply changes.\nNo:\tDo not apply changes, but leave "
                  "dialog.\nCancel:\tStay in DMX Settings dialog.",
                  name.c_str())
            : FormatText(
                  "Do you want to apply the changed FAN Mode settings to %s before "
                  "leaving the dialog?\n\nYes:\tApply changes.\nNo:\tDo not apply "
                  "changes, but leave dialog.\nCancel:\tStay in FAN Modes dialog.",
                  name.c_str());
    question.buttons = SQuestion::kYesNoCancel;
    question.icon = SQuestion::kQuestion;
    question.defaultButton = 1;
    const EAnswer answer = CMessageBox::Show(this, question);
    if (!DeviceValid(device, false))
        return true;
    if (answer == EAnswer::kCancel)
        return false;
    if (answer == EAnswer::kYes) {
        if (dmx)
            tshDMX_->Write(*device);
        else
            tshFan_->Write(*device);
    }
    return true;
}

void TfrmMain::TreeSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (revertingSelection_ || !current)
        return;
    if (previous && !TreeChanging()) {
        revertingSelection_ = true;
        tvMain_->setCurrentItem(previous);
        revertingSelection_ = false;
        return;
    }
    UpdateHeader();
    selectedTopNode_ = TopLevelNode(current);
    selectedDevice_ = NodeDevice(selectedTopNode_);
    QWidget* page = static_cast<QWidget*>(current->data(0, kPageRole).value<void*>());
    if (!current->parent())
        page = selectedDevice_ ? static_cast<QWidget*>(tshDevice_) : tshApp_;
    if (page)
        ShowPage(page);
}

void TfrmMain::SetBusyCursor(bool busy) {
    if (busy == busyCursor_)
        return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmMain::EvaluatePageState() {
    CDeviceEx* device = selectedDevice_;
    if (!device || !DeviceValid(device, true)) {
        SetBusyCursor(false);
        return;
    }
    const bool busy = device->IsBusy();
    const bool ready = !busy && device->RunningPgmId() == pgm::kMainProgram;
    SetBusyCursor(busy);
    if (PageShows(tshDevice_, device))
        tshDevice_->SetFanSerialVisible(device->Capabilities().fanSerial);
    else if (PageShows(tshDMX_, device))
        tshDMX_->EvaluateState(*device, ready);
    else if (PageShows(tshFan_, device))
        tshFan_->EvaluateState(*device, ready);
    else if (PageShows(tshDiag_, device))
        tshDiag_->EvaluateState(*device, ready);
    else if (PageShows(tshUpdate_, device))
        tshUpdate_->EvaluateState(*device);
}

void TfrmMain::CleanUpTimer() {
    for (auto it = removed_.begin(); it != removed_.end();) {
        CDeviceEx& device = **it;
        if (device.IsBusy()) {
            log_.Add(FormatText("%s still busy. Wait for remove...", device.DeviceName().c_str()));
            ++it;
            continue;
        }
        log_.Add(FormatText("Definitely removed: %s.", device.DeviceName().c_str()));
        std::unique_ptr<CDeviceEx> gone = std::move(*it);
        it = removed_.erase(it);
        if (lastStatusDevice_ == gone.get())
            lastStatusDevice_ = nullptr;
    }
}

void TfrmMain::IconTimer() {
    for (int i = 0; i < tvMain_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tvMain_->topLevelItem(i);
        const CDeviceEx* device = NodeDevice(node);
        if (!device)
            continue;
        int image = Image(node);
        if (device->IsBusy())
            image = image == treeicon::kIdle || image == treeicon::kBusyLast ? treeicon::kBusyFirst
                                                                             : image + 1;
        else
            image = treeicon::kIdle;
        if (image != Image(node))
            SetImage(node, image);
    }
}

void TfrmMain::StatusBarTimer() {
    std::vector<CDeviceEx*> fixtures;
    for (int i = 0; i < tvMain_->topLevelItemCount(); ++i)
        if (CDeviceEx* device = NodeDevice(tvMain_->topLevelItem(i)))
            fixtures.push_back(device);
    if (fixtures.empty()) {
        statusPanel1_->setText("Wait for connections...");
        lastStatusDevice_ = nullptr;
        return;
    }
    // Start after the device shown last and go round once: busy devices take turns.
    std::size_t start = 0;
    for (std::size_t i = 0; i < fixtures.size(); ++i)
        if (fixtures[i] == lastStatusDevice_)
            start = i + 1;
    for (std::size_t n = 0; n < fixtures.size(); ++n) {
        CDeviceEx* device = fixtures[(start + n) % fixtures.size()];
        if (device->IsBusy()) {
            statusPanel1_->setText(QString::fromStdString(
                FormatText("%s: %s", device->DeviceName().c_str(), device->StatusText().c_str())));
            lastStatusDevice_ = device;
            return;
        }
        if (device == lastStatusDevice_)
            break;
    }
    statusPanel1_->clear();
}

void TfrmMain::DeviceConnected(const SKnownFixture& entry) {
    if (closing_)
        return;
    auto device = std::make_unique<CDeviceEx>(entry, context_);
    device->SetTimings(options_.deviceTimings);
    device->SetUpdateFolder(settings_.updatePath);
    CDeviceEx* started = device.get();
    devices_.push_back(std::move(device));
    started->StartJob(CDeviceEx::kJobInit, CDeviceEx::kReplyConnect);
}

std::unique_ptr<CDeviceEx> TfrmMain::TakeDevice(
    std::vector<std::unique_ptr<CDeviceEx>>::iterator device) {
    ClearPageTags(device->get());
    if (lastStatusDevice_ == device->get())
        lastStatusDevice_ = nullptr;
    std::unique_ptr<CDeviceEx> taken = std::move(*device);
    devices_.erase(device);
    if (QTreeWidgetItem* node = FindNode(taken.get()))
        delete node;
    if (selectedDevice_ == taken.get()) {
        QTreeWidgetItem* current = tvMain_->currentItem();
        selectedTopNode_ = TopLevelNode(current);
        selectedDevice_ = NodeDevice(selectedTopNode_);
    }
    return taken;
}

void TfrmMain::RetireDevice(std::vector<std::unique_ptr<CDeviceEx>>::iterator device) {
    removed_.push_back(TakeDevice(device));
}

void TfrmMain::WaitForDeviceThreads(CDeviceEx& device) {
    device.CancelThreads();
    ++threadWaits_;
    // The window's own events run too, not only the core's queue: a fixture unplugged in
    // the middle of a job must not freeze the window. Events run at least once, so what
    // was posted before the wait is not held back by it.
    do {
        QEventLoop loop;
        QTimer::singleShot(kThreadWaitStepMs, &loop, &QEventLoop::quit);
        loop.exec();
    } while (!device.ThreadsEnded());
    --threadWaits_;
    device.WaitForThreads();  // only joins now
}

void TfrmMain::DeviceDisconnected(const SKnownFixture& entry) {
    if (closing_)
        return;
    for (int i = 0; i < tvMain_->topLevelItemCount(); ++i) {
        CDeviceEx* device = NodeDevice(tvMain_->topLevelItem(i));
        if (!device || !device->IsFTDISerial(entry.serial))
            continue;
        log_.Add(FormatText("Disconnected: %s.", device->DeviceName().c_str()));
        auto listed = std::find_if(devices_.begin(), devices_.end(),
                                   [device](const auto& d) { return d.get() == device; });
        if (listed == devices_.end())
            break;
        // Out of the tree and the lists while its threads end, so nothing the events run
        // meanwhile (actions, the clean-up timer) can reach it.
        std::unique_ptr<CDeviceEx> gone = TakeDevice(listed);
        WaitForDeviceThreads(*gone);
        removed_.push_back(std::move(gone));
        queue_.ProcessPending();
        break;
    }
    DismissContextMenu();
}

void TfrmMain::RefreshView(CDeviceEx&, int) {
    if (closing_)
        return;
    EvaluatePageState();
}

void TfrmMain::VersionsChecked(CDeviceEx& device, int result) {
    if (closing_)
        return;
    tshUpdate_->VersionsChecked(device, result);
    EvaluatePageState();
}

void TfrmMain::UpdateProgress(CDeviceEx& device) {
    if (closing_)
        return;
    tshUpdate_->UpdateProgress(device);
    EvaluatePageState();
}

void TfrmMain::UpdateFinished(CDeviceEx& device, int result) {
    if (closing_)
        return;
    tshUpdate_->UpdateFinished(device, result);
    EvaluatePageState();
}

void TfrmMain::Log(const SLogLine& line) {
    log_.Add(line);
}

EAnswer TfrmMain::Ask(const SQuestion& question) {
    return CMessageBox::Show(this, question);
}

bool TfrmMain::RenderScreenshots(const QString& folder, QString& error) {
    if (!QDir().mkpath(folder)) {
        error = "Cannot create " + folder;
        return false;
    }
    int number = 0;
    std::vector<QTreeWidgetItem*> nodes;
    for (int i = 0; i < tvMain_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tvMain_->topLevelItem(i);
        top->setExpanded(true);
        nodes.push_back(top);
        for (int c = 0; c < top->childCount(); ++c)
            nodes.push_back(top->child(c));
    }
    for (QTreeWidgetItem* node : nodes) {
        tvMain_->setCurrentItem(node);
        QCoreApplication::processEvents();
        // The diagnosis page shows a service log read for the picture.
        auto* readLog = tshDiag_->findChild<QPushButton*>("cmdReadServiceLog");
        if (pctrlTasks_->currentWidget() == tshDiag_ && readLog->isEnabled()) {
            readLog->click();
            queue_.WaitUntil([this] { return !selectedDevice_ || !selectedDevice_->IsBusy(); },
                             std::chrono::milliseconds(10000));
            QCoreApplication::processEvents();
        }
        QString name = lblHeader_->text();
        name.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        const QString file =
            QDir(folder).filePath(QString("%1-%2.png").arg(++number, 2, 10, QChar('0')).arg(name));
        if (!grab().save(file, "PNG")) {
            error = "Cannot write " + file;
            return false;
        }
    }
    return true;
}
