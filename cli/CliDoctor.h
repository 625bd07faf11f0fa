#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/CBridgeDriver.h"
#include "doctor/DoctorCheck.h"
#include "doctor/DoctorRoots.h"
#include "settings/ProgramSettings.h"

// The system's checks, then the fixtures' (or why there is no driver: driverError).
std::vector<SDoctorCheck> RunDoctorChecks(const SDoctorRoots& roots,
                                          const std::shared_ptr<CBridgeDriver>& driver,
                                          const std::string& driverNote,
                                          const std::string& driverError,
                                          const SProgramSettings& settings);

// quantar doctor: prints the checks; 1 when one failed.
int RunDoctor(const std::vector<SDoctorCheck>& checks, bool json, std::ostream& out);

// What list says when it finds no bridge: "No USB bridge found.", and where a check of the
// system that is not ok keeps bridges from this user (rights, a driver, ModemManager, brltty, a
// holder), a pointer to quantar doctor that names those checks.
std::string NoBridgeText(const std::vector<SDoctorCheck>& systemChecks);
