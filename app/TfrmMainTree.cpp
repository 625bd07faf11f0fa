// The device tree, the pages it selects, the page state and the core's notifications.
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include "app/CBoxQueue.h"
#include "app/CFixtureNodes.h"
#include "app/CFixturePage.h"
#include "app/CFleetPage.h"
#include "app/CMessageBox.h"
#include "app/CSettingsPage.h"
#include "app/TfrmMain.h"
#include "app/TreeIcons.h"
#include "device/DeviceReports.h"
#include "wire/ProgramIds.h"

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
    return AddNode(parent, index, new QTreeWidgetItem({text}), image, page);
}

QTreeWidgetItem* TfrmMain::AddNode(QTreeWidgetItem* parent, int index, QTreeWidgetItem* node,
                                   int image, QWidget* page) {
    SetImage(node, image);
    node->setData(0, kPageRole, QVariant::fromValue<void*>(page));
    if (parent)
        parent->insertChild(index, node);
    else
        tvMain_->insertTopLevelItem(index, node);
    return node;
}

void TfrmMain::BuildFixedNodes() {
    CFixtureNodes::SetUpColumns(*tvMain_);
    programNode_ = AddNode(nullptr, 0, tr("Quantar Manager"), treeicon::kProgram, nullptr);
    AddNode(programNode_, 0, tr("Program Settings"), treeicon::kSettings, tshProgramSettings_);
    AddNode(programNode_, 1, tr("System messages"), treeicon::kLog, tshLog_);
    AddNode(programNode_, 2, tr("Fleet"), treeicon::kLog, tshFleet_);
    programNode_->setExpanded(true);
    tvMain_->setCurrentItem(programNode_);
    UpdateHeader();
    ShowPage(tshApp_);
}

QTreeWidgetItem* TfrmMain::FindNode(const CDeviceEx* device) const {
    return device ? fixtureNodes_->Find(device) : nullptr;
}

QTreeWidgetItem* TfrmMain::TopLevelNode(QTreeWidgetItem* node) {
    while (node && node->parent())
        node = node->parent();
    return node;
}

bool TfrmMain::DeviceValid(const CDeviceEx* device, bool quiet) {
    if (fleet_.Contains(device) && FindNode(device))
        return true;
    if (!quiet)
        CMessageBox::Show(this, tr("The device has been removed. Action discarded.").toStdString(),
                          SQuestion::kInformation);
    return false;
}

void TfrmMain::AddFixtureNode(CDeviceEx& device, int result) {
    const std::string name = device.DeviceName();
    if (result == 0)
        log_.Add(tr("Connected: %1.").arg(QString::fromStdString(name)));
    QTreeWidgetItem* node =
        AddNode(nullptr, tvMain_->indexOfTopLevelItem(programNode_),
                fixtureNodes_->Make(device, QString::fromStdString(name), result), treeicon::kIdle,
                nullptr);
    node->setData(0, kDeviceRole, QVariant::fromValue<void*>(&device));
    int index = 0;
    for (const SFixturePageNode& page : fixturePages_)
        AddNode(node, index++, page.text, page.image, page.page);
    FitTreeToNames();
    if (settings_.expandNewDeviceNodes)
        node->setExpanded(true);
    if (settings_.jumpToNewDevices)
        tvMain_->setCurrentItem(node);
    for (const SFixturePageNode& page : fixturePages_)
        page.page->FixtureAdded(device);
    DismissContextMenu();
}

void TfrmMain::RefreshFixtureNode(CDeviceEx& device) {
    if (QTreeWidgetItem* node = FindNode(&device))
        node->setText(CFixtureNodes::kNameColumn, QString::fromStdString(device.DeviceName()));
    fixtureNodes_->Refresh(device);
    UpdateHeader();
    FitTreeToNames();
}

void TfrmMain::FitTreeToNames() {
    if (!splitterMain_)
        return;
    // The names' column fits the longest name with its icon and indentation, the pages' nodes
    // one level deeper; the states' column takes the rest.
    const QFontMetrics metrics(tvMain_->font());
    int names = 0;
    for (int i = 0; i < tvMain_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = tvMain_->topLevelItem(i);
        names = std::max(names, metrics.horizontalAdvance(node->text(0)));
        if (node == programNode_)
            for (int c = 0; c < node->childCount(); ++c)
                names = std::max(names, metrics.horizontalAdvance(node->child(c)->text(0)) +
                                            tvMain_->indentation());
    }
    for (const SFixturePageNode& page : fixturePages_)
        names = std::max(names, metrics.horizontalAdvance(page.text) + tvMain_->indentation());
    names += tvMain_->indentation() + tvMain_->iconSize().width() + 16;
    names = fixtureNodes_->FitNameColumn(*tvMain_, names);
    if (splitterChosen_)
        return;
    // Both columns, the frame and a scroll bar's room.
    int needed = names + CFixtureNodes::StateColumnWidth(*tvMain_) + 2 * tvMain_->frameWidth() +
                 tvMain_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    // The page keeps its room; the tree takes at most half the screen.
    const QScreen* screen = this->screen();
    if (screen)
        needed = std::min(needed, screen->availableGeometry().width() / 2);
    if (needed <= tvMain_->width() && isVisible())
        return;
    // The page shown gives what it has beyond its own minimum; the window grows by the rest
    // (a window that was given its saved size keeps it where the page has room).
    if (isVisible() && !isMaximized() && !isFullScreen()) {
        const QWidget* page = pctrlTasks_->currentWidget();
        const int spare =
            page ? std::max(0, pctrlTasks_->width() - page->minimumSizeHint().width()) : 0;
        const int grow = needed - tvMain_->width() - spare;
        if (grow > 0)
            resize(width() + grow, height());
    }
    WidenTree(needed);
}

void TfrmMain::WidenTree(int width) {
    // The layout widens the window when the page has no room to give; the minimum goes back
    // once the tree got its width (eventFilter), so the user may make it narrower again.
    treeWidthWanted_ = std::max(kTreeMinimumWidth, width);
    tvMain_->setMinimumWidth(treeWidthWanted_);
    treeFitPending_ = true;
}

void TfrmMain::UpdateHeader() {
    QStringList texts;
    for (QTreeWidgetItem* node = tvMain_->currentItem(); node; node = node->parent())
        texts.prepend(node->text(0));
    lblHeader_->setText(texts.join(" - "));
    UpdateTitle();
}

void TfrmMain::ClearPageTags(const CDeviceEx* device) {
    for (auto& [page, tag] : pageTags_)
        if (tag == device)
            tag = nullptr;
}

void TfrmMain::PageShow(CFixturePage& page) {
    if (!selectedDevice_)
        return;
    CDeviceEx& device = *selectedDevice_;
    // The tag says which device the page showed last; a page may renew itself on every show.
    page.Show(device, pageTags_[&page] != &device);
    pageTags_[&page] = &device;
}

CFixturePage* TfrmMain::ShownFixturePage() const {
    return qobject_cast<CFixturePage*>(pctrlTasks_->currentWidget());
}

bool TfrmMain::PageShows(const QWidget* page, const CDeviceEx* device) const {
    if (pctrlTasks_->currentWidget() != page)
        return false;
    const auto tag = pageTags_.find(const_cast<QWidget*>(page));
    return tag != pageTags_.end() && tag->second == device;
}

void TfrmMain::ProcessPending() {
    fleet_.Queue().ProcessPending();
    QCoreApplication::processEvents();
}

void TfrmMain::ShowPage(QWidget* page) {
    {
        CSuppressScope suppressed(*this);
        pctrlTasks_->setCurrentWidget(page);
        if (auto* fixturePage = qobject_cast<CFixturePage*>(page))
            PageShow(*fixturePage);
    }
    EvaluatePageState();
}

CFixturePage* TfrmMain::PageThatAsksOnLeave() const {
    CDeviceEx* device = selectedDevice_;
    if (!fleet_.Contains(device) || !FindNode(device))
        return nullptr;
    CFixturePage* page = ShownFixturePage();
    return page && page->HasUnappliedChanges(*device) ? page : nullptr;
}

bool TfrmMain::TreeChanging() {
    return ResolveUnappliedChanges(CFixturePage::ELeave::kOtherPage);
}

bool TfrmMain::ResolveUnappliedChanges(CFixturePage::ELeave leave) {
    CFixturePage* page = PageThatAsksOnLeave();
    if (!page)
        return true;
    CDeviceEx* device = selectedDevice_;
    SQuestion question;
    question.text = page->LeaveQuestion(*device, leave).toStdString();
    question.buttons = SQuestion::kYesNoCancel;
    question.icon = SQuestion::kQuestion;
    question.defaultButton = 1;
    question.buttonTexts = CFixturePage::ApplyButtonTexts();
    const EAnswer answer = CMessageBox::Show(this, question);
    if (!DeviceValid(device, false))
        return true;
    if (answer == EAnswer::kCancel)
        return false;
    if (answer == EAnswer::kYes) {
        page->Apply(*device);
        // A failed write was reported; the page keeps the changes in view rather than
        // holding them unseen.
        return !DeviceValid(device, true) || !page->HasUnappliedChanges(*device);
    }
    // Kept, they would come back later looking like the fixture's own values.
    page->DiscardChanges(*device);
    EvaluatePageState();
    return true;
}

QString TfrmMain::UnwrittenNote(const CDeviceEx& device) const {
    if (selectedDevice_ != &device)
        return {};
    CFixturePage* page = ShownFixturePage();
    if (!page || !PageShows(page, &device) || !page->HasUnappliedChanges(device))
        return {};
    return tr(" Not written: %1.").arg(page->UnappliedChangesText(device));
}

void TfrmMain::TreeSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (revertingSelection_ || !current)
        return;
    if (previous && !leaveAnswered_ && !TreeChanging()) {
        revertingSelection_ = true;
        tvMain_->setCurrentItem(previous);
        revertingSelection_ = false;
        // Whatever moved the current item may move the selection after this handler.
        QTimer::singleShot(0, this, &TfrmMain::SyncTreeSelection);
        return;
    }
    // The question's box ran the window's events: a fixture unplugged meanwhile took its
    // nodes along and made another node current.
    if (tvMain_->currentItem() != current)
        return;
    menuDevice_ = nullptr;
    UpdateHeader();
    selectedTopNode_ = TopLevelNode(current);
    selectedDevice_ = NodeDevice(selectedTopNode_);
    QWidget* page = static_cast<QWidget*>(current->data(0, kPageRole).value<void*>());
    if (!current->parent())
        page = selectedDevice_ ? static_cast<QWidget*>(tshDevice_) : tshApp_;
    if (page)
        ShowPage(page);
}

void TfrmMain::SyncTreeSelection() {
    QTreeWidgetItem* current = tvMain_->currentItem();
    if (current && !current->isSelected()) {
        revertingSelection_ = true;
        tvMain_->setCurrentItem(current);  // selects it alone
        revertingSelection_ = false;
    }
}

bool TfrmMain::TreeMousePress(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* node = tvMain_->itemAt(at);
    if (!node || node == tvMain_->currentItem())
        return false;
    // A press on the branch mark opens or closes the node; it selects nothing.
    const QRect row = tvMain_->visualItemRect(node);
    if (at.x() < row.left() && at.x() >= row.left() - tvMain_->indentation())
        return false;
    // The context menu selects its node itself, after the leave question.
    if (event->button() == Qt::RightButton)
        return true;
    if (event->button() != Qt::LeftButton || !PageThatAsksOnLeave())
        return false;
    // The box runs the window's events: a fixture unplugged meanwhile takes its nodes along.
    const QPersistentModelIndex pressed(tvMain_->indexAt(at).siblingAtColumn(0));
    if (TreeChanging() && pressed.isValid()) {
        leaveAnswered_ = true;
        tvMain_->setCurrentIndex(pressed);
        leaveAnswered_ = false;
    }
    // The press is taken either way: the user's button went up on the question's box.
    return true;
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
    UpdateTitle();
    CDeviceEx* device = selectedDevice_;
    if (!device || !DeviceValid(device, true)) {
        SetBusyCursor(false);
        return;
    }
    const bool busy = device->IsBusy();
    const bool ready = !busy && device->RunningPgmId() == pgm::kMainProgram;
    SetBusyCursor(busy);
    CFixturePage* page = ShownFixturePage();
    if (page && PageShows(page, device))
        page->EvaluateState(*device, ready);
}

void TfrmMain::CleanUpTimer() {
    fleet_.DeleteIdle(false, [this](CDeviceEx& device, bool idle) {
        const QString name = QString::fromStdString(device.DeviceName());
        if (!idle) {
            log_.Add(tr("%1 still busy. Wait for remove...").arg(name));
            return;
        }
        log_.Add(tr("Definitely removed: %1.").arg(name));
        if (lastStatusDevice_ == &device)
            lastStatusDevice_ = nullptr;
    });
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
    if (!closeWaitText_.isEmpty())
        return;  // what the close waits for stays in view
    std::vector<CDeviceEx*> fixtures;
    for (int i = 0; i < tvMain_->topLevelItemCount(); ++i)
        if (CDeviceEx* device = NodeDevice(tvMain_->topLevelItem(i)))
            fixtures.push_back(device);
    if (fixtures.empty()) {
        statusPanel1_->setText(tr("Wait for connections..."));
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

void TfrmMain::DeviceConnected(const SKnownFixture&) {
    // The fleet adds the device; its node comes when its init ends (ConnectDone).
}

void TfrmMain::FixtureAdded(CDeviceEx& device) {
    device.SetTimings(options_.deviceTimings);
    device.SetUpdateFolder(settings_.updatePath);
}

void TfrmMain::FixtureLost(CDeviceEx& device) {
    // Out of the fleet's list already: nothing the window does from here can reach it.
    ClearPageTags(&device);
    if (lastStatusDevice_ == &device)
        lastStatusDevice_ = nullptr;
    if (menuDevice_ == &device)
        menuDevice_ = nullptr;
    const bool selected = selectedDevice_ == &device;
    if (QTreeWidgetItem* node = FindNode(&device)) {
        // Its pages go with it: nothing is left that acts on a device that is gone.
        if (selected)
            tvMain_->setCurrentItem(programNode_);
        delete node;
    }
    if (selectedDevice_ == &device) {
        QTreeWidgetItem* current = tvMain_->currentItem();
        selectedTopNode_ = TopLevelNode(current);
        selectedDevice_ = NodeDevice(selectedTopNode_);
    }
}

void TfrmMain::DeviceDisconnected(const SKnownFixture& entry) {
    if (closing_)
        return;
    // The fleet takes the device out of the list and the tree next, then waits for its
    // threads.
    if (const CDeviceEx* device = fleet_.Find(entry.serial))
        log_.Add(tr("Disconnected: %1.").arg(QString::fromStdString(device->DeviceName())) +
                 UnwrittenNote(*device));
    DismissContextMenu();
}

void TfrmMain::RefreshView(CDeviceEx& device, int) {
    if (closing_)
        return;
    fixtureNodes_->Refresh(device);
    EvaluatePageState();
}

void TfrmMain::VersionsChecked(CDeviceEx& device, int result) {
    if (closing_)
        return;
    tshDevice_->VersionsChecked(device, result);
    fixtureNodes_->Refresh(device);
    for (const SFixturePageNode& page : fixturePages_)
        page.page->VersionsChecked(device, result);
    EvaluatePageState();
}

void TfrmMain::UpdateProgress(CDeviceEx& device) {
    if (closing_)
        return;
    fixtureNodes_->Refresh(device);
    for (const SFixturePageNode& page : fixturePages_)
        page.page->UpdateProgress(device);
    EvaluatePageState();
}

void TfrmMain::UpdateFinished(CDeviceEx& device, int result) {
    if (closing_) {
        UpdateEndedWhileClosing(device, result);
        return;
    }
    // Before the pages: the update page starts the fixture's read at once.
    fixtureNodes_->UpdateEnded(device, result);
    for (const SFixturePageNode& page : fixturePages_)
        page.page->UpdateFinished(device, result);
    EvaluatePageState();
}

void TfrmMain::Log(const SLogLine& line) {
    log_.Add(line);
}

EAnswer TfrmMain::Ask(const SQuestion& question) {
    // A notice has one answer: the worker that sent it goes on while the box is open.
    if (question.buttons == SQuestion::kOk) {
        boxes_->Show(question);
        return EAnswer::kOk;
    }
    return CMessageBox::Show(this, question);
}
