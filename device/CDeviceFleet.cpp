#include "CDeviceFleet.h"

#include <algorithm>

CDeviceFleet::CDeviceFleet(CCoreEvents& frontEnd, std::shared_ptr<CBridgeDriver> driver,
                           std::string traceFile)
    : frontEnd_(frontEnd) {
    context_.driver = std::move(driver);
    context_.queue = &queue_;
    context_.events = this;
    context_.traceFileName = std::move(traceFile);
}

CDeviceFleet::~CDeviceFleet() {
    Shutdown();
}

void CDeviceFleet::AddObserver(IFleetObserver& observer) {
    observers_.push_back(&observer);
}

void CDeviceFleet::RemoveObserver(IFleetObserver& observer) {
    std::erase(observers_, &observer);
}

void CDeviceFleet::Tell(const std::function<void(IFleetObserver&)>& call) {
    // An observer may come or go while it is told.
    const std::vector<IFleetObserver*> observers = observers_;
    for (IFleetObserver* observer : observers)
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
            call(*observer);
}

void CDeviceFleet::CreateMonitor(std::vector<std::string> supportedModels,
                                 SMonitorTimings timings) {
    if (!monitor_)
        monitor_ =
            std::make_unique<CThreadDeviceMonitor>(context_, std::move(supportedModels), timings);
}

void CDeviceFleet::StartMonitor() {
    if (monitor_)
        monitor_->Start();
}

bool CDeviceFleet::Contains(const CDeviceEx* device) const {
    return device && std::any_of(devices_.begin(), devices_.end(),
                                 [device](const auto& d) { return d.get() == device; });
}

CDeviceEx* CDeviceFleet::Find(const std::string& serial) const {
    for (const auto& device : devices_)
        if (device->IsFTDISerial(serial))
            return device.get();
    return nullptr;
}

std::unique_ptr<CDeviceEx> CDeviceFleet::Take(DeviceList::iterator device) {
    std::unique_ptr<CDeviceEx> taken = std::move(*device);
    devices_.erase(device);
    Tell([&](IFleetObserver& o) { o.FixtureLost(*taken); });
    return taken;
}

void CDeviceFleet::DeviceConnected(const SKnownFixture& entry) {
    if (closing_ || context_.terminating)
        return;
    frontEnd_.DeviceConnected(entry);
    auto device = std::make_unique<CDeviceEx>(entry, context_);
    CDeviceEx* added = device.get();
    devices_.push_back(std::move(device));
    // Observers may set the device up: its init has not started yet.
    Tell([&](IFleetObserver& o) { o.FixtureAdded(*added); });
    if (Contains(added))
        added->StartJob(EJobKind::kInit, EReplyKind::kConnect);
}

void CDeviceFleet::DeviceDisconnected(const SKnownFixture& entry) {
    if (closing_)
        return;
    frontEnd_.DeviceDisconnected(entry);
    auto found = std::find_if(devices_.begin(), devices_.end(), [&](const auto& device) {
        return device->IsFTDISerial(entry.serial);
    });
    if (found == devices_.end())
        return;
    // Out of the list while its threads end, so nothing run meanwhile can reach it.
    std::unique_ptr<CDeviceEx> gone = Take(found);
    WaitForThreads(*gone);
    removed_.push_back(std::move(gone));
    queue_.ProcessPending();
}

void CDeviceFleet::WaitForThreads(CDeviceEx& device) {
    ++threadWaits_;
    device.CancelThreads();
    if (waitStep_) {
        // The step runs at least once, so what was posted before the wait is not held back.
        do {
            waitStep_();
        } while (!device.ThreadsEnded() && !device.ThreadHeldBelow());
    }
    // A thread whose report runs beneath this call (its box open) can end only once this has
    // returned: the device is left to end in its own time and deleted once idle.
    if (!device.ThreadHeldBelow())
        device.WaitForThreads();  // after the steps, it only joins
    --threadWaits_;
}

void CDeviceFleet::Retire(CDeviceEx& device) {
    auto listed = std::find_if(devices_.begin(), devices_.end(),
                               [&](const auto& d) { return d.get() == &device; });
    if (listed == devices_.end())
        return;
    Tell([&](IFleetObserver& o) { o.FixtureRetired(device); });
    removed_.push_back(Take(listed));
}

void CDeviceFleet::DeleteIdle(bool listedToo,
                              const std::function<void(CDeviceEx&, bool idle)>& visit) {
    if (listedToo)
        for (auto it = devices_.begin(); it != devices_.end();) {
            if ((*it)->IsBusy()) {
                ++it;
                continue;
            }
            const std::size_t at = it - devices_.begin();
            CDeviceEx& released = **it;
            Tell([&](IFleetObserver& o) { o.FixtureReleased(released); });
            Take(it);  // deleted here
            it = devices_.begin() + std::min(at, devices_.size());
        }
    for (auto it = removed_.begin(); it != removed_.end();) {
        const bool idle = !(*it)->IsBusy();
        if (visit)
            visit(**it, idle);
        it = idle ? removed_.erase(it) : it + 1;
    }
}

void CDeviceFleet::ForgetRemoved(const std::function<void(CDeviceEx&)>& visit) {
    if (removed_.empty())
        return;
    queue_.ProcessPending();
    if (visit)
        for (const auto& device : removed_)
            visit(*device);
    removed_.clear();
}

void CDeviceFleet::StopMonitor() {
    context_.terminating = true;
    if (monitor_)
        monitor_->Stop();
}

void CDeviceFleet::Shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    closing_ = true;
    observers_.clear();
    StopMonitor();
    for (auto* list : {&devices_, &removed_})
        for (auto& device : *list)
            device->WaitForThreads();
    devices_.clear();
    removed_.clear();
    queue_.SetWakeUp(nullptr);
    queue_.Shutdown();
}

void CDeviceFleet::VersionsChecked(CDeviceEx& device, int result) {
    frontEnd_.VersionsChecked(device, result);
    Tell([&](IFleetObserver& o) { o.FixtureVersionsChecked(device, result); });
}

void CDeviceFleet::RefreshView(CDeviceEx& device, int busyCount) {
    frontEnd_.RefreshView(device, busyCount);
}

void CDeviceFleet::UpdateProgress(CDeviceEx& device) {
    frontEnd_.UpdateProgress(device);
    Tell([&](IFleetObserver& o) { o.FixtureUpdateProgress(device); });
}

void CDeviceFleet::UpdateFinished(CDeviceEx& device, int result) {
    frontEnd_.UpdateFinished(device, result);
    Tell([&](IFleetObserver& o) { o.FixtureUpdateFinished(device, result); });
}

void CDeviceFleet::JobDone(const SJobDone& job) {
    if (monitor_ && job.device &&
        (job.replyKind == EReplyKind::kConnect || job.replyKind == EReplyKind::kRefresh))
        monitor_->InitEnded(job.device->GetFTDISerial(), job.result);
    frontEnd_.JobDone(job);
    Tell([&](IFleetObserver& o) { o.FixtureJobDone(job); });
}

void CDeviceFleet::OperationDone(CDeviceEx& device, const SOperationDone& done) {
    frontEnd_.OperationDone(device, done);
    Tell([&](IFleetObserver& o) { o.FixtureOperationDone(device, done); });
}

void CDeviceFleet::Log(const SLogLine& line) {
    frontEnd_.Log(line);
}

EAnswer CDeviceFleet::Ask(const SQuestion& question) {
    return frontEnd_.Ask(question);
}
