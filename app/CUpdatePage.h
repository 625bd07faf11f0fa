#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "app/CFixturePage.h"
#include "device/CDeviceEx.h"
#include "update/CThreadUpdate.h"

class CProgressGauge;
class CUpdateListView;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class IPageHost;
struct SComponentLimit;
struct SUpdateRow;

// tshUpdate: the update list of the selected fixture, the check of its installed versions,
// the update with its progress and log.
//
// The update list belongs to the check or update thread while one runs; the page then never
// rebuilds it and reads only what those threads leave alone (descriptions, files, update
// versions, ticks).
class CUpdatePage : public CFixturePage {
    Q_OBJECT

  public:
    CUpdatePage(IPageHost& window, QWidget* parent = nullptr);

    // Renews the list on every show, not only for another device.
    void Show(CDeviceEx& device, bool otherDevice) override;
    // Shows the device's update list as it stands.
    void Fill(CDeviceEx& device) override;
    // Enables the controls for the device the page shows. ready is not used: an update
    // running keeps its cancel button, which the page decides on itself.
    void EvaluateState(CDeviceEx& device, bool ready) override;
    // Starts the check of the installed versions, where the fixture asks for it on connect.
    void FixtureAdded(CDeviceEx& device) override;
    // Reads the device's update list and starts the check of its installed versions.
    void CheckInstalledVersions(CDeviceEx& device);

    void VersionsChecked(CDeviceEx& device, int result) override;
    void UpdateProgress(CDeviceEx& device) override;
    void UpdateFinished(CDeviceEx& device, int result) override;

    // How the updates started from here wait; tests shorten them.
    void SetUpdateTimings(const SUpdateTimings& timings) { updateTimings_ = timings; }

  private:
    // The list (CUpdatePage.cpp).
    bool UpdateList(CDeviceEx& device);
    void RefreshVersions(CDeviceEx& device, bool preselect);
    bool ListShows(const CDeviceEx& device) const;
    SUpdateRow Row(const SUpdateListEntry& entry, bool installedKnown,
                   const SComponentLimit& limit) const;
    SComponentLimit Limit(const CDeviceEx& device, const SUpdateListEntry& entry) const;
    void cmdBrowseUpdatePathClick();
    void cmdCheckUpdateClick();

    // Ticks and their questions (CUpdatePageTick.cpp).
    void TickRequested(uint16_t pgmId, bool ticked);
    bool ConfirmTick(CDeviceEx& device, uint16_t pgmId, bool& checkNow);
    // Why the installed bootloaders keep entry from a tick now; empty when they do not.
    std::string NotTickableText(const CDeviceEx& device, const SUpdateListEntry& entry) const;

    // Start, progress and end of an update (CUpdatePageRun.cpp).
    void cmdStartUpdateClick();
    // Asks before a cancel that leaves the fixture without its main program; true to cancel.
    bool ConfirmCancel(CDeviceEx& device);
    void ShowTimeLeft(CDeviceEx& device, int total, bool updating);
    void ShowProgress(CDeviceEx& device);
    void AppendLog(const std::string& text);
    void WriteUpdateLog(CDeviceEx& device);
    bool OptionalComponentFailed(CDeviceEx& device, int result);
    bool UpdateCancelled(CDeviceEx& device);
    // A worker's result told in a box that does not hold the worker: the window's queue.
    void NotifyWarning(const std::string& text, const std::string& caption);

    IPageHost& window_;
    SUpdateTimings updateTimings_;
    // The device whose entries lvUpdates shows; its FTDI serial guards against a new device
    // at the address of a deleted one.
    const CDeviceEx* listDevice_ = nullptr;
    std::string listSerial_;
    // Set by the check asked for in the tick question, until its end refreshed the list.
    const CDeviceEx* ticksHeld_ = nullptr;

    QLineEdit* edtUpdatePath_ = nullptr;
    QPushButton* cmdBrowseUpdatePath_ = nullptr;
    CUpdateListView* lvUpdates_ = nullptr;
    QPushButton* cmdCheckUpdate_ = nullptr;
    CProgressGauge* cgTotalProgress_ = nullptr;
    CProgressGauge* cgFileProgress_ = nullptr;
    QPlainTextEdit* redtLogUpdate_ = nullptr;
    QPushButton* cmdStartUpdate_ = nullptr;
    QLabel* lblTimeLeft_ = nullptr;

    // The updates started from here, by FTDI serial: for the time left and the cancel.
    struct SStarted {
        std::chrono::steady_clock::time_point started;
        bool mainMissing = false;  // the fixture had no main program
    };
    std::map<std::string, SStarted> started_;
};

// True while the version check or the update of the device holds its update list.
bool WorkerHoldsUpdateList(const CDeviceEx& device);
