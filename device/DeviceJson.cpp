/*
 * Builds the JSON object that describes one fixture from the values the device holds. Serial
 * numbers go out twice, as an array by position and as an object by key, both filled in one loop
 * so that they agree. Capabilities form a nested object with one flag each.
 */
#include "device/DeviceJson.h"

#include <QJsonArray>
#include <string>

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The key of each part in the serial numbers object, in the order of kAllSerials.
constexpr const char* kSerialKeys[kSerialCount] = {"fixture",     "controller", "controlPanel",
                                                   "powerSupply", "ledEngine",  "fan"};

// Only leading spaces are dropped; a text of nothing but spaces becomes empty.
std::string TrimLeft(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}
}  // namespace

QJsonObject InfoJson(const CDevice& device) {
    QJsonArray serials;  // deprecated: the same texts by position
    QJsonObject serialNumbers;
    // One index serves kAllSerials and kSerialKeys, so a change in the order of one must be made
    // in the other, or serials appear under the wrong key.
    for (std::size_t i = 0; i < kSerialCount; ++i) {
        serials.append(Q(device.SerialNumber(kAllSerials[i])));
        serialNumbers[kSerialKeys[i]] = Q(device.SerialNumber(kAllSerials[i]));
    }
    const SDeviceCapabilities& c = device.Capabilities();
    const QJsonObject capabilities{
        {"dmxCommands", c.dmxCommands},
        {"serviceLog", c.serviceLog},
        {"dmxVersionCommand", c.dmxVersionCommand},
        {"factoryReset", c.factoryReset},
        {"versionCheckOnConnect", c.versionCheckOnConnect},
        {"controlPanelProbe", c.controlPanelProbe},
        {"fanModes", c.fanModes},
        {"newIdentify", c.newIdentify},
        {"newErrorLog", c.newErrorLog},
        {"fanSerial", c.fanSerial},
        {"signalLossModes", c.signalLossModes},
        {"updateLogEntries", c.updateLogEntries},
    };
    // The type is the part of TypeText before its first space; without a space, find gives npos
    // and substr keeps the whole text.
    return {
        {"ftdiSerial", Q(device.GetFTDISerial())},
        {"ftdiDescription", Q(device.GetFTDIDescription())},
        {"name", Q(device.DeviceName())},
        {"type", Q(device.TypeText().substr(0, device.TypeText().find(' ')))},
        {"manufacturer", Q(device.Manufacturer())},
        {"serials", serials},
        {"serialNumbers", serialNumbers},
        {"hardwareVersion", Q(device.HardwareVersionText())},
        {"firmwareVersion", Q(device.MainVersionText())},
        {"primaryBootloaderVersion", Q(TrimLeft(device.PrBLVersionText()))},
        {"secondaryBootloaderVersion", Q(TrimLeft(device.SeBLVersionText()))},
        {"calibrationDate", Q(device.CalibrationDateIso())},
        {"pgmId", device.RunningPgmId()},
        {"controlPanel", device.ControlPanelPresent()},
        {"capabilities", capabilities},
    };
}
