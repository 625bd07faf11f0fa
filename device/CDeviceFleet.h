#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/CDeviceEx.h"
#include "device/CMainThreadQueue.h"
#include "device/CThreadDeviceMonitor.h"
#include "device/CoreEvents.h"
#include "device/IFleetObserver.h"
#include "device/SCoreContext.h"

// The fixtures of a front end and what runs them: the main-thread queue, the core's context,
// the monitor, the listed devices and the removed ones whose threads may still run. It is
// the context's events: it takes the monitor's reports itself and passes every core event
// on to the front end, then to its observers. Main thread only.
class CDeviceFleet : public CCoreEvents {
  public:
    using DeviceList = std::vector<std::unique_ptr<CDeviceEx>>;

    // On the main thread: the queue takes the constructing thread for its own.
    CDeviceFleet(CCoreEvents& frontEnd, std::shared_ptr<CBridgeDriver> driver,
                 std::string traceFile);
    ~CDeviceFleet() override;
    CDeviceFleet(const CDeviceFleet&) = delete;
    CDeviceFleet& operator=(const CDeviceFleet&) = delete;

    // Observers are told in the order they were added.
    void AddObserver(IFleetObserver& observer);
    void RemoveObserver(IFleetObserver& observer);

    // Makes the monitor, once; StartMonitor lets it look.
    void CreateMonitor(std::vector<std::string> supportedModels, SMonitorTimings timings);
    void StartMonitor();
    // Runs the front end's own events for a short step; the fleet calls it while it waits
    // for an unplugged fixture's threads. Unset, only the queue runs meanwhile.
    void SetWaitStep(std::function<void()> step) { waitStep_ = std::move(step); }

    // The user's removal: out of the list at once; its threads end in their own time.
    void Retire(CDeviceEx& device);
    // Deletes the removed devices that are idle and, with listedToo, the idle listed ones
    // (their observers hear FixtureLost first). visit hears of every removed device first,
    // with whether it is idle.
    void DeleteIdle(bool listedToo, const std::function<void(CDeviceEx&, bool idle)>& visit = {});
    // Deletes every removed device, once the queue ran out: nothing queued names one then.
    void ForgetRemoved(const std::function<void(CDeviceEx&)>& visit = {});

    // The front end is closing: fixtures found or gone from now on are left alone.
    void StopTakingFixtures() { closing_ = true; }
    // No job, check or update notification is sent any more, and the monitor ends.
    void StopMonitor();
    // The end, observers not told: the monitor first (it waits for the main thread), then
    // every device's threads, the devices, and last the queue.
    void Shutdown();

    bool Contains(const CDeviceEx* device) const;
    // The listed device of an FTDI serial, else null.
    CDeviceEx* Find(const std::string& serial) const;
    // An unplugged fixture's threads are being waited for.
    bool WaitingForThreads() const { return threadWaits_ > 0; }

    const DeviceList& Devices() const { return devices_; }
    const DeviceList& RemovedDevices() const { return removed_; }
    CMainThreadQueue& Queue() { return queue_; }
    SCoreContext& Context() { return context_; }
    CThreadDeviceMonitor* Monitor() { return monitor_.get(); }

    // Core events. A monitor's report reaches the front end before the fleet acts on it.
    void DeviceConnected(const SKnownFixture& entry) override;
    void DeviceDisconnected(const SKnownFixture& entry) override;
    void VersionsChecked(CDeviceEx& device, int result) override;
    void RefreshView(CDeviceEx& device, int busyCount) override;
    void UpdateProgress(CDeviceEx& device) override;
    void UpdateFinished(CDeviceEx& device, int result) override;
    void JobDone(const SJobDone& job) override;
    void OperationDone(CDeviceEx& device, const SOperationDone& done) override;
    void Log(const SLogLine& line) override;
    EAnswer Ask(const SQuestion& question) override;

  private:
    // Out of the list, then the observers told.
    std::unique_ptr<CDeviceEx> Take(DeviceList::iterator device);
    void WaitForThreads(CDeviceEx& device);
    void Tell(const std::function<void(IFleetObserver&)>& call);

    CCoreEvents& frontEnd_;
    CMainThreadQueue queue_;
    SCoreContext context_;
    std::unique_ptr<CThreadDeviceMonitor> monitor_;
    DeviceList devices_;
    DeviceList removed_;
    std::vector<IFleetObserver*> observers_;
    std::function<void()> waitStep_;
    int threadWaits_ = 0;
    bool closing_ = false;
    bool shutDown_ = false;
};
