#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/BridgeLog.h"
#include "bridge/CBridgeDriver.h"
#include "bridge/TtyPortList.h"

// Which bridges a program works on, as its command line or settings choose them.
struct SBridgeOptions {
    bool simulate = false;  // simulated fixtures instead of hardware
    std::vector<std::string>
        scenarios;                // with simulate: scenario names or files; none: all built-in
    std::string driver = "auto";  // auto, libftdi, tty or sim
    std::vector<std::string> ttyPorts;  // PATH[,SERIAL[,DESCRIPTION]]
    std::vector<std::string> replays;   // FILE[,SERIAL[,DESCRIPTION]]: traces that answer
    std::string portsOrigin = "--tty";  // where the ports come from, for the texts
    BridgeLog log;                      // what a driver says it could not do; empty: stderr
};

// A --tty value; false when the path is empty or the serial or description is too long for a
// bridge (15 and 63 characters).
bool ParseTtyPortValue(const std::string& value, STtyExplicitPort& port);

// A --replay value: the trace file and the bridge that stands for it.
struct SReplayValue {
    std::string file;
    std::string serial;       // empty: the file's base name without its extension
    std::string description;  // empty: the first supported model of the program settings
};
// False when the file is missing or the serial or description is too long for a bridge.
bool ParseReplayValue(const std::string& value, SReplayValue& replay);
// Why a --trace file may not be taken: it is one of the traces replayed, which the run would
// append to. Empty when it may.
std::string TraceOntoReplay(const SBridgeOptions& options, const std::string& traceFile);

// Why the options give no driver: a choice that is wrong (an unknown scenario name, a malformed
// port, options that exclude each other) or a file or bus that cannot be used.
enum class EBridgeRefusal { kWrongChoice, kUnusable };

// The driver the options choose; note says which one was taken, for the system messages.
// Without a driver, error says why and refusal of which kind the reason is.
std::shared_ptr<CBridgeDriver> MakeBridgeDriver(const SBridgeOptions& options, std::string& note,
                                                std::string& error,
                                                EBridgeRefusal* refusal = nullptr);

// A line for each --tty port whose device file is missing or no character device: such a
// port cannot stand for a fixture now. Empty when every port may be opened.
std::vector<std::string> MissingTtyPorts(const SBridgeOptions& options);
