// The tree's context menu, the window's keys, the device actions and the ends of device jobs.
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include "app/CBoxQueue.h"
#include "app/CFixturePage.h"
#include "app/CMessageBox.h"
#include "app/CSupportBundleSave.h"
#include "app/TfrmMain.h"
#include "comm/CommErrors.h"
#include "device/DeviceReports.h"
#include "wire/ProgramIds.h"

// Turns clicks, keys and menu items into actions on one fixture, and takes in the results when the
// jobs they start have ended. Opening the fixture menu stores its fixture in menuDevice_, and
// ActionDevice prefers that over the tree's current row. The actions that ask a question test
// DeviceValid again after the answer, because the fixture can go while the box is open. Most
// actions end in StartJob and return; the result comes later to JobDone, which picks the handler
// by the reply kind and not by the job kind.
void TfrmMain::BuildContextMenu() {
    popupMenuTV_ = new QMenu(tvMain_);
    popupMenuTV_->setObjectName("popupMenuTV");
    auto add = [this](const char* name, const QString& caption, void (TfrmMain::*action)()) {
        QAction* item = popupMenuTV_->addAction(caption);
        item->setObjectName(name);
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    mnuRemoveDevice_ = add("mnuRemoveDevice", tr("Remove"), &TfrmMain::RemoveDevice);
    mnuRefreshDevice_ = add("mnuRefreshDevice", tr("Refresh data"), &TfrmMain::RefreshDevice);
    // The key is shown beside the item; the window's own shortcut takes it.
    mnuRefreshDevice_->setShortcut(QKeySequence::Refresh);
    // With the window context, this item and the QShortcut of BuildShortcuts would both claim the
    // key. Qt then reports an ambiguous shortcut and activates neither.
    mnuRefreshDevice_->setShortcutContext(Qt::WidgetShortcut);
    mnuSetFactorySettings_ =
        add("mnuSetFactorySettings", tr("Set Factory Defaults"), &TfrmMain::SetFactorySettings);
    mnuIdentifyDevice_ = add("mnuIdentifyDevice", tr("Identify"), &TfrmMain::IdentifyDevice);
    mnuRestartDevice_ = add("mnuRestartDevice", tr("Restart"), &TfrmMain::RestartDevice);
    mnuReconnect_ = add("mnuReconnect", tr("Reconnect"), &TfrmMain::ReconnectDevice);

    // The program node has a menu of its own because the fixture actions have no device to work on
    // there; OpenContextMenu chooses between the two.
    popupMenuProgram_ = new QMenu(tvMain_);
    popupMenuProgram_->setObjectName("popupMenuProgram");
    mnuSaveSupportBundle_ = popupMenuProgram_->addAction(tr("Save support bundle..."));
    mnuSaveSupportBundle_->setObjectName("mnuSaveSupportBundle");
    connect(mnuSaveSupportBundle_, &QAction::triggered, this, &TfrmMain::SaveSupportBundle);
}

void TfrmMain::BuildShortcuts() {
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    refresh->setObjectName("shortcutRefresh");
    // The key goes to RefreshSelectedDevice and not straight to RefreshDevice, which would take
    // the fixture of the last opened menu if there was one.
    connect(refresh, &QShortcut::activated, this, &TfrmMain::RefreshSelectedDevice);
    auto* quit = new QShortcut(QKeySequence::Quit, this);
    quit->setObjectName("shortcutQuit");
    connect(quit, &QShortcut::activated, this, &QWidget::close);
}

// Mouse presses reach the tree's viewport, while keys and resizes reach the tree itself, so the
// two watched objects are told apart first. Returning true keeps the event from the tree; the
// resize branch falls through, so the tree still gets its resize.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tvMain_->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        return TreeMousePress(static_cast<QMouseEvent*>(event));
    if (watched != tvMain_)
        return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::Resize && treeFitPending_ &&
        tvMain_->width() >= tvMain_->minimumWidth()) {
        // Cleared before the sizes are set: setSizes can resize the tree and bring this filter in
        // again, and the fit has to run once only.
        treeFitPending_ = false;
        tvMain_->setMinimumWidth(kTreeMinimumWidth);
        // The sum of both panes is kept. With sizes 300 and 700 and a wanted width of 250, the
        // panes become 250 and 750.
        const QList<int> sizes = splitterMain_->sizes();
        if (sizes.size() == 2 && sizes[0] != treeWidthWanted_)
            splitterMain_->setSizes({treeWidthWanted_, sizes[0] + sizes[1] - treeWidthWanted_});
        // The window may have grown for it.
        QTimer::singleShot(0, this, &TfrmMain::KeepFrameOnScreen);
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift has to be the only modifier with F10; any other combination goes on to the tree as
        // a normal key.
        if (key->key() == Qt::Key_Menu ||
            (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            TreeKeyboardContextMenu();
            return true;
        }
    }
    // The window system's own menu event for the Menu key names the mouse's place.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        TreeKeyboardContextMenu();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// One press of the Menu key can arrive both as a key press and as a context menu event. The test
// for a visible menu makes the second call do nothing.
void TfrmMain::TreeKeyboardContextMenu() {
    QTreeWidgetItem* node = tvMain_->currentItem();
    if (!node || popupMenuTV_->isVisible() || popupMenuProgram_->isVisible())
        return;
    // Scrolled first, since visualItemRect tells where the row is now: a row out of view would
    // give a position outside the viewport.
    tvMain_->scrollToItem(node);
    const QRect row = tvMain_->visualItemRect(node);
    // The point lies inside the row, so that OpenContextMenu finds the row again with indexAt. A
    // row at left 20, top 40 and height 18 gives x 38 and y 57, its last pixel line.
    OpenContextMenu(node, QPoint(row.left() + row.height(), row.bottom()));
}

// A click below the last row hits no item and opens no menu.
void TfrmMain::TreeContextMenu(const QPoint& position) {
    QTreeWidgetItem* node = tvMain_->itemAt(position);
    if (!node)
        return;
    OpenContextMenu(node, position);
}

void TfrmMain::OpenContextMenu(QTreeWidgetItem* node, const QPoint& position) {
    // The box of the leave question runs the window's events: keep to the index.
    // The row's name cell, wherever in the row the click was: the current index is that cell.
    const QPersistentModelIndex wanted(tvMain_->indexAt(position).siblingAtColumn(0));
    // Making the node current can run the leave question, and the tree may change meanwhile. The
    // persistent index follows its row or turns invalid, whereas the node pointer could be left
    // dangling.
    if (node != tvMain_->currentItem()) {
        tvMain_->setCurrentItem(node);
        // Cancel in the leave question keeps the page shown, and opens no menu.
        if (!wanted.isValid() || tvMain_->currentIndex() != wanted)
            return;
        // Taken anew from the tree, because the pointer passed in may no longer hold after the
        // events that ran.
        node = tvMain_->currentItem();
    }
    if (node == programNode_) {
        mnuSaveSupportBundle_->setEnabled(!bundleSave_->Running());
        popupMenuProgram_->popup(tvMain_->viewport()->mapToGlobal(position));
        return;
    }
    // A page row below a fixture opens the menu of that fixture. Rows below the program node get
    // none.
    QTreeWidgetItem* top = TopLevelNode(node);
    CDeviceEx* device = NodeDevice(top);
    if (!device || top == programNode_)
        return;
    EnableFixtureActions(device, top);
    // popup returns at once and the chosen action runs later, so the fixture is kept here for
    // ActionDevice.
    menuDevice_ = device;
    popupMenuTV_->popup(tvMain_->viewport()->mapToGlobal(position));
}

// Closes the fixture menu only; the program node's menu acts on no fixture and may stay open.
void TfrmMain::DismissContextMenu() {
    if (popupMenuTV_->isVisible())
        popupMenuTV_->close();
}

// The menu's fixture wins over the current row, and it stays set after the menu has closed. A
// caller that means the current row has to clear menuDevice_ first, as RefreshSelectedDevice does.
CDeviceEx* TfrmMain::ActionDevice() const {
    return menuDevice_ ? menuDevice_ : NodeDevice(TopLevelNode(tvMain_->currentItem()));
}

void TfrmMain::RefreshSelectedDevice() {
    CDeviceEx* device = NodeDevice(TopLevelNode(tvMain_->currentItem()));
    // As the menu's item: not while the fixture is busy.
    if (!device || !DeviceValid(device, true) || device->IsBusy())
        return;
    // Without this, a menu opened earlier on fixture A would make the key refresh A while B is the
    // current one.
    menuDevice_ = nullptr;
    RefreshDevice();
}

void TfrmMain::Report(const SReport& report) {
    for (const SLogLine& line : report.lines)
        log_.Add(line);
    // A worker's report reaches here inside its own wait: its box must not hold it.
    if (report.box)
        boxes_->Show(*report.box);
}

namespace {
QString Name(const CDeviceEx& device) {
    return QString::fromStdString(device.DeviceName());
}

// A Yes/No question with No as the default, as every question before a device action; the
// buttons say the action and "Cancel".
SQuestion ActionQuestion(const QString& text, const QString& caption, const QString& action) {
    SQuestion question;
    question.text = text.toStdString();
    question.caption = caption.toStdString();
    question.buttons = SQuestion::kYesNo;
    question.icon = SQuestion::kQuestion;
    question.defaultButton = 1;
    // The texts stand in the order of Yes and No, so callers still compare the answer with
    // EAnswer::kYes, whatever the button says.
    question.buttonTexts = {action.toStdString(), TfrmMain::tr("Cancel").toStdString()};
    return question;
}

// What a factory reset loses, with the values the fixture last told, so that they can be
// set again.
QString FactoryResetLoss(const CDeviceEx& device) {
    const CDevice::SData data = device.Data();
    const SSettingValues read = device.LastReadSettings();
    // An index outside the list gives an empty string, and the callers then leave that line out. A
    // value that was never read or that the fixture's list doesn't know is thus not shown.
    auto named = [](const auto& names, int index) {
        return index >= 0 && index < static_cast<int>(names.size())
                   ? QString::fromStdString(names[static_cast<std::size_t>(index)])
                   : QString();
    };
    std::vector<std::string> dmxModes;
    for (const CDevice::SDMXMode& mode : data.dmxModes)
        dmxModes.push_back(mode.name);
    QStringList kept;
    if (data.capabilities.dmxCommands && read.dmxAddress > 0) {
        kept << TfrmMain::tr("DMX address: %1").arg(read.dmxAddress);
        // The DMX mode counts from 1 and the list from 0: mode 1 takes the first name, and mode 0
        // becomes -1 and gives no line. The signal loss mode below is handled alike.
        if (const QString mode = named(dmxModes, read.dmxMode - 1); !mode.isEmpty())
            kept << TfrmMain::tr("DMX mode: %1").arg(mode);
    }
    if (data.capabilities.signalLossModes)
        if (const QString mode = named(data.signalLossModes, read.signalLossMode - 1);
            !mode.isEmpty())
            kept << TfrmMain::tr("DMX signal loss mode: %1").arg(mode);
    // The fan mode is used as the index as it stands, so 0 is the first name.
    if (data.capabilities.fanModes)
        if (const QString mode = named(data.fanModes, read.fanMode); !mode.isEmpty())
            kept << TfrmMain::tr("FAN Mode: %1").arg(mode);
    QString text = TfrmMain::tr(
        "\n\nEvery setting stored in the fixture goes back to its factory "
        "value; what it holds now is lost.");
    if (!kept.isEmpty())
        text += TfrmMain::tr("\nIts settings now:\n%1").arg(kept.join('\n'));
    return text;
}
}  // namespace

void TfrmMain::RemoveDevice() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    const SQuestion question = ActionQuestion(
        tr("Do you really want to remove the %1 from the device list?\n\nPlease note:\nTo "
           "reconnect the device to %2 again, you have to plug-off the USB cable, wait at least "
           "4 seconds and plug it in again.")
            .arg(Name(*device), tr("Quantar Manager")),
        tr("Remove device"), tr("Remove"));
    if (CMessageBox::Show(this, question) != EAnswer::kYes || !DeviceValid(device, true))
        return;
    // Put together before the tags are cleared and the fixture is retired, while its name and the
    // note on unwritten changes can still be had.
    const QString line = tr("Removed %1 manually.").arg(Name(*device)) + UnwrittenNote(*device);
    ClearPageTags(device);
    if (!DeviceValid(device, true))
        return;
    fleet_.Retire(*device);
    log_.Add(line);
}

// Asks no question of its own; only unwritten changes on the page of the selected fixture can stop
// it.
void TfrmMain::RefreshDevice() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    // The read replaces what the page holds unwritten.
    if (device == selectedDevice_ &&
        (!ResolveUnappliedChanges(CFixturePage::ELeave::kReadAnew) || !DeviceValid(device, true)))
        return;
    log_.Add(tr("Initiate Refresh data of %1 manually.").arg(Name(*device)));
    // An init job with the refresh reply kind: its end goes to RestartOrRefreshDone and not to
    // ConnectDone.
    if (DeviceValid(device, true))
        device->StartJob(EJobKind::kInit, EReplyKind::kRefresh);
}

// The note has to be taken before the discard, after which there would be nothing left to name. An
// empty note means nothing is unwritten, and the page is left alone.
QString TfrmMain::DropUnappliedChanges(CDeviceEx& device) {
    const QString note = UnwrittenNote(device);
    if (!note.isEmpty())
        ShownFixturePage()->DiscardChanges(device);
    return note;
}

void TfrmMain::SetFactorySettings() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    const SQuestion question =
        ActionQuestion(tr("Do you really want to reset the %1 to the factory default settings?")
                               .arg(Name(*device)) +
                           FactoryResetLoss(*device),
                       tr("Reset Factory Settings"), tr("Reset"));
    if (CMessageBox::Show(this, question) != EAnswer::kYes || !DeviceValid(device, false))
        return;
    log_.Add(tr("Initiate Reset factory settings of %1 manually.").arg(Name(*device)) +
             DropUnappliedChanges(*device));
    // The reset runs here and not as a job, so its result is reported at once. The read that
    // follows starts whether or not the reset succeeded, so that the window shows what the fixture
    // holds now.
    Report(FactoryResetReport(*device, device->SetFactoryDefaults()));
    if (DeviceValid(device, true))
        device->StartJob(EJobKind::kInit, EReplyKind::kRefresh);
}

// Starts without a question. JobDone has no case for this reply kind, so its end is passed to the
// fixture pages.
void TfrmMain::IdentifyDevice() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    log_.Add(tr("Perform Identify for %1.").arg(Name(*device)));
    if (DeviceValid(device, true))
        device->StartJob(EJobKind::kIdentify, EReplyKind::kIdentify);
}

void TfrmMain::RestartDevice() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    // A restart ends what the fixture shows and runs: asked first, as the other actions are.
    const SQuestion question =
        ActionQuestion(tr("Do you really want to restart the %1?").arg(Name(*device)),
                       tr("Restart device"), tr("Restart"));
    if (CMessageBox::Show(this, question) != EAnswer::kYes || !DeviceValid(device, false))
        return;
    log_.Add(tr("Initiate Restart of %1 manually.").arg(Name(*device)) +
             DropUnappliedChanges(*device));
    if (DeviceValid(device, true))
        device->StartJob(EJobKind::kRestart, EReplyKind::kRestart);
}

void TfrmMain::ReconnectDevice() {
    CDeviceEx* device = ActionDevice();
    if (!device)
        return;
    const SQuestion question = ActionQuestion(
        tr("Do you really want to reconnect the %1?\n\nIts node leaves the tree until the "
           "fixture is found anew.")
            .arg(Name(*device)),
        tr("Reconnect device"), tr("Reconnect"));
    if (CMessageBox::Show(this, question) != EAnswer::kYes || !DeviceValid(device, false))
        return;
    log_.Add(tr("Initiate Reconnect of %1 manually.").arg(Name(*device)));
    if (!DeviceValid(device, true))
        return;
    // Held until the return, so that no other holder of this mutex can come between the monitor's
    // forgetting the fixture and the reconnect.
    std::lock_guard lock(fleet_.Context().deviceOpenMutex);
    // The monitor forgets the fixture and reports it gone at once, so the device is retired
    // here and the fixture is found anew after the bridge enumerated again.
    const std::string serial = device->GetFTDISerial();
    if (CThreadDeviceMonitor* monitor = fleet_.Monitor())
        monitor->RemoveFixture(serial);
    device->Reconnect();
}

void TfrmMain::ConnectDone(CDeviceEx& device, int result) {
    SReport report = InitFailureReport(device, result);
    // After a failed init of a fixture without a node nothing it reported is worth a line.
    if (result == err::kSuccess || FindNode(&device))
        report.Append(CapabilityReport(device));
    Report(report);
    // A fixture that has left the fleet gets no node, and one that already has a node gets no
    // second one.
    const bool listed = fleet_.Contains(&device);
    // A new fixture whose init failed gets its node all the same, without "Connected".
    if (listed && !FindNode(&device))
        AddFixtureNode(device, result);
}

void TfrmMain::RestartOrRefreshDone(CDeviceEx& device, EReplyKind replyKind, int result) {
    if (!DeviceValid(&device, false))
        return;
    Report(replyKind == EReplyKind::kRestart ? RestartReport(device, result)
                                             : RefreshReport(device, result));
    // After a failure the report is all that happens; the node and the page stay as they were.
    if (result != err::kSuccess || !DeviceValid(&device, true))
        return;
    RefreshFixtureNode(device);
    // Tags are cleared before the current page is shown again, so that ShowPage doesn't meet the
    // tags from before the read.
    ClearPageTags(&device);
    ShowPage(pctrlTasks_->currentWidget());
}

void TfrmMain::JobDone(const SJobDone& job) {
    if (closing_ || !job.device)
        return;
    // These three kinds have read the fixture anew, so fixtureNodes_ is told, on failure too,
    // before the handlers below touch the tree.
    if (job.replyKind == EReplyKind::kConnect || job.replyKind == EReplyKind::kRefresh ||
        job.replyKind == EReplyKind::kRestart)
        fixtureNodes_->ReadEnded(*job.device, job.result);
    switch (job.replyKind) {
        case EReplyKind::kConnect:
            ConnectDone(*job.device, job.result);
            break;
        case EReplyKind::kRestart:
        case EReplyKind::kRefresh:
            RestartOrRefreshDone(*job.device, job.replyKind, job.result);
            break;
        default:
            // The log reads and whatever else a page started.
            for (const SFixturePageNode& node : fixturePages_)
                node.page->JobDone(job);
            break;
    }
    // Runs after every kind of job, also when a handler above returned early.
    EvaluatePageState();
}
