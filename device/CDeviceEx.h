#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/CDevice.h"
#include "device/CThreadDevice.h"

// The device the front end creates per fixture: a busy counter that the front end hears of,
// a status text, the diagnostics text and the job thread.
class CDeviceEx : public CDevice {
  public:
    enum EJobKind {
        kJobInit = 0,
        kJobRestart = 1,
        kJobServiceLog = 2,
        kJobErrorLog = 3,
        kJobIdentify = 4,
    };
    enum EReplyKind {
        kReplyConnect = 0,
        kReplyRestart = 1,
        kReplyRefresh = 2,
        kReplyErrorLog = 3,
        kReplyServiceLog = 4,
        kReplyIdentify = 5,
    };
    static constexpr int kInitOpenAttempts = 10;

    CDeviceEx(const SKnownFixture& entry, SCoreContext& context);
    ~CDeviceEx() override;

    bool GetErrorDescription(int code, std::string& text) const override;
    int WriteDMXSettings() override;
    int ReadDMXSettings() override;
    int WriteFanMode() override;
    int ReadFanMode() override;
    int Identify() override;
    int SetFactoryDefaults() override;
    int ReadLog(std::string& text, int logType) override;
    int ReadDeviceData() override;
    int Restart() override;
    int Reconnect() override;

    int BusyCount() const;
    bool IsBusy() const { return BusyCount() > 0; }
    std::string StatusText() const;
    std::string DiagnosticsText() const;
    void ClearDiagnosticsText();
    const std::string& UpdateFolder() const { return updateFolder_; }
    void SetUpdateFolder(const std::string& folder) { updateFolder_ = folder; }

    // Starts a job on the device's thread; the front end hears of its end by JobDone.
    void StartJob(int jobKind, int replyKind);
    bool JobRunning() const;
    // Main thread: cancels the running threads and waits for them, keeping the queue running.
    void WaitForThreads();

    SCoreContext& Context() { return context_; }
    void AppendDiagnosticsText(const std::string& text);

  private:
    void ChangeBusy(int delta);
    int Busy(const char* status, const std::function<int()>& operation);
    void JobEnded(CThreadDevice& thread);  // main thread
    void JoinEndedThreads();

    mutable std::mutex mutex_;  // busy count, texts, threads
    int busy_ = 0;
    std::string status_;
    std::string diagnostics_;
    std::string updateFolder_;
    std::unique_ptr<CThreadDevice> job_;
    std::vector<std::unique_ptr<CThreadDevice>> ended_;  // to be joined
};
