#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "bridge/CBridgeDriver.h"

// Which bridges the command line works on.
struct SBridgeOptions {
    bool simulate = false;  // simulated fixtures instead of hardware
    std::vector<std::string>
        scenarios;                // with simulate: scenario names or files; none: all built-in
    std::string driver = "auto";  // auto, libftdi, tty or sim
    std::vector<std::string> ttyPorts;  // PATH[,SERIAL[,DESCRIPTION]]
    std::string portsOrigin = "--tty";  // where the ports come from, for the texts
};

void AddBridgeOptions(CLI::App& app, SBridgeOptions& options);

// The driver the options choose; note says which one was taken, for the system messages.
std::shared_ptr<CBridgeDriver> MakeBridgeDriver(const SBridgeOptions& options, std::string& note,
                                                std::string& error);
