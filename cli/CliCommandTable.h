#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/CBridgeDriver.h"
#include "cli/CliCompletion.h"
#include "settings/ProgramSettings.h"

class CCliSession;
struct SCliOptions;

// What a command needs before its run function is called; the steps before it are the same
// for every command that needs the same.
enum class ECommandNeeds {
    kNothing,    // runs before any bridge is opened
    kDriver,     // the bridge driver and the program settings
    kDiagnosis,  // as kDriver, but goes on without a driver or a named port and says why
    kSession,    // a session on the fixtures; every port named must be there
    kWatch,      // a session that prints every system message and may wait for a named port
};

// What a command's run function is given. The driver and the settings are there from
// kDriver on (the driver may be missing for kDiagnosis), the session for kSession and kWatch.
struct SCommandRun {
    const SCliOptions& options;
    std::ostream& out;       // the command's result; captured for --events
    std::ostream& messages;  // what it tells on the way
    std::shared_ptr<CBridgeDriver> driver{};
    std::string driverNote{};
    std::string driverError{};  // why there is no driver
    std::string settingsFile{};
    SProgramSettings settings{};
    CCliSession* session = nullptr;
};

// One command of the command line. Its options are bound to a request of its own, which its
// run function reads once the line is parsed.
struct SCliCommand {
    std::string name;
    std::string help;                      // its line in --help, so also in the manual page
    std::function<ECommandNeeds()> needs;  // asked once the line is parsed
    bool printsJson = false;               // what it prints follows --json
    std::function<void(CLI::App& command)> options{};  // none for a command without options
    std::function<int(SCommandRun& run)> run;
};

// Every command, in the order --help lists them; each call gives requests of its own.
std::vector<SCliCommand> CliCommands();

// A subcommand of app for each command, with its options.
void AddCommands(CLI::App& app, const std::vector<SCliCommand>& commands);

// The command the parsed line names; nullptr when it names none.
const SCliCommand* ParsedCommand(const CLI::App& app, const std::vector<SCliCommand>& commands);

// What completion offers beyond the option tree: the scenario names and files of --simulate,
// the components and PgmIds of --select, the bridges' serials for --device.
SCompletionHints CliCompletionHints();
