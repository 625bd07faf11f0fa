/*
 * Turns the choices in SBridgeOptions into one bridge driver: simulated fixtures, the kernel's
 * serial ports or libftdi. MakeBridgeDriver hands the work to MakeDriver, which first settles the
 * driver name against the simulate, replay and port options, then builds that driver through
 * MakeSimulatedBridges or MakeTtyBridges, or asks for libftdi directly. A failure comes back as a
 * null pointer with an error text and a refusal kind. TraceOntoReplay and MissingTtyPorts look at
 * the same options but build no driver.
 */
#include "bridge/BridgeChoice.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "bridge/CLibFtdiBridgeDriver.h"
#include "bridge/CSimBridgeDriver.h"
#include "bridge/CTtyBridgeDriver.h"
#include "settings/ProgramSettings.h"
#include "sim/CReplayFixture.h"
#include "sim/SimFleet.h"
#include "sim/SimScenarioSource.h"

namespace {
// As the bridge list holds them: longer ones could never be opened by what the list shows.
constexpr std::size_t kMaxBridgeSerial = 15;
constexpr std::size_t kMaxBridgeDescription = 63;

// Each trace becomes a fixture; a trace that is no trace stops the start, so nothing of a
// damaged recording is replayed.
bool PlugReplays(CSimBridgeDriver& driver, const std::vector<std::string>& values,
                 std::vector<std::string>& serials, const BridgeLog& log, std::string& error,
                 EBridgeRefusal& refusal) {
    std::string model;
    for (const std::string& value : values) {
        SReplayValue replay;
        if (!ParseReplayValue(value, replay)) {
            error = "--replay '" + value + "': expected FILE[,SERIAL[,DESCRIPTION]], a serial of " +
                    "at most 15 and a description of at most 63 characters";
            refusal = EBridgeRefusal::kWrongChoice;
            return false;
        }
        // Without a serial the file's stem is cut to 15 characters: "station-north-tower.trace"
        // becomes "station-north-t".
        if (replay.serial.empty())
            replay.serial =
                std::filesystem::path(replay.file).stem().string().substr(0, kMaxBridgeSerial);
        if (replay.description.empty()) {
            // The settings are read only once a value lacks a description; the model found is kept
            // for the values after it.
            if (model.empty()) {
                const SProgramSettings settings = ReadProgramSettings(FindProgramSettingsFile());
                model = settings.supportedModels.empty() ? "Replayed trace"
                                                         : settings.supportedModels.front();
            }
            replay.description = model;
        }
        // Covers default serials too: two files whose stems share their first 15 characters
        // collide here, and the second needs an explicit serial.
        if (std::find(serials.begin(), serials.end(), replay.serial) != serials.end()) {
            error = "--replay '" + value + "': a fixture with the serial '" + replay.serial +
                    "' is there already; give this one its own: FILE,SERIAL,DESCRIPTION";
            refusal = EBridgeRefusal::kWrongChoice;
            return false;
        }
        // The callback holds its own copy of log, so it does not depend on the caller's options
        // staying alive. On failure the error text is what Load left in it.
        auto fixture = CReplayFixture::Load(
            replay.file, [log](const std::string& line) { WriteBridgeLog(log, line); }, error);
        if (!fixture) {
            refusal = EBridgeRefusal::kUnusable;
            return false;
        }
        serials.push_back(replay.serial);
        driver.Plug(fixture, replay.serial, replay.description);
    }
    return true;
}

// Scenarios go in first and replays after them, all into one driver. Any failure drops the whole
// driver, including fixtures already plugged.
std::shared_ptr<CBridgeDriver> MakeSimulatedBridges(const SBridgeOptions& options,
                                                    std::string& error, EBridgeRefusal& refusal) {
    auto driver = std::make_shared<CSimBridgeDriver>();
    std::vector<QString> sources;
    for (const auto& name : options.scenarios)
        sources.push_back(QString::fromStdString(name));
    // Named scenarios replace the built-in ones. With replays alone, sources stays empty and only
    // traces are plugged.
    if (sources.empty() && options.simulate)
        sources = BuiltInSimScenarios();
    // One list for both kinds of fixture, so that a replay's serial is also checked against what
    // the scenarios put there.
    std::vector<std::string> serials;
    for (const QString& source : sources) {
        SSimScenario scenario;
        const ESimScenarioSource loaded = LoadSimScenarioSource(source, scenario, error);
        if (loaded != ESimScenarioSource::kLoaded) {
            // The loader's own reason is in error already; it is kept behind the scenario's name.
            error = "Scenario '" + source.toStdString() + "': " + error;
            refusal = loaded == ESimScenarioSource::kUnknownName ? EBridgeRefusal::kWrongChoice
                                                                 : EBridgeRefusal::kUnusable;
            return nullptr;
        }
        // The same scenario again is another fixture of its kind, with serials of its own.
        driver->Plug(DistinctSimFixture(scenario, serials));
    }
    if (!PlugReplays(*driver, options.replays, serials, options.log, error, refusal))
        return nullptr;
    return driver;
}

// An empty specs list is valid and gives a driver without explicit ports. One malformed spec
// refuses them all, and origin tells the user where it came from.
std::shared_ptr<CBridgeDriver> MakeTtyBridges(const std::vector<std::string>& specs,
                                              const std::string& origin, const BridgeLog& log,
                                              std::string& error) {
    STtyDriverOptions options;
    options.log = log;
    for (const std::string& spec : specs) {
        STtyExplicitPort port;
        if (!ParseTtyPortValue(spec, port)) {
            error = origin + " '" + spec +
                    "': expected PATH[,SERIAL[,DESCRIPTION]], a serial of at most 15 and a "
                    "description of at most 63 characters";
            return nullptr;
        }
        options.ports.push_back(port);
    }
    return std::make_shared<CTtyBridgeDriver>(std::move(options));
}
}  // namespace

bool ParseTtyPortValue(const std::string& value, STtyExplicitPort& port) {
    // A bridge holds no longer serial or description: a port named so is never found.
    return ParseTtyPortSpec(value, port) && port.serial.size() <= kMaxBridgeSerial &&
           port.description.size() <= kMaxBridgeDescription;
}

// Splits at the first two commas only, so a description may hold commas: "a.log,S1,Main, east" has
// commas at 5 and 8, giving file "a.log", serial "S1" (8 - 5 - 1 = 2 characters) and description
// "Main, east". Without a comma the whole value is the file.
bool ParseReplayValue(const std::string& value, SReplayValue& replay) {
    const auto first = value.find(',');
    replay = {};
    replay.file = value.substr(0, first);
    if (first != std::string::npos) {
        const auto second = value.find(',', first + 1);
        replay.serial = value.substr(
            first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (second != std::string::npos)
            replay.description = value.substr(second + 1);
    }
    return !replay.file.empty() && replay.serial.size() <= kMaxBridgeSerial &&
           replay.description.size() <= kMaxBridgeDescription;
}

namespace {
// Each option block below turns "auto" into the one driver it can work with and refuses any other
// name. These conflicts leave refusal as the caller preset it.
std::shared_ptr<CBridgeDriver> MakeDriver(const SBridgeOptions& options, std::string& note,
                                          std::string& error, EBridgeRefusal& refusal) {
    std::string driver = options.driver;
    if (options.simulate) {
        if (driver != "auto" && driver != "sim") {
            error = "--simulate works only with the sim driver, not --driver " + driver + ".";
            return nullptr;
        }
        driver = "sim";
    }
    if (!options.replays.empty()) {
        // Tested before the driver name, so the user reads about the two options that clash and
        // not about a --driver never given.
        if (!options.ttyPorts.empty()) {
            error =
                "--replay and --tty cannot be used together: a replay runs on the sim "
                "driver; serve it on a pseudo-terminal with quantar-sim --pty --replay.";
            return nullptr;
        }
        if (driver != "auto" && driver != "sim") {
            error = "--replay works only with the sim driver, not --driver " + driver + ".";
            return nullptr;
        }
        driver = "sim";
    }
    // Runs after the blocks that may have set "sim", so --simulate together with --tty is refused
    // here.
    if (!options.ttyPorts.empty()) {
        if (driver != "auto" && driver != "tty") {
            error = "--tty works only with the tty driver, not --driver " + driver + ".";
            return nullptr;
        }
        driver = "tty";
    }
    if (driver == "sim") {
        note = options.replays.empty() ? "Simulated fixtures"
               : options.simulate      ? "Simulated fixtures and replayed traces"
                                       : "Replayed traces";
        SBridgeOptions simulated = options;
        // Plain --driver sim has neither option set and must still offer the built-in fixtures;
        // replays alone must not bring them in.
        simulated.simulate = options.simulate || options.replays.empty();
        return MakeSimulatedBridges(simulated, error, refusal);
    }
    if (driver == "tty") {
        note = options.ttyPorts.empty()
                   ? "Bridge driver: tty (the kernel's ttyUSB ports)"
                   : "Bridge driver: tty (the ports given with " + options.portsOrigin +
                         " and the kernel's ttyUSB ports)";
        return MakeTtyBridges(options.ttyPorts, options.portsOrigin, options.log, error);
    }
    std::string why;
    auto libftdi = MakeLibFtdiBridgeDriver(why, options.log);
    // An explicit libftdi choice is kept despite an access problem, which is only logged; the
    // automatic choice below falls back to tty instead.
    if (libftdi && driver == "libftdi") {
        if (const std::string problem = libftdi->AccessProblem(); !problem.empty())
            WriteBridgeLog(options.log, "libftdi driver: " + problem);
        note = "Bridge driver: libftdi";
        return libftdi;
    }
    if (driver == "libftdi") {
        error = "The libftdi driver cannot open the USB bus: " + why;
        refusal = EBridgeRefusal::kUnusable;
        return nullptr;
    }
    if (libftdi) {
        // From here why holds either the reason libftdi could not be made or its access problem,
        // and the tty note quotes it.
        why = libftdi->AccessProblem();
        if (why.empty()) {
            note = "Bridge driver: libftdi (auto: the USB bus can be opened)";
            return libftdi;
        }
    }
    note = "Bridge driver: tty (auto: " + why + ")";
    return MakeTtyBridges({}, options.portsOrigin, options.log, error);
}
}  // namespace

std::shared_ptr<CBridgeDriver> MakeBridgeDriver(const SBridgeOptions& options, std::string& note,
                                                std::string& error, EBridgeRefusal* refusal) {
    // Most refusals below are of a wrong choice.
    EBridgeRefusal why = EBridgeRefusal::kWrongChoice;
    // The caller's refusal is written only on failure and may be null.
    auto driver = MakeDriver(options, note, error, why);
    if (!driver && refusal)
        *refusal = why;
    return driver;
}

std::string TraceOntoReplay(const SBridgeOptions& options, const std::string& traceFile) {
    if (traceFile.empty())
        return {};
    for (const std::string& value : options.replays) {
        SReplayValue replay;
        std::error_code error;
        // Equal text is enough even if the file does not exist. Otherwise equivalent finds the
        // same file under another spelling or through a link; its error_code form returns false
        // instead of throwing when a file is missing.
        if (ParseReplayValue(value, replay) &&
            (replay.file == traceFile ||
             std::filesystem::equivalent(replay.file, traceFile, error)))
            return "--trace " + traceFile +
                   " is a trace that --replay replays; the run would append to it. Trace into "
                   "another file.";
    }
    return {};
}

std::vector<std::string> MissingTtyPorts(const SBridgeOptions& options) {
    std::vector<std::string> lines;
    for (const std::string& spec : options.ttyPorts) {
        STtyExplicitPort port;
        if (!ParseTtyPortSpec(spec, port))
            continue;  // refused with the options
        struct stat node {};
        std::string reason;
        // stat follows symbolic links, so a link to a serial device counts as the device. An empty
        // reason means the port passed.
        if (::stat(port.path.c_str(), &node) != 0)
            reason = std::strerror(errno);
        else if (!S_ISCHR(node.st_mode))
            reason = "not a serial port";
        if (!reason.empty())
            lines.push_back("Cannot use the " + options.portsOrigin + " port " + port.path + ": " +
                            reason + ".");
    }
    return lines;
}
