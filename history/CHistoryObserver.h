#pragma once

#include <set>

#include "device/IFleetObserver.h"
#include "history/CHistoryRecorder.h"
#include "history/HistoryOrigin.h"

// Turns what a fleet tells of its fixtures into history events for the recorder. Main
// thread only, as the fleet's calls are; it reads the device during a call and keeps no
// reference to it.
class CHistoryObserver : public IFleetObserver {
  public:
    CHistoryObserver(CHistoryRecorder& recorder, SHistoryOrigin origin);

    void FixtureLost(CDeviceEx& device) override;
    void FixtureRetired(CDeviceEx& device) override;
    void FixtureReleased(CDeviceEx& device) override;
    void FixtureJobDone(const SJobDone& job) override;
    void FixtureVersionsChecked(CDeviceEx& device, int result) override;
    void FixtureUpdateFinished(CDeviceEx& device, int result) override;
    void FixtureOperationDone(CDeviceEx& device, const SOperationDone& done) override;

  private:
    SHistoryEvent Event(const CDeviceEx& device, const char* kind) const;
    void Seen(CDeviceEx& device, bool withComponents);
    void Action(const CDeviceEx& device, const char* action, int result);

    CHistoryRecorder& recorder_;
    const SHistoryOrigin origin_;
    std::set<const CDeviceEx*> notLost_;  // removed by the user or let go at the close
};
