/*
 * Derives the feature flags of a fixture from its main program's version, by comparing it with the
 * lowest version for each feature.
 */
#include "DeviceCapabilities.h"

#include <tuple>

bool SProgramVersion::AtLeast(uint16_t wantMajor, uint16_t wantMinor, uint16_t wantBuild) const {
    // Tuples compare from the left, so a later part counts only when the earlier ones are equal:
    // 1.67.0 is at least 1.66.9 although its build is lower.
    return std::tie(major, minor, build) >= std::tie(wantMajor, wantMinor, wantBuild);
}

SDeviceCapabilities SDeviceCapabilities::ForMainProgram(const SProgramVersion& v) {
    SDeviceCapabilities c;
    c.dmxCommands = v.AtLeast(1, 65, 2);
    c.serviceLog = v.AtLeast(1, 65, 2);
    c.dmxVersionCommand = v.AtLeast(1, 66, 9);
    c.factoryReset = v.AtLeast(1, 66, 0);
    c.versionCheckOnConnect = v.AtLeast(1, 66, 0);
    c.controlPanelProbe = v.AtLeast(1, 66, 7);
    c.fanModes = v.AtLeast(1, 67, 0);
    c.newIdentify = v.AtLeast(1, 67, 0);
    c.newErrorLog = v.AtLeast(1, 69, 0);
    c.fanSerial = v.AtLeast(1, 69, 0);
    c.signalLossModes = v.AtLeast(1, 74, 0);
    c.updateLogEntries = v.AtLeast(1, 70, 3);
    return c;
}
