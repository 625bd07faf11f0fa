#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "device/DeviceKinds.h"

class CDeviceEx;

// One job of a device, as its thread runs it.
struct SJobRecord {
    std::string name = "ThreadDevice";
    CDeviceEx* device = nullptr;
    EJobKind jobKind = EJobKind::kInit;
    EReplyKind replyKind = EReplyKind::kConnect;
    int result = 0;
    std::string failure;  // the text of an exception that ended the job
    std::atomic<bool> cancel{false};
};

// The thread that runs one job of a device. When the job has ended, onEnd runs on the
// main thread (the device's terminate handling); the thread is joined later.
class CThreadDevice {
  public:
    CThreadDevice(std::unique_ptr<SJobRecord> record, std::function<void(CThreadDevice&)> onEnd);
    ~CThreadDevice();

    void Start();
    void Cancel();
    bool Ended() const { return ended_; }
    void Join();
    std::thread::id Id() const { return thread_.get_id(); }
    SJobRecord& Record() { return *record_; }

    // Waits up to ms or until the job is cancelled; true when cancelled.
    bool WaitCancellable(int ms);
    bool Cancelled() const { return record_->cancel; }
    // The job the calling thread runs, or none.
    static CThreadDevice* Current();

  private:
    void Execute();
    int RunJob();
    int RunInit();

    std::unique_ptr<SJobRecord> record_;
    std::function<void(CThreadDevice&)> onEnd_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cancelled_;
    std::atomic<bool> ended_{false};
};
