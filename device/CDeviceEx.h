#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/CDevice.h"
#include "device/CProgressLock.h"
#include "device/CThreadDevice.h"
#include "device/DeviceKinds.h"

class CDeviceEx;

// A thread of a device besides its job thread: the firmware version check and the update.
// When Run has returned, onEnd runs on the main thread; the thread is joined later.
class CDeviceWorker {
  public:
    CDeviceWorker(std::string name, CDeviceEx& device);
    virtual ~CDeviceWorker();
    CDeviceWorker(const CDeviceWorker&) = delete;
    CDeviceWorker& operator=(const CDeviceWorker&) = delete;

    void Start(std::function<void(CDeviceWorker&)> onEnd);
    virtual void Cancel();
    bool Cancelled() const { return cancel_; }
    bool Ended() const { return ended_; }
    void Join();
    std::thread::id Id() const { return thread_.get_id(); }
    int Result() const { return result_; }
    // The text of an exception that ended the body (the result is -1 then), else empty.
    std::string FailureText() const;
    const std::string& Name() const { return name_; }
    CDeviceEx& Device() { return device_; }

    // Waits up to ms or until cancelled; true when cancelled.
    bool WaitCancellable(int ms);
    // The worker the calling thread runs, or none.
    static CDeviceWorker* Current();

  protected:
    virtual int Run() = 0;

    CDeviceEx& device_;

  private:
    void Execute();

    const std::string name_;
    std::function<void(CDeviceWorker&)> onEnd_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable cancelled_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> ended_{false};
    std::atomic<int> result_{0};
    std::string failure_;  // guarded by mutex_
};

// The device the front end creates per fixture: a busy counter that the front end hears of,
// a status text, the diagnostics text and the job thread.
class CDeviceEx : public CDevice {
  public:
    static constexpr int kInitOpenAttempts = 10;

    // One program component offered for the update, with what the fixture has installed.
    struct SUpdateListEntry {
        enum class EInstalledState { kUnknown = 0, kInstalled = 1, kNotInstalled = 2, kNoInfo = 3 };
        std::string description;
        uint16_t pgmId = 0;
        std::string fileName;  // without the folder; empty when no file was found
        // The file holds its version block and nothing to write.
        bool imageMissing = false;
        // SHA-256 of the whole file when it was listed: the update writes that file or none.
        std::string fileSha256;
        std::array<uint16_t, 4> updateVersion{};
        std::string updateDate;
        std::string updateTime;
        bool optional = false;
        EInstalledState installedState = EInstalledState::kUnknown;
        std::array<uint16_t, 4> installedVersion{};
        std::string installedDate;
        std::string installedTime;
        bool selected = false;
    };
    // Guarded by the context's progress lock: read and written through WithProgress.
    struct SUpdateProgress {
        bool updating = false;
        bool cancelAllowed = true;
        int totalProgress = 0;    // 0 to 1000
        int fileProgress = 0;     // 0 to 1000
        std::string pendingText;  // update log text the front end has not shown yet
        // The update went through, but an optional component failed: its code is the result.
        bool onlyOptionalFailed = false;
        bool cancelled = false;     // the update ended for a cancel
        uint16_t writingPgmId = 0;  // the component being erased or written; 0 between them
        bool erasing = false;
        // Each component the update began to write, in order, with how it ended.
        struct SComponentOutcome {
            static constexpr int kCancelled = 1;  // a cancel broke the transfer off
            uint16_t pgmId = 0;
            int result = 0;  // 0, an error, or kCancelled
            SUpdateListEntry::EInstalledState installedState =
                SUpdateListEntry::EInstalledState::kUnknown;
            std::array<uint16_t, 4> installedVersion{};  // as read back
            std::array<uint16_t, 4> versionBefore{};     // as listed before the update
            std::string fileName;
            std::string fileSha256;
            int blocksSent = 0;
            long long durationMs = 0;
        };
        std::vector<SComponentOutcome> outcomes;
        // The update ended with the main program erased and not written again.
        bool leftWithoutMainProgram = false;
        long long durationMs = 0;  // of the last update, once it ended
    };

    CDeviceEx(const SKnownFixture& entry, SCoreContext& context);
    ~CDeviceEx() override;

    int WriteDMXSettings() override;
    int WriteFanMode() override;
    int Identify() override;
    int SetFactoryDefaults() override;
    int ReadLog(std::string& text, ELogType logType) override;
    int ReadDeviceData() override;
    int Restart() override;
    int Reconnect() override;

    int BusyCount() const;
    bool IsBusy() const { return BusyCount() > 0; }
    std::string StatusText() const;
    std::string DiagnosticsText() const;
    void ClearDiagnosticsText();
    void SetStatusText(const std::string& text);
    // Always ends with a "/".
    std::string UpdateFolder() const;
    void SetUpdateFolder(const std::string& folder);
    std::string FileWildcards() const;
    void SetFileWildcards(const std::string& wildcards);

    // The update list belongs to the main thread, and to the check or update thread while
    // one runs (the device is busy then).
    std::vector<SUpdateListEntry>& UpdateList() { return updateList_; }
    const std::vector<SUpdateListEntry>& UpdateList() const { return updateList_; }
    // Runs fn on the progress record and the whole update log under the context's progress
    // lock; false when the lock was not got within limit (fn did not run then).
    using ProgressAccess = std::function<void(SUpdateProgress& progress, std::string& log)>;
    bool WithProgress(CProgressLock::Milliseconds limit, const ProgressAccess& fn);
    // The same, waiting as long as it takes.
    void WithProgress(const ProgressAccess& fn);
    // Copies of the record and of the whole log, waiting as long as it takes.
    SUpdateProgress ProgressSnapshot();
    std::string UpdateLogSnapshot();
    // Inside a run of the context's progressLock only (a front end that must check, under
    // the lock, that the device is still there first).
    SUpdateProgress& UpdateProgressRecord() { return progress_; }
    std::string& UpdateLogText() { return updateLog_; }

    // Starts the installed-version check; the front end hears of its end by VersionsChecked.
    void StartVersionCheck(std::unique_ptr<CDeviceWorker> thread);
    // Starts the update; the front end hears of its end by UpdateFinished.
    void StartUpdate(std::unique_ptr<CDeviceWorker> thread);
    void CancelUpdate();
    bool VersionCheckRunning() const;
    bool UpdateRunning() const;

    // Starts a job on the device's thread; the front end hears of its end by JobDone.
    void StartJob(EJobKind jobKind, EReplyKind replyKind);
    bool JobRunning() const;
    // Main thread: cancels the running threads and waits for them, keeping the queue running.
    void WaitForThreads();
    // The two halves of that wait, for a front end that keeps its own events running too:
    // cancel, then wait until ThreadsEnded() before WaitForThreads joins at once.
    void CancelThreads();
    bool ThreadsEnded() const;
    // Main thread: a thread of the device waits in a Send whose task runs further down the
    // stack (a box open in it), so it cannot end before the caller has returned.
    bool ThreadHeldBelow() const;

    SCoreContext& Context() { return context_; }
    void AppendDiagnosticsText(const std::string& text);
    // The text of the last log read that succeeded, and which log it was.
    std::string LastLogText() const;
    ELogType LastLogType() const;
    // What the read after the last settings write gave: 0, or why it failed.
    int ReadBackResult() const;
    // The DMX and fan settings as the fixture last told them.
    SSettingValues LastReadSettings() const;
    // Takes back the changes not written, so the settings are the fixture's again.
    void DiscardDMXChanges();
    void DiscardFanChange();

  protected:
    // The reads inside the init read count as operations of their own.
    int ReadFanModeStep(SData& data) override;
    int ReadDMXSettingsStep(SData& data) override;
    bool SleepCancellable(int ms) override;
    bool Cancelled() const override;

  private:
    void ChangeBusy(int delta);
    int Busy(const char* status, const std::function<int()>& operation);
    void JobEnded(CThreadDevice& thread);  // main thread
    void JoinEndedThreads();
    void StartWorker(std::unique_ptr<CDeviceWorker>& slot, std::unique_ptr<CDeviceWorker> thread,
                     const char* status, std::function<void(CDeviceWorker&)> onEnd);
    void VersionCheckTerminated(CDeviceWorker& thread);  // main thread
    void UpdateTerminated(CDeviceWorker& thread);        // main thread
    void WorkerEnded(std::unique_ptr<CDeviceWorker>& slot, CDeviceWorker& thread);

    // A settings write, then the read of what the fixture holds now; the front ends hear
    // what it was before, what was written and what was read back.
    int WriteSettings(SOperationDone::EKind kind, const char* status,
                      const std::function<int()>& write, const std::function<int()>& readBack);
    SSettingValues ValuesOf(const SData& data) const;
    void ReportOperation(const SOperationDone& done);

    mutable std::mutex mutex_;  // busy count, texts, threads
    SSettingValues lastRead_;   // as the fixture last told them
    int readBackResult_ = 0;
    std::string lastLogText_;
    ELogType lastLogType_ = ELogType::kService;
    int busy_ = 0;
    std::string status_;
    std::string diagnostics_;
    std::string updateFolder_;
    std::unique_ptr<CThreadDevice> job_;
    std::vector<std::unique_ptr<CThreadDevice>> ended_;  // to be joined
    std::string fileWildcards_ = "*.hey";
    std::vector<SUpdateListEntry> updateList_;
    SUpdateProgress progress_;
    std::string updateLog_;
    std::unique_ptr<CDeviceWorker> versionCheck_;
    std::unique_ptr<CDeviceWorker> update_;
    std::vector<std::unique_ptr<CDeviceWorker>> endedWorkers_;  // to be joined
};
