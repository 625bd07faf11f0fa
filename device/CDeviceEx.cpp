#include "CDeviceEx.h"

#include <chrono>

#include "comm/CommErrors.h"

namespace {
constexpr int kFileNotFound = -200;
constexpr int kIniNotAccessible = -201;

constexpr SErrorText kDeviceExErrors[] = {
    {err::kSuccess, "Success"},
    {err::kCommon, "Common error"},
    {kFileNotFound, "File not found"},
    {kIniNotAccessible, "Unable to access ini file"},
};
}  // namespace

CDeviceEx::CDeviceEx(const SKnownFixture& entry, SCoreContext& context) : CDevice(entry, context) {}

CDeviceEx::~CDeviceEx() {
    WaitForThreads();
}

bool CDeviceEx::GetErrorDescription(int code, std::string& text) const {
    const char* found = nullptr;
    if (LookupErrorText(kDeviceExErrors, code, found)) {
        text = found;
        return true;
    }
    if (CDevice::GetErrorDescription(code, text))
        return true;
    std::lock_guard lock(mutex_);
    if (job_ && job_->GetErrorDescription(code, text))
        return true;
    text = kNoErrorDescription;
    return false;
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
    std::string outer;
    {
        std::lock_guard lock(mutex_);
        outer = status_;
        status_ = status;
    }
    ChangeBusy(+1);
    const int rc = operation();
    {
        // A nested operation gives the status back to the one around it.
        std::lock_guard lock(mutex_);
        status_ = outer;
    }
    ChangeBusy(-1);
    return rc;
}

int CDeviceEx::ReadDeviceData() {
    return Busy("Init device...", [this] { return CDevice::ReadDeviceData(); });
}
int CDeviceEx::Restart() {
    return Busy("Restart device...", [this] { return CDevice::Restart(); });
}
int CDeviceEx::Reconnect() {
    return Busy("Reconnect device...", [this] { return CDevice::Reconnect(); });
}
int CDeviceEx::Identify() {
    return Busy("Identify...", [this] { return CDevice::Identify(); });
}
int CDeviceEx::SetFactoryDefaults() {
    return Busy("Set factory defaults...", [this] { return CDevice::SetFactoryDefaults(); });
}
int CDeviceEx::ReadDMXSettings() {
    return Busy("Read DMX settings...", [this] { return CDevice::ReadDMXSettings(); });
}
int CDeviceEx::WriteDMXSettings() {
    return Busy("Write DMX settings", [this] { return CDevice::WriteDMXSettings(); });
}
int CDeviceEx::ReadFanMode() {
    return Busy("Read fan settings...", [this] { return CDevice::ReadFanMode(); });
}
int CDeviceEx::WriteFanMode() {
    return Busy("Write fan settings...", [this] { return CDevice::WriteFanMode(); });
}
int CDeviceEx::ReadLog(std::string& text, int logType) {
    return Busy("Read log...", [&] { return CDevice::ReadLog(text, logType); });
}

void CDeviceEx::StartJob(int jobKind, int replyKind) {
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
        const SJobDone done{this, record.replyKind, record.result};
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
}

void CDeviceEx::WaitForThreads() {
    std::vector<CThreadDevice*> running;
    {
        std::lock_guard lock(mutex_);
        if (job_)
            running.push_back(job_.get());
        for (auto& thread : ended_)
            running.push_back(thread.get());
    }
    for (CThreadDevice* thread : running)
        thread->Cancel();
    auto allEnded = [&] {
        for (CThreadDevice* thread : running)
            if (!thread->Ended())
                return false;
        return true;
    };
    while (!context_.queue->WaitUntil(allEnded, std::chrono::milliseconds(1000))) {
    }
    std::unique_ptr<CThreadDevice> job;
    {
        std::lock_guard lock(mutex_);
        job = std::move(job_);
    }
    if (job)
        job->Join();
    JoinEndedThreads();
}
