#pragma once

#include <string>

class CBridgeDriver;

// The example update files shipped with the program hold filler bytes, not firmware: they are
// for simulated fixtures only. Their folder carries a marker file, so a copy of it is known too.
constexpr const char* kExampleUpdatesMarker = "SIMULATED-FIXTURES-ONLY.txt";

// folder holds the marker (with or without a trailing "/").
bool HoldsExampleUpdates(const std::string& folder);
// The bridges are simulated fixtures (or replayed traces), no fixture on a wire.
bool SimulatedBridges(const CBridgeDriver* driver);
// Why the update files of folder may not be written over driver's bridges; empty when they may.
std::string ExampleUpdatesRefusal(const std::string& folder, const CBridgeDriver* driver);
