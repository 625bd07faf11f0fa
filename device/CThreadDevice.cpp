#include "CThreadDevice.h"

#include <pthread.h>

#include <chrono>

#include "comm/CommErrors.h"
#include "device/CDeviceEx.h"
#include "device/ThreadGuard.h"

namespace {
thread_local CThreadDevice* currentJob = nullptr;
}  // namespace

CThreadDevice* CThreadDevice::Current() {
    return currentJob;
}

CThreadDevice::CThreadDevice(std::unique_ptr<SJobRecord> record,
                             std::function<void(CThreadDevice&)> onEnd)
    : record_(std::move(record)), onEnd_(std::move(onEnd)) {}

CThreadDevice::~CThreadDevice() {
    Cancel();
    Join();
}

void CThreadDevice::Start() {
    thread_ = std::thread([this] { Execute(); });
}

void CThreadDevice::Cancel() {
    {
        std::lock_guard lock(mutex_);
        record_->cancel = true;
    }
    cancelled_.notify_all();
}

void CThreadDevice::Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

bool CThreadDevice::WaitCancellable(int ms) {
    std::unique_lock lock(mutex_);
    return cancelled_.wait_for(lock, std::chrono::milliseconds(ms),
                               [this] { return record_->cancel.load(); });
}

void CThreadDevice::Execute() {
    pthread_setname_np(pthread_self(), record_->name.substr(0, 15).c_str());
    SCoreContext& context = record_->device->Context();
    currentJob = this;
    // A job ended by an exception failed, whatever it had done.
    record_->failure = RunGuarded(context, record_->name, [this] { record_->result = RunJob(); });
    if (!record_->failure.empty())
        record_->result = err::kCommon;
    currentJob = nullptr;
    context.queue->Send([this] { onEnd_(*this); });
    ended_ = true;
    context.queue->Notify();
}

int CThreadDevice::RunInit() {
    CDeviceEx& device = *record_->device;
    bool wasOpen = false;
    int rc = err::kCommon;
    for (int attempt = 0; attempt < CDeviceEx::kInitOpenAttempts && !record_->cancel; ++attempt) {
        if (attempt > 0 && WaitCancellable(device.Timings().openRetryWaitMs))
            break;
        rc = device.Open(wasOpen);
        if (rc == err::kSuccess)
            break;
    }
    if (rc != err::kSuccess) {
        device.NameByBridgeWhereUnread();
        return record_->cancel ? deverr::kCancelled : rc;
    }
    rc = record_->cancel ? deverr::kCancelled : device.ReadDeviceData();
    const int closed = device.Close(wasOpen);
    return rc != err::kSuccess ? rc : closed;
}

int CThreadDevice::RunJob() {
    CDeviceEx& device = *record_->device;
    std::string text;
    int rc;
    switch (record_->jobKind) {
        case EJobKind::kInit:
            return RunInit();
        case EJobKind::kRestart:
            return device.Restart();
        case EJobKind::kServiceLog:
            if (!device.Capabilities().serviceLog)
                return err::kUnknownCommand;
            rc = device.ReadLog(text, ELogType::kService);
            device.AppendDiagnosticsText(text);
            return rc;
        case EJobKind::kErrorLog:
            rc = device.ReadLog(text, ELogType::kError);
            device.AppendDiagnosticsText(text);
            return rc;
        case EJobKind::kIdentify:
            return device.Identify();
        default:
            return err::kCommon;
    }
}
