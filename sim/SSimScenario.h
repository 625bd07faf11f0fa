#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A fault on the answers to one kind of request, told by its node, command and data bytes.
struct SSimAnswerFault {
    uint8_t node = 0xFE;
    std::vector<uint8_t> request;  // the command byte, then every data byte of the request
    int times = -1;                // matching requests it applies to (-1: every one)
    int holdMs = 0;                // the answer comes this much later, and what follows it too
    // Another node answers first: a telegram with the true answer's start and command, the
    // address byte strayFrom and the data strayData.
    std::optional<uint8_t> strayFrom;
    std::vector<uint8_t> strayData;
};

// Faults the simulated fixture shows on demand.
struct SSimFaults {
    int noiseBytes = 0;        // junk bytes (never an answer start) sent before each answer
    int noiseIntervalMs = 0;   // spacing of the junk bytes, so noise can outlast a receive time-out
    bool silent = false;       // no answers at all
    bool badChecksum = false;  // answers carry a wrong checksum
    int answerDelayMs = 0;     // every answer starts this much later
    int controlPanelDelayMs = 0;    // the control panel's answers start this much later
    int unplugAfterTelegrams = -1;  // after N received telegrams the bridge vanishes (-1: never)
    int faultCount = -1;  // answers the noise/silent/badChecksum/delay faults apply to (-1: all)
    std::map<uint16_t, uint8_t> programmingStatus;  // PgmId -> status of its end answer
    // Commands the main program answers as unknown ('v'), as a firmware without them would,
    // e.g. 0x85 to fail only the version check of a fixture whose init read passes.
    std::set<uint8_t> unknownCommands;
    std::vector<SSimAnswerFault> answerFaults;  // the first that matches a request applies
};

// Version of one installed program. Not installed: the fixture reports an all-zero block.
struct SSimVersion {
    bool installed = false;
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t build = 0;
    uint16_t part4 = 0;  // non-zero: the block is written in the newer form
    std::string date;    // e.g. "Mar 14 2025"
    std::string time;    // e.g. "10:22:31"
};

struct SSimDmxMode {
    std::string name;
    std::optional<uint16_t> footprint;  // absent: the mode answers carry no footprint bytes
};

struct SSimTimings {
    int eraseMs = 0;
    // From 't' to the main program's first answer; until then it takes no request.
    int mainStartMs = 550;
    int blockWriteMs = 0;  // per programmed block
};

namespace simserial {
constexpr int kFixture = 0;
constexpr int kController = 1;
constexpr int kControlPanel = 2;
constexpr int kPowerSupply = 3;
constexpr int kLedEngine = 4;
constexpr int kFan = 5;
constexpr int kCount = 6;
}  // namespace simserial

// What a bridge list and a fixture's memory hold at most.
constexpr std::size_t kSimMaxFtdiSerial = 15;
constexpr std::size_t kSimMaxFtdiDescription = 63;
constexpr std::size_t kSimMaxFixtureSerial = 32;

// One simulated fixture as a test or the JSON files describe it.
struct SSimScenario {
    std::string ftdiSerial = "QSIM0001";
    std::string ftdiDescription = "Quantar QL-Wash";
    uint16_t startProgram = 0x9083;

    uint16_t hardwareVersion = 1;
    int versionsAnswerLength = 9;  // 8 or 9: the two forms of the 0x42 answer
    SSimVersion primaryBootloader;
    SSimVersion secondaryBootloader;
    SSimVersion mainProgram;
    SSimVersion pwm;
    SSimVersion controlPanel;
    bool controlPanelPresent = false;
    uint16_t controlPanelHardwareVersion = 1;

    // Indexed by simserial::; an absent one reads as erased memory (0xFF bytes).
    std::array<std::optional<std::string>, simserial::kCount> serials;
    std::string description = "QL-Wash Quantar wash light";
    std::string manufacturer = "Quantar";
    uint32_t calibrationDate = 0;  // seconds since 1970
    // The words a factory reset must carry; other words are refused with status 251.
    std::array<uint16_t, 2> factoryResetGuard{0x4B56, 0xD5A2};

    uint16_t dmxAddress = 1;
    std::vector<SSimDmxMode> dmxModes;
    int dmxMode = 1;                    // 1-based
    uint16_t dmxModesVersion = 0x0300;  // high byte major, low byte minor
    std::vector<std::string> signalLossModes;
    int signalLossMode = 1;  // 1-based
    std::vector<std::string> fanModes;
    int fanMode = 0;  // 0-based

    std::vector<std::string> serviceLog;
    std::vector<std::string> debugLog;
    std::vector<std::string> errorLog;     // read line by line with 0x8C
    std::vector<std::string> oldErrorLog;  // ten entries read with 0x5B

    SSimTimings timing;
    SSimFaults faults;
};

// Parses one scenario; on failure returns false with a readable reason and leaves the
// scenario untouched.
bool LoadSimScenario(const QByteArray& json, SSimScenario& scenario, std::string& error);
bool LoadSimScenarioFile(const QString& path, SSimScenario& scenario, std::string& error);

// Resource paths of the scenarios built into the library (":/scenarios/current.json", ...):
// the fixtures simulated when none is named.
std::vector<QString> BuiltInSimScenarios();
// Those and the ones taken only by name: "interrupted", a fixture whose update was cut off.
std::vector<QString> NamedSimScenarios();
// Loads a built-in scenario by its short name: "current", "old", "bootloader", "interrupted".
bool LoadBuiltInSimScenario(const QString& name, SSimScenario& scenario, std::string& error);
