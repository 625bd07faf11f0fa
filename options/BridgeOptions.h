#pragma once

#include <CLI/CLI.hpp>

#include "bridge/BridgeChoice.h"

// --simulate, --driver, --tty and --replay, which every program offers alike.
void AddBridgeOptions(CLI::App& app, SBridgeOptions& options);

// The exit status for a bridge choice that gives no driver: a wrong choice is a usage error.
int BridgeRefusalExitStatus(EBridgeRefusal refusal);
