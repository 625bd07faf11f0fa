#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/CBridgeDriver.h"
#include "doctor/DoctorCheck.h"
#include "settings/ProgramSettings.h"

// The fixtures the driver finds, and per fixture the time of one harmless exchange (which
// program runs) against the time its bytes take on the wire. driverNote says which driver
// this is. Opening a port takes openMutex when given (the front end's device-open lock).
std::vector<SDoctorCheck> CheckFixtures(const std::shared_ptr<CBridgeDriver>& driver,
                                        const SProgramSettings& settings,
                                        const std::string& driverNote,
                                        std::recursive_mutex* openMutex = nullptr);

// The check to show when no bridge driver could be made.
SDoctorCheck CheckNoDriver(const std::string& error);

// Milliseconds that bytes take at 115200 baud, 8N1 (ten bits a byte).
double WireMilliseconds(std::size_t bytes);
