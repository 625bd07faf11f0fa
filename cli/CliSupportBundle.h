#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "bridge/CBridgeDriver.h"
#include "cli/CCliSession.h"
#include "doctor/DoctorRoots.h"
#include "settings/ProgramSettings.h"

struct SSupportBundleRequest {
    std::string output;  // empty: quantar-support-<time>.tar.gz here
    std::string programSettingsFile;
    std::string driverNote;
    std::string driverError;  // why there is no driver
};

// quantar support-bundle: the doctor's checks, each fixture read with its own trace, the
// logs and settings files, in one archive. 1 when the archive could not be written.
int RunSupportBundle(const SDoctorRoots& roots, const std::shared_ptr<CBridgeDriver>& driver,
                     const SProgramSettings& settings, const SCliOptions& options,
                     const SSupportBundleRequest& request, std::ostream& out,
                     std::ostream& messages);
