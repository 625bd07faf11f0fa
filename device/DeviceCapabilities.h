#pragma once

#include <cstdint>

// A program version compared part by part: major, minor, build.
struct SProgramVersion {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t build = 0;

    bool AtLeast(uint16_t wantMajor, uint16_t wantMinor, uint16_t wantBuild) const;
};

// What a fixture's main program can do, by its version.
struct SDeviceCapabilities {
    bool dmxCommands = false;
    bool serviceLog = false;
    bool dmxVersionCommand = false;
    bool factoryReset = false;
    bool versionCheckOnConnect = false;
    bool controlPanelProbe = false;
    bool fanModes = false;
    bool newIdentify = false;
    bool newErrorLog = false;
    bool fanSerial = false;
    bool signalLossModes = false;
    bool updateLogEntries = false;  // the fixture keeps update entries in its own log

    static SDeviceCapabilities ForMainProgram(const SProgramVersion& main);
};
