#pragma once

#include <memory>
#include <string>

#include "bridge/BridgeChoice.h"
#include "bridge/CBridgeDriver.h"
#include "settings/UserSettings.h"

// What quantar-manager is started with.
struct SWindowStart {
    SBridgeOptions bridges;
    bool bridgeOptionGiven = false;  // --simulate, --driver, --tty or --replay given
    std::string traceFile;
    std::string screenshots;  // folder of the pictures; empty: the window runs
    std::string palette;      // the pictures' palette: empty (the desktop's), light or dark
    std::string historyFile;  // --history
    bool noHistory = false;   // --no-history
    std::string historyServer;  // --history-server
};

// Parses the command line. Returns -1 to go on, else the exit code (0 help shown, 2 bad option).
// toolkitOptionsLeft: the toolkit has not taken its own options (-platform, -style) out yet, so
// what is not ours is let through, to be parsed again once it has.
int ParseWindowCommandLine(int argc, const char* const* argv, SWindowStart& start,
                           bool toolkitOptionsLeft = false);

// The bridge driver of the window: the command line's bridge options, or when it gives none,
// those saved in the user settings. A saved value that is no choice is left out and said in
// the note, so a hand-edited settings file never keeps the window from starting. Without a
// driver, exitStatus tells a wrong command line (2) from a file or bus that cannot be used (1).
std::shared_ptr<CBridgeDriver> MakeWindowBridgeDriver(const SWindowStart& start,
                                                      const SUserSettings& saved, std::string& note,
                                                      std::string& error,
                                                      int* exitStatus = nullptr);
