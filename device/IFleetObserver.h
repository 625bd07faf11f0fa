#pragma once

#include "device/CoreEvents.h"

class CDeviceEx;

// Hears what happens to the fixtures of a fleet, on the main thread; of a core event, after
// the front end. A device reference is valid only during the call; a lost device may still
// end a job.
class IFleetObserver {
  public:
    virtual ~IFleetObserver() = default;

    // A fixture found: its device is in the list, its init not started yet.
    virtual void FixtureAdded(CDeviceEx&) {}
    // Unplugged, or removed by the user: out of the list, its threads may still run.
    virtual void FixtureLost(CDeviceEx&) {}
    // The user removes it: told just before FixtureLost.
    virtual void FixtureRetired(CDeviceEx&) {}
    // The front end lets it go while it is still plugged in (the window closes): told just
    // before FixtureLost.
    virtual void FixtureReleased(CDeviceEx&) {}
    virtual void FixtureJobDone(const SJobDone&) {}
    virtual void FixtureVersionsChecked(CDeviceEx&, int /*result*/) {}
    virtual void FixtureUpdateProgress(CDeviceEx&) {}
    virtual void FixtureUpdateFinished(CDeviceEx&, int /*result*/) {}
    virtual void FixtureOperationDone(CDeviceEx&, const SOperationDone&) {}
};
