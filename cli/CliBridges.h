#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/CBridgeDriver.h"

// The bridges the command line works on: simulated fixtures from built-in scenario names
// ("current", "old", "bootloader") or scenario files. Without any, all built-in ones.
std::shared_ptr<CBridgeDriver> MakeSimulatedBridges(const std::vector<std::string>& scenarios,
                                                    std::string& error);
