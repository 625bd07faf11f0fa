#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/CDeviceEx.h"

// A component's version as a bootloader tells it: "3.06.02", "not installed", or "not
// available" where an old bootloader cannot tell it.
struct SToldVersion {
    uint16_t pgmId = 0;
    std::string component;  // "Main program"
    std::string text;
};

// Asks the bootloader a fixture runs for the version of each component, as `check` does,
// without moving the fixture to another program. Ends as a version check does (VersionsChecked);
// told is filled by then.
class CThreadBootloaderVersions : public CDeviceWorker {
  public:
    CThreadBootloaderVersions(CDeviceEx& device, std::shared_ptr<std::vector<SToldVersion>> told);

  protected:
    int Run() override;

  private:
    std::shared_ptr<std::vector<SToldVersion>> told_;
};
