#pragma once

#include <string>
#include <vector>

#include "doctor/DoctorCheck.h"
#include "doctor/DoctorRoots.h"
#include "doctor/DoctorSystem.h"

// The checks of the link between this system and the bridges; each looks at one thing.
SDoctorCheck CheckBridgesAndPorts(const std::vector<SDoctorBridge>& bridges);
SDoctorCheck CheckBridgeDriver(const SDoctorRoots& roots, const SDoctorBridge& bridge);
// shippedRule: the rule file as this program ships it.
SDoctorCheck CheckUdevRule(const SDoctorRoots& roots, const std::string& shippedRule);
SDoctorCheck CheckAccess(const SDoctorRoots& roots, const SDoctorBridge& bridge);
SDoctorCheck CheckModemManager(const SDoctorRoots& roots,
                               const std::vector<SDoctorBridge>& bridges);
SDoctorCheck CheckBrltty(const SDoctorRoots& roots);
SDoctorCheck CheckLatencyTimer(const SDoctorTty& tty);
SDoctorCheck CheckHolders(const SDoctorRoots& roots, const SDoctorBridge& bridge);

// All of the above, in that order, per bridge where they are per bridge.
std::vector<SDoctorCheck> RunSystemChecks(const SDoctorRoots& roots);

constexpr const char* kUdevRuleFileName = "70-quantar.rules";
// The rule as shipped (dist/udev), compiled in.
const char* ShippedUdevRule();
