#include "CDeviceEx.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

#include "comm/CommErrors.h"
#include "device/ThreadGuard.h"

namespace {
thread_local CDeviceWorker* currentWorker = nullptr;
}  // namespace

CDeviceWorker* CDeviceWorker::Current() {
    return currentWorker;
}

std::string CDeviceWorker::FailureText() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

CDeviceWorker::CDeviceWorker(std::string name, CDeviceEx& device)
    : device_(device), name_(std::move(name)) {}

CDeviceWorker::~CDeviceWorker() {
    Cancel();
    Join();
}

void CDeviceWorker::Start(std::function<void(CDeviceWorker&)> onEnd) {
    onEnd_ = std::move(onEnd);
    thread_ = std::thread([this] { Execute(); });
}

void CDeviceWorker::Execute() {
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    SCoreContext& context = device_.Context();
    currentWorker = this;
    // A body ended by an exception failed, whatever it had done.
    const std::string failure = RunGuarded(context, name_, [this] { result_ = Run(); });
    if (!failure.empty()) {
        std::lock_guard lock(mutex_);
        failure_ = failure;
        result_ = err::kCommon;
    }
    currentWorker = nullptr;
    context.queue->Send([this] { onEnd_(*this); });
    ended_ = true;
    context.queue->Notify();
}

void CDeviceWorker::Cancel() {
    {
        std::lock_guard lock(mutex_);
        cancel_ = true;
    }
    cancelled_.notify_all();
}

void CDeviceWorker::Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

bool CDeviceWorker::WaitCancellable(int ms) {
    std::unique_lock lock(mutex_);
    return cancelled_.wait_for(lock, std::chrono::milliseconds(ms),
                               [this] { return cancel_.load(); });
}

CDeviceEx::CDeviceEx(const SKnownFixture& entry, SCoreContext& context) : CDevice(entry, context) {}

CDeviceEx::~CDeviceEx() {
    WaitForThreads();
}

int CDeviceEx::BusyCount() const {
    std::lock_guard lock(mutex_);
    return busy_;
}

std::string CDeviceEx::StatusText() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::string CDeviceEx::DiagnosticsText() const {
    std::lock_guard lock(mutex_);
    return diagnostics_;
}

void CDeviceEx::SetStatusText(const std::string& text) {
    std::lock_guard lock(mutex_);
    status_ = text;
}

bool CDeviceEx::WithProgress(CProgressLock::Milliseconds limit, const ProgressAccess& fn) {
    return context_.progressLock.Run(limit, [&] { fn(progress_, updateLog_); });
}

void CDeviceEx::WithProgress(const ProgressAccess& fn) {
    context_.progressLock.Run([&] { fn(progress_, updateLog_); });
}

CDeviceEx::SUpdateProgress CDeviceEx::ProgressSnapshot() {
    SUpdateProgress copy;
    context_.progressLock.Run([&] { copy = progress_; });
    return copy;
}

std::string CDeviceEx::UpdateLogSnapshot() {
    std::string copy;
    context_.progressLock.Run([&] { copy = updateLog_; });
    return copy;
}

std::string CDeviceEx::UpdateFolder() const {
    std::lock_guard lock(mutex_);
    return updateFolder_;
}

void CDeviceEx::SetUpdateFolder(const std::string& folder) {
    std::lock_guard lock(mutex_);
    updateFolder_ = folder;
    if (!updateFolder_.empty() && updateFolder_.back() != '/')
        updateFolder_ += '/';
}

std::string CDeviceEx::FileWildcards() const {
    std::lock_guard lock(mutex_);
    return fileWildcards_;
}

void CDeviceEx::SetFileWildcards(const std::string& wildcards) {
    std::lock_guard lock(mutex_);
    fileWildcards_ = wildcards;
}

void CDeviceEx::ClearDiagnosticsText() {
    std::lock_guard lock(mutex_);
    diagnostics_.clear();
}

void CDeviceEx::AppendDiagnosticsText(const std::string& text) {
    std::lock_guard lock(mutex_);
    diagnostics_ += text;
}

void CDeviceEx::ChangeBusy(int delta) {
    int count;
    {
        std::lock_guard lock(mutex_);
        busy_ += delta;
        count = busy_;
    }
    context_.Send([this, count](CCoreEvents& events) { events.RefreshView(*this, count); });
}

int CDeviceEx::Busy(const char* status, const std::function<int()>& operation) {
    // Ends the operation also when an exception leaves it, so the device does not stay busy.
    class CEnd {
      public:
        CEnd(CDeviceEx& device, std::string outer) : device_(device), outer_(std::move(outer)) {}
        ~CEnd() {
            {
                // A nested operation gives the status back to the one around it.
                std::lock_guard lock(device_.mutex_);
                device_.status_ = outer_;
            }
            device_.ChangeBusy(-1);
        }
        CEnd(const CEnd&) = delete;
        CEnd& operator=(const CEnd&) = delete;

      private:
        CDeviceEx& device_;
        std::string outer_;
    };
    std::string outer;
    {
        std::lock_guard lock(mutex_);
        outer = status_;
        status_ = status;
    }
    ChangeBusy(+1);
    CEnd end(*this, std::move(outer));
    return operation();
}

int CDeviceEx::ReadDeviceData() {
    return Busy("Init device...", [this] { return CDevice::ReadDeviceData(); });
}
int CDeviceEx::Restart() {
    return Busy("Restart device...", [this] { return CDevice::Restart(); });
}
int CDeviceEx::Reconnect() {
    SOperationDone done;
    done.kind = SOperationDone::kReconnect;
    done.result = Busy("Reconnect device...", [this] { return CDevice::Reconnect(); });
    ReportOperation(done);
    return done.result;
}
int CDeviceEx::Identify() {
    return Busy("Identify...", [this] { return CDevice::Identify(); });
}
int CDeviceEx::SetFactoryDefaults() {
    SOperationDone done;
    done.kind = SOperationDone::kFactoryReset;
    done.result = Busy("Set factory defaults...", [this] { return CDevice::SetFactoryDefaults(); });
    ReportOperation(done);
    return done.result;
}
int CDeviceEx::ReadDMXSettingsStep(SData& data) {
    const int rc = Busy("Read DMX settings...", [&] { return CDevice::ReadDMXSettingsStep(data); });
    if (rc == err::kSuccess) {
        std::lock_guard lock(mutex_);
        lastRead_.dmxAddress = data.dmxAddress;
        lastRead_.dmxMode = data.dmxMode;
        lastRead_.signalLossMode = data.signalLossMode;
    }
    return rc;
}
int CDeviceEx::WriteDMXSettings() {
    return WriteSettings(
        SOperationDone::kDmxWrite, "Write DMX settings",
        [this] { return CDevice::WriteDMXSettings(); }, [this] { return ReadDMXSettings(); });
}
int CDeviceEx::ReadFanModeStep(SData& data) {
    const int rc = Busy("Read fan settings...", [&] { return CDevice::ReadFanModeStep(data); });
    if (rc == err::kSuccess) {
        std::lock_guard lock(mutex_);
        lastRead_.fanMode = data.fanMode;
    }
    return rc;
}
int CDeviceEx::WriteFanMode() {
    return WriteSettings(
        SOperationDone::kFanWrite, "Write fan settings...",
        [this] { return CDevice::WriteFanMode(); }, [this] { return ReadFanMode(); });
}
int CDeviceEx::ReadLog(std::string& text, ELogType logType) {
    const int rc = Busy("Read log...", [&] { return CDevice::ReadLog(text, logType); });
    if (rc == err::kSuccess) {
        std::lock_guard lock(mutex_);
        lastLogText_ = text;
        lastLogType_ = logType;
    }
    return rc;
}

std::string CDeviceEx::LastLogText() const {
    std::lock_guard lock(mutex_);
    return lastLogText_;
}

ELogType CDeviceEx::LastLogType() const {
    std::lock_guard lock(mutex_);
    return lastLogType_;
}

int CDeviceEx::ReadBackResult() const {
    std::lock_guard lock(mutex_);
    return readBackResult_;
}

SSettingValues CDeviceEx::LastReadSettings() const {
    std::lock_guard lock(mutex_);
    return lastRead_;
}

void CDeviceEx::DiscardDMXChanges() {
    const SSettingValues read = LastReadSettings();
    RestoreDMXSettings(read.dmxAddress, read.dmxMode, read.signalLossMode);
}

void CDeviceEx::DiscardFanChange() {
    RestoreFanMode(LastReadSettings().fanMode);
}

SSettingValues CDeviceEx::ValuesOf(const SData& data) const {
    return {data.dmxAddress, data.dmxMode, data.signalLossMode, data.fanMode};
}

void CDeviceEx::ReportOperation(const SOperationDone& done) {
    context_.Send([this, &done](CCoreEvents& events) { events.OperationDone(*this, done); });
}

int CDeviceEx::WriteSettings(SOperationDone::EKind kind, const char* status,
                             const std::function<int()>& write,
                             const std::function<int()>& readBack) {
    SOperationDone done;
    done.kind = kind;
    {
        std::lock_guard lock(mutex_);
        done.before = lastRead_;
        readBackResult_ = err::kSuccess;
    }
    done.written = ValuesOf(Data());
    done.result = Busy(status, write);
    if (done.result == err::kSuccess) {
        done.readBackTried = true;
        done.readBackResult = readBack();
        done.readBack = ValuesOf(Data());
        std::lock_guard lock(mutex_);
        readBackResult_ = done.readBackResult;
    }
    ReportOperation(done);
    return done.result;
}

bool CDeviceEx::SleepCancellable(int ms) {
    if (CThreadDevice* job = CThreadDevice::Current(); job && job->Record().device == this)
        return job->WaitCancellable(ms);
    if (CDeviceWorker* worker = CDeviceWorker::Current(); worker && &worker->Device() == this)
        return worker->WaitCancellable(ms);
    return CDevice::SleepCancellable(ms);
}

bool CDeviceEx::Cancelled() const {
    if (CThreadDevice* job = CThreadDevice::Current(); job && job->Record().device == this)
        return job->Cancelled();
    if (CDeviceWorker* worker = CDeviceWorker::Current(); worker && &worker->Device() == this)
        return worker->Cancelled();
    return false;
}

void CDeviceEx::StartJob(EJobKind jobKind, EReplyKind replyKind) {
    JoinEndedThreads();
    ChangeBusy(+1);
    auto record = std::make_unique<SJobRecord>();
    record->device = this;
    record->jobKind = jobKind;
    record->replyKind = replyKind;
    auto thread = std::make_unique<CThreadDevice>(
        std::move(record), [this](CThreadDevice& ended) { JobEnded(ended); });
    CThreadDevice* started = thread.get();
    {
        std::lock_guard lock(mutex_);
        // One job at a time; a job still ending is joined with the others.
        if (job_)
            ended_.push_back(std::move(job_));
        job_ = std::move(thread);
    }
    started->Start();
}

bool CDeviceEx::JobRunning() const {
    std::lock_guard lock(mutex_);
    return job_ != nullptr;
}

void CDeviceEx::JobEnded(CThreadDevice& thread) {
    SJobRecord& record = thread.Record();
    if (!context_.terminating) {
        const SJobDone done{this, record.replyKind, record.result, record.failure};
        context_.events->JobDone(done);
    }
    ChangeBusy(-1);
    std::lock_guard lock(mutex_);
    if (job_.get() == &thread)
        ended_.push_back(std::move(job_));
}

void CDeviceEx::JoinEndedThreads() {
    std::vector<std::unique_ptr<CThreadDevice>> ended;
    {
        std::lock_guard lock(mutex_);
        for (auto it = ended_.begin(); it != ended_.end();) {
            if ((*it)->Ended()) {
                ended.push_back(std::move(*it));
                it = ended_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& thread : ended)
        thread->Join();
    std::vector<std::unique_ptr<CDeviceWorker>> workers;
    {
        std::lock_guard lock(mutex_);
        for (auto it = endedWorkers_.begin(); it != endedWorkers_.end();) {
            if ((*it)->Ended()) {
                workers.push_back(std::move(*it));
                it = endedWorkers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    workers.clear();  // joins
}

void CDeviceEx::StartWorker(std::unique_ptr<CDeviceWorker>& slot,
                            std::unique_ptr<CDeviceWorker> thread, const char* status,
                            std::function<void(CDeviceWorker&)> onEnd) {
    JoinEndedThreads();
    SetStatusText(status);
    ChangeBusy(+1);
    CDeviceWorker* started = thread.get();
    {
        std::lock_guard lock(mutex_);
        if (slot)
            endedWorkers_.push_back(std::move(slot));
        slot = std::move(thread);
    }
    started->Start(std::move(onEnd));
}

void CDeviceEx::StartVersionCheck(std::unique_ptr<CDeviceWorker> thread) {
    StartWorker(versionCheck_, std::move(thread), "Check firmware versions...",
                [this](CDeviceWorker& ended) { VersionCheckTerminated(ended); });
}

void CDeviceEx::StartUpdate(std::unique_ptr<CDeviceWorker> thread) {
    StartWorker(update_, std::move(thread), "Start firmware update...",
                [this](CDeviceWorker& ended) { UpdateTerminated(ended); });
}

void CDeviceEx::CancelUpdate() {
    std::lock_guard lock(mutex_);
    if (update_ && !update_->Ended())
        update_->Cancel();
}

bool CDeviceEx::VersionCheckRunning() const {
    std::lock_guard lock(mutex_);
    return versionCheck_ != nullptr;
}

bool CDeviceEx::UpdateRunning() const {
    std::lock_guard lock(mutex_);
    return update_ != nullptr;
}

void CDeviceEx::VersionCheckTerminated(CDeviceWorker& thread) {
    if (!context_.terminating)
        context_.events->VersionsChecked(*this, thread.Result());
    SetStatusText("");
    ChangeBusy(-1);
    WorkerEnded(versionCheck_, thread);
}

void CDeviceEx::UpdateTerminated(CDeviceWorker& thread) {
    if (!context_.terminating)
        context_.events->UpdateFinished(*this, thread.Result());
    SetStatusText("");
    ChangeBusy(-1);
    WorkerEnded(update_, thread);
}

void CDeviceEx::WorkerEnded(std::unique_ptr<CDeviceWorker>& slot, CDeviceWorker& thread) {
    std::lock_guard lock(mutex_);
    if (slot.get() == &thread)
        endedWorkers_.push_back(std::move(slot));
}

void CDeviceEx::CancelThreads() {
    std::lock_guard lock(mutex_);
    for (auto* slot : {&versionCheck_, &update_})
        if (*slot)
            (*slot)->Cancel();
    for (auto& thread : endedWorkers_)
        thread->Cancel();
    if (job_)
        job_->Cancel();
    for (auto& thread : ended_)
        thread->Cancel();
}

bool CDeviceEx::ThreadsEnded() const {
    std::lock_guard lock(mutex_);
    if (job_ && !job_->Ended())
        return false;
    for (const auto& thread : ended_)
        if (!thread->Ended())
            return false;
    for (const auto* slot : {&versionCheck_, &update_})
        if (*slot && !(*slot)->Ended())
            return false;
    for (const auto& thread : endedWorkers_)
        if (!thread->Ended())
            return false;
    return true;
}

bool CDeviceEx::ThreadHeldBelow() const {
    const CMainThreadQueue& queue = *context_.queue;
    const auto held = [&](const auto& thread) {
        return thread && !thread->Ended() && queue.SendRunning(thread->Id());
    };
    std::lock_guard lock(mutex_);
    return held(job_) || held(versionCheck_) || held(update_) ||
           std::any_of(ended_.begin(), ended_.end(), held) ||
           std::any_of(endedWorkers_.begin(), endedWorkers_.end(), held);
}

void CDeviceEx::WaitForThreads() {
    CancelThreads();
    while (!context_.queue->WaitUntil([this] { return ThreadsEnded(); },
                                      std::chrono::milliseconds(1000))) {
    }
    std::unique_ptr<CThreadDevice> job;
    {
        std::lock_guard lock(mutex_);
        job = std::move(job_);
    }
    if (job)
        job->Join();
    std::vector<std::unique_ptr<CDeviceWorker>> ended;
    {
        std::lock_guard lock(mutex_);
        for (auto* slot : {&versionCheck_, &update_})
            if (*slot)
                ended.push_back(std::move(*slot));
    }
    ended.clear();  // joins
    JoinEndedThreads();
}
