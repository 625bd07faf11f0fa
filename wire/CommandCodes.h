#pragma once

#include <cstdint>

// Command bytes of the fixture's telegram protocol.
namespace cmd {
constexpr uint8_t kProtocolVersion = 0x01;  // only named by the status table
constexpr uint8_t kManufacturer = 0x33;
constexpr uint8_t kDescription = 0x34;
constexpr uint8_t kValue36 = 0x36;
constexpr uint8_t kOldIdentifyEnd = 0x37;
constexpr uint8_t kDmxAddress = 0x38;
constexpr uint8_t kDmxModes = 0x41;
constexpr uint8_t kVersions = 0x42;
constexpr uint8_t kReinitCrc = 0x53;  // only named by the status table
constexpr uint8_t kLightOutput = 0x54;
constexpr uint8_t kDebugLog = 0x57;
constexpr uint8_t kOldErrorLog = 0x5B;
constexpr uint8_t kValue5C = 0x5C;
constexpr uint8_t kReadMemory2 = 0x61;
constexpr uint8_t kReadEepromText = 0x62;
constexpr uint8_t kWriteEeprom63 = 0x63;  // only named by the status table
constexpr uint8_t kWriteEeprom64 = 0x64;  // only named by the status table
constexpr uint8_t kValue65 = 0x65;
constexpr uint8_t kWriteValueArray = 0x66;
constexpr uint8_t kReadValueArray = 0x68;
constexpr uint8_t kUnknownCommand = 0x76;  // 'v': the addressed program does not know the request
constexpr uint8_t kJumpToBootloader = 0x77;
constexpr uint8_t kServiceLog = 0x83;
constexpr uint8_t kFactoryReset = 0x84;
constexpr uint8_t kVersionInfo = 0x85;
constexpr uint8_t kFanModes = 0x87;
constexpr uint8_t kIdentify = 0x88;
constexpr uint8_t kStatus8A = 0x8A;  // only named by the status table
constexpr uint8_t kStatus8B = 0x8B;  // only named by the status table
constexpr uint8_t kErrorLog = 0x8C;
constexpr uint8_t kWriteFixtureLog = 0x8D;
constexpr uint8_t kIndexed8F = 0x8F;  // only named by the status table
constexpr uint8_t kVersionRecord = 0xAA;
constexpr uint8_t kBootloader = 0xC1;
constexpr uint8_t kBootloaderAnswer = 0xC2;
}  // namespace cmd

// Sub-commands of the bootloader-level command.
namespace bootcmd {
constexpr uint8_t kRunningProgram = 'u';
constexpr uint8_t kJumpPrimary = 'w';
constexpr uint8_t kJumpSecondary = 's';
constexpr uint8_t kStartMain = 't';
constexpr uint8_t kVersionInfo = '%';
constexpr uint8_t kVersionInfoNext = '$';
constexpr uint8_t kPrepare = 'p';
constexpr uint8_t kBlock = 'q';
constexpr uint8_t kDone = '#';
}  // namespace bootcmd

// Sub-commands of the DMX mode command (0x41) and the fan mode command (0x87).
namespace dmxcmd {
constexpr uint8_t kCurrentMode = 0;
constexpr uint8_t kSetMode = 1;
constexpr uint8_t kModeCount = 2;
constexpr uint8_t kModeInfo = 3;
constexpr uint8_t kModesVersion = 4;
constexpr uint8_t kCurrentSignalLoss = 5;
constexpr uint8_t kSetSignalLoss = 6;
constexpr uint8_t kSignalLossCount = 7;
constexpr uint8_t kSignalLossName = 8;
}  // namespace dmxcmd

namespace fancmd {
constexpr uint8_t kCurrentMode = 0;
constexpr uint8_t kSetMode = 1;
constexpr uint8_t kModeCount = 2;
constexpr uint8_t kModeName = 3;
}  // namespace fancmd
