#pragma once

#include <cstdint>

// The fixture's side of the wire, written down here once more on purpose: the simulated
// fixture must not share the tool's tables, or a wrong value in them would go unnoticed.
namespace simwire {

// Start characters.
constexpr uint8_t kRequestMain = 0x24;  // '$'
constexpr uint8_t kRequestBoot = 0x23;  // '#'
constexpr uint8_t kAnswerMain = 0x21;   // '!'
constexpr uint8_t kAnswerBoot = 0x3A;   // ':'

constexpr bool IsRequestStart(uint8_t c) {
    return c == kRequestMain || c == kRequestBoot;
}
constexpr bool IsAnswerStart(uint8_t c) {
    return c == kAnswerMain || c == kAnswerBoot;
}

// Nodes on the fixture's bus.
constexpr uint8_t kController = 0xFE;
constexpr uint8_t kControlPanel = 0xFC;

// Main-program commands.
constexpr uint8_t kManufacturer = 0x33;
constexpr uint8_t kDescription = 0x34;
constexpr uint8_t kValue36 = 0x36;
constexpr uint8_t kOldIdentifyEnd = 0x37;
constexpr uint8_t kDmxAddress = 0x38;
constexpr uint8_t kDmxModes = 0x41;
constexpr uint8_t kVersions = 0x42;
constexpr uint8_t kLightOutput = 0x54;
constexpr uint8_t kDebugLog = 0x57;
constexpr uint8_t kOldErrorLog = 0x5B;
constexpr uint8_t kValue5C = 0x5C;
constexpr uint8_t kReadMemory2 = 0x61;
constexpr uint8_t kReadEeprom = 0x62;
constexpr uint8_t kValue65 = 0x65;
constexpr uint8_t kWriteValueArray = 0x66;
constexpr uint8_t kReadValueArray = 0x68;
constexpr uint8_t kUnknown = 0x76;  // 'v': the answer to a command the program does not know
constexpr uint8_t kJumpToBootloader = 0x77;
constexpr uint8_t kServiceLog = 0x83;
constexpr uint8_t kFactoryReset = 0x84;
constexpr uint8_t kVersionInfo = 0x85;
constexpr uint8_t kFanModes = 0x87;
constexpr uint8_t kIdentify = 0x88;
constexpr uint8_t kErrorLog = 0x8C;
constexpr uint8_t kWriteFixtureLog = 0x8D;
constexpr uint8_t kVersionRecord = 0xAA;

// The bootloader-level command, its answer and its sub-commands.
constexpr uint8_t kBoot = 0xC1;
constexpr uint8_t kBootAnswer = 0xC2;
constexpr uint8_t kSubRunning = 0x75;        // 'u'
constexpr uint8_t kSubJumpPrimary = 0x77;    // 'w'
constexpr uint8_t kSubJumpSecondary = 0x73;  // 's'
constexpr uint8_t kSubStartMain = 0x74;      // 't'
constexpr uint8_t kSubVersionInfo = 0x25;    // '%'
constexpr uint8_t kSubVersionNext = 0x24;    // '$'
constexpr uint8_t kSubPrepare = 0x70;        // 'p'
constexpr uint8_t kSubBlock = 0x71;          // 'q'
constexpr uint8_t kSubDone = 0x23;           // '#', only in answers

// Sub-commands of the DMX command 0x41 (0: the current mode, asked without data).
constexpr uint8_t kDmxCurrentMode = 0;
constexpr uint8_t kDmxSetMode = 1;
constexpr uint8_t kDmxModeCount = 2;
constexpr uint8_t kDmxModeInfo = 3;
constexpr uint8_t kDmxModesVersion = 4;
constexpr uint8_t kDmxCurrentSignalLoss = 5;
constexpr uint8_t kDmxSetSignalLoss = 6;
constexpr uint8_t kDmxSignalLossCount = 7;
constexpr uint8_t kDmxSignalLossName = 8;

// Sub-commands of the fan command 0x87 (0: the current mode, asked without data).
constexpr uint8_t kFanCurrentMode = 0;
constexpr uint8_t kFanSetMode = 1;
constexpr uint8_t kFanModeCount = 2;
constexpr uint8_t kFanModeName = 3;

// Program identifiers.
constexpr uint16_t kPrimaryBootloader = 0x9081;
constexpr uint16_t kSecondaryBootloader = 0x9082;
constexpr uint16_t kMainProgram = 0x9083;
constexpr uint16_t kPwmProcessor = 0x9090;
constexpr uint16_t kControlPanelProgram = 0x9103;

// Status bytes of the answers.
constexpr uint8_t kStatusOk = 0;
constexpr uint8_t kStatusBadGuard = 251;
constexpr uint8_t kStatusTooLittleData = 252;
constexpr uint8_t kStatusInvalidValue = 253;

// Fixed values of the older identify.
constexpr float kLightOutputLevel = 3200.0f;
constexpr uint16_t kOldIdentifyEndValue = 8;

// The 64-byte version block of a program: offsets of its fields, words little-endian.
constexpr int kBlockPgmId = 2;
constexpr int kBlockMajor = 24;
constexpr int kBlockPacked = 26;  // main program: minor high, build low; others: minor
constexpr int kBlockDate = 32;
constexpr int kBlockDateSize = 12;
constexpr int kBlockTime = 44;
constexpr int kBlockTimeSize = 14;
constexpr int kBlockVersion1 = 58;
constexpr int kBlockVersion2 = 60;
constexpr int kBlockVersion3 = 62;  // non-zero: the newer form, minor and build at 58 and 60

constexpr int kOldErrorLogEntries = 10;
constexpr int kFixtureLogMaxChars = 100;
constexpr int kVersionChunkBytes = 6;
constexpr int kVersionBlockBytes = 64;

}  // namespace simwire
