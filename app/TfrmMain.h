#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "app/CFixtureNodes.h"
#include "app/CFixturePage.h"
#include "app/CRELog.h"
#include "app/CSystemMessagesLog.h"
#include "app/IPageHost.h"
#include "device/CDeviceEx.h"
#include "device/CDeviceFleet.h"
#include "device/CThreadDeviceMonitor.h"
#include "device/CoreEvents.h"
#include "device/DeviceReports.h"
#include "device/SCoreContext.h"
#include "settings/ProgramSettings.h"
#include "settings/UserSettings.h"

class CFixturePage;
class CSupportBundleSave;
class CSettingsPage;
class QLabel;
class QMenu;
class QAction;
class QStackedWidget;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// How often the window's timers run; tests shorten them.
struct SWindowTimings {
    int cleanUpMs = 3000;
    int iconMs = 350;
    int statusBarMs = 1000;
    int closeWaitMs = 30000;  // for busy devices when the window closes
};

// What the window is started with.
struct SWindowOptions {
    std::shared_ptr<CBridgeDriver> driver;
    std::string driverNote;           // which driver was taken, for the system messages
    std::string programSettingsFile;  // empty: none found
    std::string userSettingsFolder;   // empty: the user's configuration folder
    std::string documentsFolder;      // empty: the user's documents folder
    std::string messagesFolder;  // system messages' default; empty: DefaultSystemMessagesFolder()
    std::string traceFile;
    std::string historyFile;  // the service history's file; empty: the settings' or the default
    bool noHistory = false;
    std::string historyServer;  // the shared history's server; empty: the user setting's
    SMonitorTimings monitorTimings;
    SDeviceTimings deviceTimings;
    SWindowTimings windowTimings;
};

// The main window: the fixtures in the tree tvMain, the page of the selected node in
// pctrlTasks, the message log, the status bar. Its fleet owns the fixtures; the window hears
// the core through its events and the fleet's news, on the main thread.
class TfrmMain : public QMainWindow, public CCoreEvents, public IPageHost, public IFleetObserver {
    Q_OBJECT

  public:
    explicit TfrmMain(SWindowOptions options, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Brings the window to the front, restored if it was minimised.
    void Activate();
    // The close sequence for a termination signal: nobody is asked, running updates are
    // cancelled where they allow it, then the window closes as by its close button.
    void CloseBySignal(const QString& signalName);
    // Every page of every fixture and the fixed pages as PNG files in folder; false with the
    // reason when a file cannot be written.
    bool RenderScreenshots(const QString& folder, QString& error);
    // Waits, keeping the window running, until the monitor has looked twice and every
    // fixture it found has a node or its init ended.
    bool WaitForFixtures(int timeoutMs);

    const SUserSettings& Settings() const override { return settings_; }
    CRELog& Log() override { return log_; }
    CThreadDeviceMonitor* Monitor() { return fleet_.Monitor(); }
    const CDeviceFleet::DeviceList& Devices() const { return fleet_.Devices(); }
    const CDeviceFleet::DeviceList& RemovedDevices() const { return fleet_.RemovedDevices(); }
    CDeviceFleet& Fleet() { return fleet_; }
    CSystemMessagesLog& SystemMessagesLog() override { return *sysLog_; }
    CUserSettingsFile& SettingsFile() override { return *settingsFile_; }
    SCoreContext& Context() { return fleet_.Context(); }

    // Core events.
    void DeviceConnected(const SKnownFixture& entry) override;
    void DeviceDisconnected(const SKnownFixture& entry) override;
    void VersionsChecked(CDeviceEx& device, int result) override;
    void RefreshView(CDeviceEx& device, int busyCount) override;
    void UpdateProgress(CDeviceEx& device) override;
    void UpdateFinished(CDeviceEx& device, int result) override;
    void JobDone(const SJobDone& job) override;
    void Log(const SLogLine& line) override;
    EAnswer Ask(const SQuestion& question) override;

    // What the fleet tells of its fixtures.
    void FixtureAdded(CDeviceEx& device) override;
    void FixtureLost(CDeviceEx& device) override;

    // What the pages may ask of the window.
    void EvaluatePageState() override;
    bool DeviceValid(const CDeviceEx* device, bool quiet) override;
    bool WaitForProgress(std::chrono::milliseconds limit, bool cancelOnTimeout,
                         const std::function<void()>& fn) override;
    bool SuppressEvents() const override { return suppress_; }
    void SetSuppressEvents(bool on) override { suppress_ = on; }
    SUserSettings& MutableSettings() override { return settings_; }
    const SProgramSettings& ProgramSettings() const override { return programSettings_; }
    const std::string& ProgramSettingsFile() const override { return options_.programSettingsFile; }
    CDeviceEx* SelectedDevice() const override { return selectedDevice_; }
    std::vector<CDeviceEx*> ConnectedDevices() const override {
        std::vector<CDeviceEx*> all;
        for (const auto& device : fleet_.Devices())
            all.push_back(device.get());
        return all;
    }
    bool PageShows(const QWidget* page, const CDeviceEx* device) const override;
    void Report(const SReport& report) override;
    void ProcessPending() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Construction.
    void BuildControls();
    QWidget* BuildLogPage();
    void BuildContextMenu();
    // The menu bar (TfrmMainMenuBar.cpp); its Fixture menu holds the context menu's actions.
    void BuildMenuBar();
    // The fixture actions enabled for device (null: none), named after its node top.
    void EnableFixtureActions(CDeviceEx* device, QTreeWidgetItem* top);
    // F1: the README where it is installed, else the manual page.
    void ShowUsage();
    // The fixture and page shown, and the total percent of its update.
    void UpdateTitle();
    void BuildShortcuts();
    void LoadSettings();
    // The placement (TfrmMainPlacement.cpp).
    void PlaceWindow();
    // Moves the window so its whole frame is on the screen, once the frame is known, and
    // makes it smaller where the frame is larger than the screen.
    void KeepFrameOnScreen();
    // The saved place for the frame, once the frame is known.
    void RestoreSavedFrame();
    void RememberNormalPlacement();
    // The place and size out of the maximised state, and whether the window is maximised.
    void SavePlacement();
    void BuildFixedNodes();
    // Records the fleet's events in the service history, when one is kept.
    void StartHistory();
    void HistoryFailed(const QString& line);
    // Syncs the history with its server, when one is named, and shows how it stands.
    void StartHistorySync(const QString& file);
    void HistorySynced(const struct SHistorySyncReport& report);
    void StartTimers();

    // Closing.
    bool CloseQuery();
    void CloseSequence();
    void DeleteIdleDevices();
    // Closing while fixtures update (TfrmMainClose.cpp).
    std::vector<CDeviceEx*> UpdatingDevices() const;
    QString UpdatingNames() const;
    SQuestion CloseDuringUpdateQuestion() const;
    // Tells what the close waits for, with the controls disabled meanwhile.
    void ShowCloseWait(const QString& text, bool logged);
    // Where updates run, tells how long the close waits for them at most.
    void WaitForUpdatesAtClose(qint64 waitedMs);
    // Past the close's limit: cancels the updates still running and waits for their end.
    void CancelUpdatesLeftAtClose();
    // The update log file of an update that ended during the close, with how it ended.
    void UpdateEndedWhileClosing(CDeviceEx& device, int result);

    // Tree and pages.
    QTreeWidgetItem* FindNode(const CDeviceEx* device) const;
    static QTreeWidgetItem* TopLevelNode(QTreeWidgetItem* node);
    static CDeviceEx* NodeDevice(const QTreeWidgetItem* node);
    static void SetImage(QTreeWidgetItem* node, int index);
    static int Image(const QTreeWidgetItem* node);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, int index, const QString& text, int image,
                             QWidget* page);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, int index, QTreeWidgetItem* node, int image,
                             QWidget* page);
    void AddFixtureNode(CDeviceEx& device, int result);
    void RefreshFixtureNode(CDeviceEx& device);
    void UpdateHeader();
    void ShowPage(QWidget* page);
    void PageShow(CFixturePage& page);
    // The visible page when it is a fixture page, else null.
    CFixturePage* ShownFixturePage() const;
    // The visible page when leaving it needs the question of TreeChanging, else null.
    CFixturePage* PageThatAsksOnLeave() const;
    void ClearPageTags(const CDeviceEx* device);
    void TreeSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    bool TreeChanging();
    // Asks what becomes of the visible page's unapplied changes of the selected device before
    // the page is left, the window closes or the device is read anew, and does it. False: the
    // user stays, or the changes could not be written.
    bool ResolveUnappliedChanges(CFixturePage::ELeave leave);
    // " Not written: ..." naming the device's unapplied changes, else empty: for the line that
    // says the device left the tree.
    QString UnwrittenNote(const CDeviceEx& device) const;
    // Before an action that replaces the device's settings: takes the unapplied changes back
    // and returns their UnwrittenNote.
    QString DropUnappliedChanges(CDeviceEx& device);
    // A press on another node than the current one: the leave question comes first, and the
    // view only sees the press when nothing was asked. True when the press is taken.
    bool TreeMousePress(QMouseEvent* event);
    // Selection back on the current node, after a refused change.
    void SyncTreeSelection();
    // The tree as wide as its longest fixture name, unless the user placed the splitter.
    void FitTreeToNames();
    // Gives the tree width, widening the window when the page has no room to give.
    void WidenTree(int width);
    void SetBusyCursor(bool busy);

    // Timers.
    void CleanUpTimer();
    void IconTimer();
    void StatusBarTimer();

    // Device actions.
    void TreeContextMenu(const QPoint& position);
    // The menu of the current node, at the node: the Menu key and Shift+F10.
    void TreeKeyboardContextMenu();
    // Opens the menu of node at position (viewport coordinates) once the node is current.
    void OpenContextMenu(QTreeWidgetItem* node, const QPoint& position);
    // The device the open menu was opened for, else the selected one.
    CDeviceEx* ActionDevice() const;
    // F5.
    void RefreshSelectedDevice();
    void RemoveDevice();
    void RefreshDevice();
    void SetFactorySettings();
    void IdentifyDevice();
    void RestartDevice();
    void ReconnectDevice();
    void DismissContextMenu();
    // The fixed node's menu: the support bundle, written off the main thread.
    void SaveSupportBundle();
    void SupportBundleSaved(const QString& path, bool ok, const std::string& error);
    std::string DocumentsFolder() const;
    void ConnectDone(CDeviceEx& device, int result);
    void RestartOrRefreshDone(CDeviceEx& device, EReplyKind replyKind, int result);
    static constexpr int kThreadWaitStepMs = 10;
    static constexpr int kTreeMinimumWidth = 220;
    static constexpr int kFrameSettleMs = 500;

    SWindowOptions options_;
    QDateTime startTime_;
    QString caption_;
    SUserSettings settings_;
    SProgramSettings programSettings_;
    std::unique_ptr<CUserSettingsFile> settingsFile_;
    bool suppress_ = false;
    bool closing_ = false;
    bool closed_ = false;  // the close sequence has run
    bool closeSequenceRunning_ = false;
    bool busyCursor_ = false;

    // The service history: declared before the fleet, so they outlive its last call; the
    // sync before the recorder, which tells it of what it wrote.
    std::unique_ptr<class CHistorySyncWorker> historySync_;
    QString historyServerShown_;
    int historySyncCode_ = 0;  // the last sync's result, told in the log when it changes
    QLabel* historyState_ = nullptr;
    std::unique_ptr<class CHistoryRecorder> history_;
    std::unique_ptr<class CHistoryObserver> historyObserver_;
    bool historyFailureShown_ = false;
    CDeviceFleet fleet_;
    CDeviceEx* selectedDevice_ = nullptr;
    CDeviceEx* menuDevice_ = nullptr;  // the fixture the context menu was opened for
    QTreeWidgetItem* selectedTopNode_ = nullptr;
    const CDeviceEx* lastStatusDevice_ = nullptr;
    std::map<QWidget*, const CDeviceEx*> pageTags_;
    std::shared_ptr<CFixtureNodes> fixtureNodes_ = std::make_shared<CFixtureNodes>();
    bool revertingSelection_ = false;
    bool leaveAnswered_ = false;  // the leave question was answered for this change
    bool closeBySignal_ = false;
    bool frameKept_ = false;       // the frame was moved onto the screen after the first show
    std::optional<QPoint> savedFrame_;  // the saved place, until the frame stands there
    QPoint normalFrame_;                // the frame's place and the window's size when
    QSize normalSize_;                  // neither maximised nor minimised
    QTimer* frameTimer_ = nullptr;      // keeps the frame on the screen after resizes
    bool splitterChosen_ = false;  // by the user, or read from the settings
    bool treeFitPending_ = false;  // the tree's minimum is raised until it has its width
    int treeWidthWanted_ = -1;
    int signalCloseAttempts_ = 0;
    QString closeSignal_;                        // the signal that closed the window
    QString closeWaitText_;                      // what the close waits for, as last told
    std::set<const CDeviceEx*> closeCancelled_;  // updates the close cancelled at its limit

    QSplitter* splitterMain_ = nullptr;
    QTreeWidget* tvMain_ = nullptr;
    QStackedWidget* pctrlTasks_ = nullptr;
    QLabel* lblHeader_ = nullptr;
    QLabel* statusPanel0_ = nullptr;
    QLabel* statusPanel1_ = nullptr;
    QPlainTextEdit* redtLog_ = nullptr;
    CFixturePage* tshDevice_ = nullptr;
    QWidget* tshApp_ = nullptr;
    CSettingsPage* tshProgramSettings_ = nullptr;
    QWidget* tshLog_ = nullptr;
    class CFleetPage* tshFleet_ = nullptr;
    class CHistoryPage* tshHistory_ = nullptr;
    // The pages of a fixture's child nodes, in the order of the nodes.
    struct SFixturePageNode {
        CFixturePage* page;
        QString text;
        int image;
    };
    std::vector<SFixturePageNode> fixturePages_;
    QWidget* tshChangeSerials_ = nullptr;
    QTreeWidgetItem* programNode_ = nullptr;
    QMenu* popupMenuTV_ = nullptr;
    QAction* mnuRemoveDevice_ = nullptr;
    QAction* mnuRefreshDevice_ = nullptr;
    QAction* mnuSetFactorySettings_ = nullptr;
    QAction* mnuIdentifyDevice_ = nullptr;
    QAction* mnuRestartDevice_ = nullptr;
    QAction* mnuReconnect_ = nullptr;
    QMenu* popupMenuProgram_ = nullptr;
    QMenu* mnuFixture_ = nullptr;
    QAction* mnuSaveSupportBundle_ = nullptr;
    std::unique_ptr<CSupportBundleSave> bundleSave_;
    // Reports' boxes, shown one at a time without holding whoever reported.
    class CBoxQueue* boxes_ = nullptr;

    CRELog log_;
    std::unique_ptr<CSystemMessagesLog> sysLog_;
};
