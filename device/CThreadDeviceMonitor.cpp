#include "CThreadDeviceMonitor.h"

#include <pthread.h>
#include <strings.h>

#include <algorithm>
#include <chrono>

#include "device/ThreadGuard.h"

namespace {
constexpr const char* kThreadName = "ThreadDeviceMonitor";
}

CThreadDeviceMonitor::CThreadDeviceMonitor(SCoreContext& context,
                                           std::vector<std::string> supportedModels,
                                           SMonitorTimings timings)
    : context_(context), supportedModels_(std::move(supportedModels)), timings_(timings) {}

CThreadDeviceMonitor::~CThreadDeviceMonitor() {
    Stop();
}

void CThreadDeviceMonitor::Start() {
    thread_ = std::thread([this] { Run(); });
}

void CThreadDeviceMonitor::Stop() {
    if (!thread_.joinable())
        return;
    SetTerminate();
    while (!context_.queue->WaitUntil([this] { return ended_.load(); },
                                      std::chrono::milliseconds(1000))) {
    }
    thread_.join();
}

bool CThreadDeviceMonitor::Wait(int ms) {
    std::unique_lock lock(waitMutex_);
    return wake_.wait_for(lock, std::chrono::milliseconds(ms),
                          [this] { return terminate_.load(); });
}

void CThreadDeviceMonitor::Log(const std::string& text, uint32_t colour) {
    context_.Log({text, colour, logstyle::kNone});
}

bool CThreadDeviceMonitor::Supported(const std::string& description) const {
    return std::any_of(supportedModels_.begin(), supportedModels_.end(), [&](const auto& model) {
        return strcasecmp(model.c_str(), description.c_str()) == 0;
    });
}

void CThreadDeviceMonitor::Run() {
    pthread_setname_np(pthread_self(), std::string(kThreadName).substr(0, 15).c_str());
    if (!RunGuarded(context_, kThreadName, [this] { result_ = Loop(); }).empty())
        result_ = -1;  // ended by an exception
    ended_ = true;
    context_.queue->Notify();
}

int CThreadDeviceMonitor::Loop() {
    Log("DeviceMonitor: Started. Wait for connections.");
    std::vector<SBridgeDeviceInfo> nodes;
    while (!terminate_) {
        std::unique_lock<std::recursive_mutex> lock(context_.deviceOpenMutex, std::defer_lock);
        try {
            lock.lock();
        } catch (const std::system_error&) {
            Log("DeviceMonitor: Wait for granted access to connected devices failed! Exit "
                "DeviceMonitor...",
                logcolour::kRed);
            break;
        }
        uint32_t count = 0;
        if (context_.driver->CreateDeviceInfoList(count) != bridge::kOk)
            return kFtdiCreateListFailed;
        if (terminate_)
            break;
        nodes.clear();
        if (count != 0 && context_.driver->GetDeviceInfoList(nodes) != bridge::kOk)
            return kFtdiGetListFailed;
        lock.unlock();  // never held while the front end is told anything

        CheckNewFixtures(nodes);
        if (terminate_)
            break;
        CheckRemovedFixtures(nodes);
        ++cycles_;
        context_.queue->Notify();
        if (Wait(timings_.cycleMs))
            break;
        std::lock_guard known(knownMutex_);
        for (auto& entry : known_)
            entry.ageMs += static_cast<uint32_t>(timings_.cycleMs);
    }
    Log("DeviceMonitor: Stopped.");
    return 0;
}

void CThreadDeviceMonitor::CheckNewFixtures(const std::vector<SBridgeDeviceInfo>& nodes) {
    for (const auto& node : nodes) {
        if (terminate_)
            return;
        if (!Supported(node.description))
            continue;
        {
            std::lock_guard lock(knownMutex_);
            auto known = std::find_if(known_.begin(), known_.end(), [&](const auto& entry) {
                return entry.serial == node.serial;
            });
            if (known != known_.end()) {
                known->ageMs = 0;
                continue;
            }
        }
        Log("DeviceMonitor: " + node.description + " found. FTDI serial '" + node.serial + "'.");
        if (Wait(timings_.connectWaitMs))
            return;
        SKnownFixture entry{node.serial.substr(0, SKnownFixture::kSerialSize - 1),
                            node.description.substr(0, SKnownFixture::kDescriptionSize - 1), 0};
        {
            std::lock_guard lock(knownMutex_);
            known_.push_back(entry);
        }
        context_.Send([&entry](CCoreEvents& events) { events.DeviceConnected(entry); });
        std::lock_guard lock(knownMutex_);
        for (auto& known : known_)
            known.ageMs = 0;
    }
}

void CThreadDeviceMonitor::CheckRemovedFixtures(const std::vector<SBridgeDeviceInfo>& nodes) {
    std::vector<SKnownFixture> gone;
    {
        std::lock_guard lock(knownMutex_);
        for (auto it = known_.begin(); it != known_.end();) {
            bool seen = false;
            for (const auto& node : nodes) {
                if (node.flags & bridge::kFlagOpened)
                    continue;
                if ((!Supported(node.description) && node.handle != 0) ||
                    node.serial == it->serial) {
                    seen = true;
                    break;
                }
            }
            if (!seen && it->ageMs > timings_.removeAgeMs) {
                gone.push_back(*it);
                it = known_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& entry : gone) {
        Log("DeviceMonitor: " + entry.description + " probably removed. FTDI serial '" +
            entry.serial + "'.");
        context_.Send([&entry](CCoreEvents& events) { events.DeviceDisconnected(entry); });
    }
}

int CThreadDeviceMonitor::RemoveFixture(const std::string& serial) {
    SKnownFixture entry;
    {
        std::lock_guard lock(knownMutex_);
        auto known = std::find_if(known_.begin(), known_.end(),
                                  [&](const auto& e) { return e.serial == serial; });
        if (known == known_.end())
            return 0;
        entry = *known;
        known_.erase(known);
    }
    Log("DeviceMonitor: " + entry.description + " removed. FTDI serial '" + entry.serial + "'.");
    if (!terminate_)
        context_.Send([&entry](CCoreEvents& events) { events.DeviceDisconnected(entry); });
    return 1;
}
