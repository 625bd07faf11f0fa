#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "bridge/CBridgeDriver.h"

struct SCliTraceOptions {
    std::string fileName;  // empty: no trace
};

// Prints the bridge list.
int PrintBridgeList(CBridgeDriver& driver, std::ostream& out);
// Reads and prints what a fixture tells of itself; every fixture when serial is empty.
int PrintFixtureInfo(const std::shared_ptr<CBridgeDriver>& driver, const std::string& serial,
                     const SCliTraceOptions& trace, std::ostream& out, std::ostream& errors);
