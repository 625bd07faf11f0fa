#pragma once

#include <CLI/CLI.hpp>

#include "bridge/BridgeChoice.h"
#include "cli/CCliSession.h"

// The options every command takes, before or after its name.
struct SGlobalOptions {
    SBridgeOptions bridges;
    SCliOptions options;
    bool events = false;  // --events: what happens, as JSON lines on standard output
};

void AddGlobalOptions(CLI::App& app, SGlobalOptions& global);
