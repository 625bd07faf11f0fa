/*
 * Runs the main window from start to close. The constructor builds the controls, attaches the log,
 * loads the settings and builds the fixed nodes before it starts the device monitor, so what the
 * monitor finds meets a finished window. Worker threads reach the window through the fleet's
 * queue, which is drained on the Qt thread. Closing passes from closeEvent through the questions
 * to CloseSequence, which CloseBySignal reaches without asking and the destructor calls directly
 * if it has not run. Waits use short nested event loops, so handlers can run again inside them;
 * closing_, closed_ and closeSequenceRunning_ keep track of that.
 */
#include "TfrmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/CAboutPage.h"
#include "app/CBoxQueue.h"
#include "app/CDMXPage.h"
#include "app/CDevicePage.h"
#include "app/CDiagPage.h"
#include "app/CFanPage.h"
#include "app/CFleetPage.h"
#include "app/CHistoryPage.h"
#include "app/CMessageBox.h"
#include "app/CSerialsPage.h"
#include "app/CSettingsPage.h"
#include "app/CSupportBundleSave.h"
#include "app/CUpdatePage.h"
#include "app/PathCreation.h"
#include "app/ReadableColour.h"
#include "app/SystemMessagesPrune.h"
#include "app/ToolTipTimes.h"
#include "app/TreeIcons.h"
#include "device/DeviceReports.h"
#include "history/CHistoryObserver.h"
#include "history/CHistoryRecorder.h"
#include "history/CHistorySyncWorker.h"
#include "settings/KnownFolders.h"
#include "version/ProgramVersionBlock.h"

namespace {
constexpr const char* kTitle = "Quantar Manager";

std::string Folder(const std::string& chosen, EKnownFolder fallback) {
    if (!chosen.empty())
        return WithTrailingSlash(chosen);
    int error = 0;
    return KnownFolder(fallback, false, error);
}
}  // namespace

// options_ is declared before fleet_, so fleet_ already reads the moved-in options. Inside the
// body the order matters too: log before settings, settings before pruning, monitor last.
TfrmMain::TfrmMain(SWindowOptions options, QWidget* parent)
    : QMainWindow(parent),
      options_(std::move(options)),
      fleet_(*this, options_.driver, options_.traceFile),
      bundleSave_(std::make_unique<CSupportBundleSave>()) {
    setObjectName("frmMain");
    boxes_ = new CBoxQueue(this);
    fleet_.AddObserver(*this);
    // Workers queue their calls; the Qt loop runs them on this thread.
    fleet_.Queue().SetWakeUp([this] {
        // Queued even when the wake-up comes on this thread, so the queue is not drained inside
        // the code that posted to it; Qt drops the call if the window is gone.
        QMetaObject::invokeMethod(
            this, [this] { fleet_.Queue().ProcessPending(); }, Qt::QueuedConnection);
    });
    // An unplugged fixture's threads are waited for with the window's own events running,
    // not only the core's queue: a fixture unplugged in the middle of a job must not freeze
    // the window.
    fleet_.SetWaitStep([] {
        QEventLoop loop;
        QTimer::singleShot(kThreadWaitStepMs, &loop, &QEventLoop::quit);
        loop.exec();
    });

    startTime_ = QDateTime::currentDateTime();
    caption_ =
        tr("%1 (V%2)").arg(kTitle, QString::fromStdString(ProgramVersionValue("FileVersion")));
    setWindowTitle(caption_);
    setWindowIcon(ProgramIcon());
    {
        // Building and loading change many controls; their change handlers stay quiet until this
        // block ends. sysLog_ sees the same flag through its lambda.
        const CSuppressScope starting(*this);
        InstallToolTipTimes(*qApp);
        BuildControls();
        log_.Attach(redtLog_);
        log_.SetTimeStampMode(CRELog::kTime);
        // Must exist before the connect below, whose handler dereferences it when the log text
        // changes.
        sysLog_ = std::make_unique<CSystemMessagesLog>(
            log_, startTime_, [this] { return suppress_; }, this);
        connect(redtLog_->document(), &QTextDocument::contentsChanged, this,
                [this] { sysLog_->LogChanged(); });

        log_.Add(tr("%1 started on %2.")
                     .arg(caption_, QLocale::system().toString(startTime_, QLocale::ShortFormat)));
        LoadSettings();
        log_.Add(tr("Program settings loaded."));
    }
    sysLog_->SetFolder(settings_.systemMessagesLogPath);
    // Before this run's file exists, so it is never among them.
    const std::vector<std::string> pruned = PruneSystemMessagesFiles(
        settings_.systemMessagesLogPath, settings_.systemMessagesLogKeepDays, startTime_);
    if (!pruned.empty()) {
        const QString files = pruned.size() == 1
                                  ? tr("1 system messages file")
                                  : tr("%1 system messages files").arg(pruned.size());
        log_.Add(tr("Removed %1 older than %2 days from %3.")
                     .arg(files, QString::number(settings_.systemMessagesLogKeepDays),
                          QString::fromStdString(settings_.systemMessagesLogPath))
                     .toStdString());
    }
    if (settings_.saveSystemMessagesLog)
        sysLog_->StartFromBeginning();
    if (!options_.driverNote.empty())
        log_.Add(options_.driverNote);
    if (programSettings_.supportedModels.empty())
        log_.Add(
            options_.programSettingsFile.empty()
                ? tr("No program settings file found: no fixture model is supported.").toStdString()
                : tr("No supported fixture model in %1.")
                      .arg(QString::fromStdString(options_.programSettingsFile))
                      .toStdString(),
            logcolour::kRed);

    {
        const CSuppressScope quiet(*this);
        BuildFixedNodes();
    }
    StartHistory();

    // Started after pages, nodes and history are in place, since events for fixtures use them.
    fleet_.CreateMonitor(programSettings_.supportedModels, options_.monitorTimings);
    fleet_.StartMonitor();
    StartTimers();
}

TfrmMain::~TfrmMain() {
    // Its end is not heard of any more; the archive is whole or not there.
    bundleSave_->Wait();
    // A window destroyed without having been closed still gets the full sequence; closing_ is set
    // here because CloseQuery may not have been passed.
    if (!closed_) {
        closing_ = true;
        CloseSequence();
    }
    // log_ is declared after fleet_ and destroyed before it, so the fleet has to end here while
    // the log its events write to still exists.
    fleet_.Shutdown();
    log_.Attach(nullptr);
}

// Builds splitter, stack, pages, status bar and menus, and connects the tree's signals after them,
// so no selection handler runs on a half-built window.
void TfrmMain::BuildControls() {
    auto* splitter = new QSplitter(this);
    splitter->setObjectName("splitterMain");
    splitterMain_ = splitter;
    // Only a user's drag moves it: from then on the user's width is kept.
    connect(splitter, &QSplitter::splitterMoved, this, [this] {
        splitterChosen_ = true;
        treeFitPending_ = false;
        // A fit to the names may have raised the minimum; back at 220 the user can drag the tree
        // narrow again.
        tvMain_->setMinimumWidth(kTreeMinimumWidth);
    });
    tvMain_ = new QTreeWidget(splitter);
    tvMain_->setObjectName("tvMain");
    tvMain_->setAccessibleName(tr("Fixtures"));
    tvMain_->setUniformRowHeights(true);
    // Key events arrive at the tree and mouse events at its viewport, so both need the filter.
    tvMain_->installEventFilter(this);
    tvMain_->viewport()->installEventFilter(this);
    tvMain_->setHeaderHidden(true);
    tvMain_->setColumnCount(1);
    tvMain_->setContextMenuPolicy(Qt::CustomContextMenu);
    tvMain_->setMinimumWidth(kTreeMinimumWidth);
    // The selected node keeps a highlight while the tree has no focus, a paler one, so the
    // focus shows where it is.
    tvMain_->setPalette(WithPaleInactiveHighlight(tvMain_->palette()));

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(6, 0, 0, 0);
    lblHeader_ = new QLabel(right);
    lblHeader_->setObjectName("lblHeader");
    lblHeader_->setTextFormat(Qt::PlainText);
    QFont headerFont = lblHeader_->font();
    headerFont.setBold(true);
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.25);
    lblHeader_->setFont(headerFont);
    lblHeader_->setFrameShape(QFrame::StyledPanel);
    lblHeader_->setMargin(6);
    lblHeader_->setAccessibleName(tr("Page shown"));
    rightLayout->addWidget(lblHeader_);
    // The pages scroll where the screen is too small for the largest, so the window keeps
    // its whole frame on a small screen or at a large scale.
    auto* pages = new QScrollArea(right);
    pages->setObjectName("scrollTasks");
    pages->setFrameShape(QFrame::NoFrame);
    pages->setWidgetResizable(true);
    pctrlTasks_ = new QStackedWidget(pages);
    pctrlTasks_->setObjectName("pctrlTasks");
    pctrlTasks_->setAccessibleName(tr("Page"));
    pages->setWidget(pctrlTasks_);
    rightLayout->addWidget(pages, 1);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    tshDevice_ = new CDevicePage(pctrlTasks_);
    tshApp_ = new CAboutPage(pctrlTasks_);
    tshProgramSettings_ = new CSettingsPage(*this, pctrlTasks_);
    tshLog_ = BuildLogPage();
    tshFleet_ = new CFleetPage(pctrlTasks_);
    tshHistory_ = new CHistoryPage(pctrlTasks_);
    fixturePages_ = {
        {new CDMXPage(*this, pctrlTasks_), tr("DMX Settings"), treeicon::kDMX},
        {new CFanPage(*this, pctrlTasks_), tr("FAN Modes"), treeicon::kFan},
        {new CDiagPage(*this, pctrlTasks_), tr("Diagnosis"), treeicon::kLog},
        {new CUpdatePage(*this, pctrlTasks_), tr("Firmware Update"), treeicon::kUpdate},
        {tshHistory_, tr("History"), treeicon::kLog},
    };
    auto* serials = new CSerialsPage(pctrlTasks_);
    connect(serials, &CSerialsPage::WriteAllClicked, this, &TfrmMain::EvaluatePageState);
    tshChangeSerials_ = serials;
    // The first page added becomes the stack's current one, so the stack starts on the device
    // page.
    for (QWidget* page :
         {static_cast<QWidget*>(tshDevice_), tshApp_, static_cast<QWidget*>(tshProgramSettings_),
          tshLog_, static_cast<QWidget*>(tshFleet_)})
        pctrlTasks_->addWidget(page);
    for (const SFixturePageNode& node : fixturePages_)
        pctrlTasks_->addWidget(node.page);
    pctrlTasks_->addWidget(tshChangeSerials_);

    auto* bar = new QStatusBar(this);
    bar->setObjectName("stbStatusBar");
    statusPanel0_ = new QLabel(bar);
    statusPanel0_->setObjectName("stbStatusBarPanel0");
    statusPanel0_->setMinimumWidth(40);
    statusPanel1_ = new QLabel(bar);
    statusPanel1_->setObjectName("stbStatusBarPanel1");
    statusPanel1_->setTextFormat(Qt::PlainText);
    statusPanel1_->setAccessibleName(tr("Status"));
    bar->addWidget(statusPanel0_);
    bar->addWidget(statusPanel1_, 1);
    setStatusBar(bar);

    // Before the menu bar, whose Fixture menu holds the context menu's actions.
    BuildContextMenu();
    BuildMenuBar();
    BuildShortcuts();
    connect(tvMain_, &QTreeWidget::currentItemChanged, this, &TfrmMain::TreeSelectionChanged);
    connect(tvMain_, &QTreeWidget::customContextMenuRequested, this, &TfrmMain::TreeContextMenu);
    // At first as large as the largest page needs; the placement keeps it to the screen.
    resize(QSize(900, 600).expandedTo(minimumSizeHint() + pctrlTasks_->minimumSizeHint()));
    // Only the page shown asks for room: the others would make it scroll.
    auto onlyShownPageSized = [this] {
        // A stacked widget asks for the room of its largest page; the Ignored policy takes the
        // hidden pages out of that reckoning.
        for (int i = 0; i < pctrlTasks_->count(); ++i) {
            QWidget* page = pctrlTasks_->widget(i);
            const bool shown = page == pctrlTasks_->currentWidget();
            page->setSizePolicy(shown ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        }
    };
    connect(pctrlTasks_, &QStackedWidget::currentChanged, this, onlyShownPageSized);
    // Called once by hand, as the first page became current before the connect. It must follow the
    // resize above, which measures the pages while none is ignored yet.
    onlyShownPageSized();
}

QWidget* TfrmMain::BuildLogPage() {
    auto* page = new QWidget(pctrlTasks_);
    page->setObjectName("tshLog");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    redtLog_ = new QPlainTextEdit(page);
    redtLog_->setObjectName("redtLog");
    redtLog_->setReadOnly(true);
    redtLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // With undo on, each line logged would also be kept in the undo history.
    redtLog_->setUndoRedoEnabled(false);
    redtLog_->setAccessibleName(tr("System messages"));
    layout->addWidget(redtLog_);
    return page;
}

// Reads the user settings, then the program settings. A user settings folder or file that fails is
// reported in the log and a box, and the start goes on with what Load returned; a program settings
// error only goes to the log.
void TfrmMain::LoadSettings() {
    std::string folder = options_.userSettingsFolder.empty()
                             ? UserSettingsFolder()
                             : WithTrailingSlash(options_.userSettingsFolder);
    CreatePath(folder, &log_, this);
    settingsFile_ = std::make_unique<CUserSettingsFile>(folder);
    settingsFile_->SetWriteFailed([this](const std::string& text) {
        log_.Add(text, logcolour::kRed);
        CMessageBox::Show(this, text, SQuestion::kWarning);
    });
    // Only this one instance writes the file, so no write of ours runs yet.
    (void)settingsFile_->RemoveLeftOverTemporaryFiles();
    settings_ =
        settingsFile_->Load(DocumentsFolder(), options_.messagesFolder.empty()
                                                   ? DefaultSystemMessagesFolder()
                                                   : WithTrailingSlash(options_.messagesFolder));
    if (!settingsFile_->LoadError().empty()) {
        log_.Add(settingsFile_->LoadError(), logcolour::kRed);
        CMessageBox::Show(this, settingsFile_->LoadError(), SQuestion::kWarning);
    }
    PlaceWindow();
    programSettings_ = ReadProgramSettings(options_.programSettingsFile);
    // Set in the shared context before the monitor runs, so it holds from the first fixture on.
    fleet_.Context().factoryResetGuard = programSettings_.factoryResetGuard;
    if (!programSettings_.loadError.empty())
        log_.Add(programSettings_.loadError, logcolour::kRed);
}

std::string TfrmMain::DocumentsFolder() const {
    return Folder(options_.documentsFolder, EKnownFolder::kDocuments);
}

// Starts the repeating timers, which are children of the window and live as long as it does. The
// status bar is filled once right away, instead of waiting for its first interval.
void TfrmMain::StartTimers() {
    const SWindowTimings& t = options_.windowTimings;
    auto start = [this](int ms, void (TfrmMain::*handler)()) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, handler);
        timer->start(ms);
    };
    start(t.cleanUpMs, &TfrmMain::CleanUpTimer);
    start(t.iconMs, &TfrmMain::IconTimer);
    start(t.statusBarMs, &TfrmMain::StatusBarTimer);
    StatusBarTimer();
}

void TfrmMain::Activate() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// Runs again by timer until no modal box is open, then cancels the updates that allow it and
// closes. closing_ is set only later, in CloseQuery, so a repeated signal before then passes here
// again; closeBySignal_ keeps its receipt from being logged twice.
void TfrmMain::CloseBySignal(const QString& signalName) {
    if (closing_ || closed_)
        return;
    // An open box or dialog waits for an answer nobody gives: it goes first, as by Escape.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && signalCloseAttempts_ < 50) {
        // Counted across calls: one box per 100 ms, 50 times, so after about 5 seconds the close
        // goes ahead even if a box stays open.
        ++signalCloseAttempts_;
        modal->close();
        QTimer::singleShot(kThreadWaitStepMs * 10, this,
                           [this, signalName] { CloseBySignal(signalName); });
        return;
    }
    if (!closeBySignal_)
        log_.Add(tr("%1 received: closing.").arg(signalName));
    closeBySignal_ = true;
    closeSignal_ = signalName;
    for (const auto& device : Devices()) {
        if (!device->UpdateRunning())
            continue;
        bool cancelAllowed = false;
        // The flag is copied out and acted on after WithProgress has returned, so CancelUpdate is
        // not called from inside it. If the callback sets nothing, the update counts as not
        // cancellable.
        device->WithProgress([&](CDeviceEx::SUpdateProgress& progress, std::string&) {
            cancelAllowed = progress.cancelAllowed;
        });
        const QString name = QString::fromStdString(device->DeviceName());
        if (cancelAllowed) {
            log_.Add(tr("Cancel the firmware update of %1.").arg(name));
            device->CancelUpdate();
        } else {
            log_.Add(tr("The firmware update of %1 cannot be cancelled now: wait for its end.")
                         .arg(name)
                         .toStdString(),
                     logcolour::kRed);
        }
    }
    close();
}

// Asks only when a fixture is updating and no signal closes the window. closing_ is set on the way
// to true, and a refusal leaves it as it was.
bool TfrmMain::CloseQuery() {
    const bool updating = std::any_of(Devices().begin(), Devices().end(),
                                      [](const auto& device) { return device->UpdateRunning(); });
    if (updating && !closeBySignal_ &&
        CMessageBox::Show(this, CloseDuringUpdateQuestion()) != EAnswer::kYes)
        return false;
    closing_ = true;
    return true;
}

// The checks run in this order: already closed, a disconnect still waited for, unapplied changes,
// running updates. An ignored event leaves the window open, so nothing is torn down until both
// questions have been passed.
void TfrmMain::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    if (fleet_.WaitingForThreads()) {
        // The monitor waits for that disconnect to be handled: closing now would wait for
        // the monitor in turn. Asked again once the wait is over.
        event->ignore();
        QTimer::singleShot(kThreadWaitStepMs * 5, this, &QWidget::close);
        return;
    }
    // Unwritten settings are asked about as when their page is left; a signal has nobody to
    // ask, so the log says what was not written.
    if (closeBySignal_) {
        if (selectedDevice_ && PageThatAsksOnLeave())
            log_.Add(tr("%1 closes.").arg(kTitle) + UnwrittenNote(*selectedDevice_));
    } else if (!ResolveUnappliedChanges(CFixturePage::ELeave::kClose)) {
        event->ignore();
        return;
    }
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    CloseSequence();
    event->accept();
}

void TfrmMain::DeleteIdleDevices() {
    // The listed ones leave the tree through FixtureLost.
    fleet_.DeleteIdle(true);
}

// Stops taking fixtures, lets busy devices finish, cancels what is left, stops the monitor and
// saves the placement, in that order. Nested loops keep the window alive meanwhile, so it can be
// entered again.
void TfrmMain::CloseSequence() {
    if (closeSequenceRunning_)
        return;  // a close that arrives while the close sequence waits
    closeSequenceRunning_ = true;
    // First, so the lists the loop waits to empty gain no new fixtures.
    fleet_.StopTakingFixtures();
    {
        const CSuppressScope quiet(*this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QElapsedTimer waited;
        waited.start();
        // Removed devices count too, as they may still be working. The limit is checked between
        // waits of one second, so with closeWaitMs 30000 the loop can run a little past 30
        // seconds.
        for (;;) {
            DeleteIdleDevices();
            if (Devices().empty() && RemovedDevices().empty())
                break;
            if (waited.elapsed() >= options_.windowTimings.closeWaitMs)
                break;
            WaitForUpdatesAtClose(waited.elapsed());
            QEventLoop loop;
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // The updates end while the window still hears them, so each one's log is written.
        CancelUpdatesLeftAtClose();
        fleet_.StopMonitor();
        {
            const CUserSettingsFile::CWriteBatch oneWrite(*settingsFile_);
            SavePlacement();
            // The tree's width is saved only if it was chosen by the user or came from the
            // settings; an automatic fit is not.
            if (splitterChosen_ && !splitterMain_->sizes().isEmpty())
                settingsFile_->WriteInteger(userkey::kMainFormSplitter,
                                            splitterMain_->sizes().first());
        }
    }
    QApplication::restoreOverrideCursor();
    // Logged before sysLog_ closes, so it can still reach the messages file.
    log_.Add(tr("Exit program."));
    sysLog_->Close();
    // Set last: from here on closeEvent accepts at once and the destructor skips the sequence.
    closed_ = true;
}

// Polls about every 20 ms in a nested loop, which lets queued fixture events add the nodes it
// waits for. The condition is tested before the clock, so a state already reached returns true
// even with timeout 0.
bool TfrmMain::WaitForFixtures(int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    auto done = [this] {
        if (!Monitor() || Monitor()->Cycles() < 2)
            return false;
        // With no fixture this is true, so an empty list ends the wait after two cycles.
        return std::all_of(Devices().begin(), Devices().end(), [this](const auto& device) {
            return FindNode(device.get()) != nullptr && !device->IsBusy();
        });
    };
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Processes window events while RunPolling tries for the lock. False comes back only after a
// timeout with cancelOnTimeout set; without it the timeout is just logged.
bool TfrmMain::WaitForProgress(std::chrono::milliseconds limit, bool cancelOnTimeout,
                               const std::function<void()>& fn) {
    if (fleet_.Context().progressLock.RunPolling(
            limit, [] { QCoreApplication::processEvents(); }, fn))
        return true;
    if (cancelOnTimeout) {
        log_.Add(tr("Wait for granted access to connected devices timed out! Cancel..."),
                 logstyle::kBold, logcolour::kRed);
        return false;
    }
    log_.Add(tr("Wait for granted access to connected devices timed out!"), logstyle::kBold,
             logcolour::kBlack);
    return true;
}
