#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/CBridgeDriver.h"
#include "cli/CliBootloaderVersions.h"
#include "device/CDevice.h"
#include "device/DeviceJson.h"
#include "settings/ProgramSettings.h"

// What the commands print: a JSON object for --json, else lines of text.
QJsonObject DmxJson(const CDevice& device);
QJsonObject FanJson(const CDevice& device);
// What an action did to a fixture: {action, ftdiSerial, name, status ("done", "failed" or
// "cancelled"), error (its code: 0 when done, null for a failure without one), text (the
// result in words)}.
QJsonObject ActionJson(const char* action, const std::string& ftdiSerial, const std::string& name,
                       const char* status, std::optional<int> error, const std::string& text);
// A log as read: {kind, ftdiSerial, name, readTime (ISO 8601, UTC), lines}.
QJsonObject LogJson(const std::string& kind, const CDevice& device, const std::string& readTime,
                    const std::string& text);
QJsonArray ListJson(const std::vector<SBridgeDeviceInfo>& nodes, const SProgramSettings& settings);

void PrintInfo(const CDevice& device, std::ostream& out);
// A fixture whose main program does not run: its bridge, what runs, and the versions its
// bootloader told (none when it runs no bootloader that could be asked).
void PrintInfoWithoutMainProgram(const CDevice& device, const std::vector<SToldVersion>& told,
                                 std::ostream& out);
void PrintDmx(const CDevice& device, std::ostream& out);
void PrintFan(const CDevice& device, std::ostream& out);
void PrintList(const std::vector<SBridgeDeviceInfo>& nodes, const SProgramSettings& settings,
               std::ostream& out);
// Why a bridge is no fixture the tool works with ("not a supported model", with what mends
// it); empty for a supported model.
std::string UnsupportedReason(const SBridgeDeviceInfo& node, const SProgramSettings& settings);
// One line per bridge of the driver's list that is no supported model, each starting with
// "\n", to follow "No fixture found."; empty when there is none.
std::string UnsupportedBridgesNote(CBridgeDriver& driver, const SProgramSettings& settings);
void PrintJson(const QJsonObject& object, std::ostream& out);
void PrintJson(const QJsonArray& array, std::ostream& out);
