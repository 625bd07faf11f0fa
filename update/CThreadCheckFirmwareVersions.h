#pragma once

#include "device/CDeviceEx.h"

// Reads the installed version of every component in the device's update list, from the main
// program when it can tell, else through the bootloaders, and returns the fixture to the
// program it ran before.
class CThreadCheckFirmwareVersions : public CDeviceWorker {
  public:
    explicit CThreadCheckFirmwareVersions(CDeviceEx& device);

    // Starts a check on the device; its end arrives as VersionsChecked.
    static void StartOn(CDeviceEx& device);

  protected:
    int Run() override;

  private:
    int AskVersions(bool throughBootloaders);
};
