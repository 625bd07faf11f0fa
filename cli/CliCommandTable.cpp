/*
 * Builds the table of commands that the parser, the runner and the shell completion share. An
 * entry couples the declaration of its options with the function that runs it, and the two meet in
 * a request object held by shared pointer: parsing writes it, running reads it. The order is
 * therefore fixed: make the table, add it to the parser, parse, look up the parsed command, ask
 * what it needs, then run it. What it needs decides which fields of SCommandRun are filled by
 * then.
 */
#include "CliCommandTable.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "cli/CCliSession.h"
#include "cli/CliCommands.h"
#include "cli/CliDoctor.h"
#include "cli/CliHistoryCommands.h"
#include "cli/CliOutput.h"
#include "cli/CliSupportBundle.h"
#include "cli/CliUpdate.h"
#include "doctor/DoctorChecks.h"
#include "options/ExitStatus.h"
#include "sim/SSimScenario.h"
#include "wire/NumberText.h"
#include "wire/ProgramIds.h"

namespace {
// What a command needs is a function because it is asked after parsing, when a flag may have
// changed the answer, as for doctor. This wraps the answer of a command that has just one.
std::function<ECommandNeeds()> Needs(ECommandNeeds needs) {
    return [needs] { return needs; };
}

// A value for an optional that CLI11 fills only when the option is given.
template <typename T>
CLI::Option* AddOptional(CLI::App& app, const char* name, std::optional<T>& value,
                         const char* help) {
    // Keeps "not given" apart from a given zero: "fan --mode 0" sets mode 0, while plain "fan"
    // leaves the optional empty and only shows the mode. The callback holds a reference to value,
    // which must live until parsing is done.
    return app.add_option_function<T>(
        name, [&value](const T& v) { value = v; }, help);
}

// The components by the names --select takes for their PgmIds.
struct SComponentName {
    const char* name;
    uint16_t pgmId;
};
// Both the check of --select and its completion read this table. The names are also spelled out in
// the error text below and partly in the help of --select, so a new component has to be added
// there by hand.
constexpr SComponentName kComponentNames[] = {
    {"primary-bootloader", pgm::kPrimaryBootloader},
    {"secondary-bootloader", pgm::kSecondaryBootloader},
    {"main-program", pgm::kMainProgram},
    {"pwm-processor", pgm::kPwmProcessor},
    {"control-panel", pgm::kControlPanel},
};

// --select: "newer", or PgmIds, each a number up to $FFFF (plain digits are hex), or component
// names, which become their PgmIds here. A usage error before anything is opened, as any other
// wrong value.
CLI::Validator SelectionCheck() {
    // CLI11 takes an empty return as accepted and other text as the error. The value comes by
    // reference and is rewritten in place, so this has to be attached with transform(); check()
    // would run it on a copy and drop the PgmIds.
    return CLI::Validator(
        [](std::string& value) -> std::string {
            // Only the whole value counts as "newer"; inside a comma list the word gets no special
            // treatment.
            if (value == "newer")
                return {};
            QStringList pgmIds;
            for (const QString& part : QString::fromStdString(value).split(',')) {
                // The comparison is exact, so case matters: "Main-Program" is not found here and
                // goes on to be read as a number.
                const auto named = std::find_if(
                    std::begin(kComponentNames), std::end(kComponentNames),
                    [&part](const SComponentName& component) { return part == component.name; });
                if (named != std::end(kComponentNames)) {
                    // Written in hex without a prefix, because plain digits are read as hex. A
                    // PgmId of 0x9083 becomes "9083"; its decimal form 36995 would be read back as
                    // 0x36995, another number and above the limit.
                    pgmIds << QString::number(named->pgmId, 16);
                    continue;
                }
                // As plain digits are hex, "FFFF" is the largest value accepted, and "10000" means
                // 65536 and is refused.
                const std::optional<long long> pgmId = ParseNumberText(part, {.plainBase = 16});
                if (!pgmId || *pgmId > 0xFFFF)
                    return "takes \"newer\" or PgmIds such as 9083,9090, not '" + value +
                           "'; a component's name stands for its PgmId: primary-bootloader, "
                           "secondary-bootloader, main-program, pwm-processor, control-panel";
                // A number stays as it was typed; only names are replaced. The result can mix both
                // forms, which is fine as long as its reader uses the same plain base of 16.
                pgmIds << part;
            }
            value = pgmIds.join(',').toStdString();
            return {};
        },
        "");
}

// A command on the one fixture the session selects, without options of its own.
SCliCommand FixtureAction(std::string name, std::string help,
                          int (*action)(CCliSession&, std::ostream&)) {
    // The session is dereferenced without a test. That holds because kSession makes the runner
    // create one before it calls run, and end the run earlier if no driver could be made.
    return {.name = std::move(name),
            .help = std::move(help),
            .needs = Needs(ECommandNeeds::kSession),
            .printsJson = true,
            .run = [action](SCommandRun& run) { return action(*run.session, run.out); }};
}

SCliCommand List() {
    return {.name = "list",
            .help = "List the USB bridges",
            .needs = Needs(ECommandNeeds::kDriver),
            .printsJson = true,
            .run = [](SCommandRun& run) {
                // The driver can be dereferenced because kDriver ends the run beforehand when
                // there is none. The system checks are passed as a function, so they cost time
                // only if RunList calls it.
                return RunList(*run.driver, run.settings, run.options.json, run.out, run.messages,
                               [] { return RunSystemChecks(SDoctorRoots::System()); });
            }};
}

SCliCommand Info() {
    return {.name = "info",
            .help = "Identity and versions of the fixture",
            .needs = Needs(ECommandNeeds::kSession),
            .printsJson = true,
            .run = [](SCommandRun& run) { return RunInfo(*run.session, run.out); }};
}

SCliCommand Dmx() {
    // Both lambdas hold the same request, and copying the command copies the pointer, not the
    // request. The values parsed through one copy of the command are thus seen by run in another,
    // and the references given to the parser stay valid while a copy exists.
    auto request = std::make_shared<SDmxRequest>();
    return {.name = "dmx",
            .help = "Show the DMX settings, or set them and show them",
            .needs = Needs(ECommandNeeds::kSession),
            .printsJson = true,
            .options =
                [request](CLI::App& command) {
                    AddOptional(command, "--address", request->address,
                                "DMX start address, 1 to 512")
                        ->type_name("N");
                    AddOptional(command, "--mode", request->mode, "DMX mode, counted from 1")
                        ->type_name("N");
                    AddOptional(command, "--signal-loss", request->signalLoss,
                                "Behaviour on loss of the DMX signal, counted from 1")
                        ->type_name("N");
                },
            .run = [request](SCommandRun& run) { return RunDmx(*run.session, *request, run.out); }};
}

SCliCommand Fan() {
    // The optional itself is shared, so run can tell whether a mode was given. An empty one asks
    // only to show the mode.
    auto mode = std::make_shared<std::optional<int>>();
    return {
        .name = "fan",
        .help = "Show the fan mode, or set it and show it",
        .needs = Needs(ECommandNeeds::kSession),
        .printsJson = true,
        .options =
            [mode](CLI::App& command) {
                AddOptional(command, "--mode", *mode, "Fan mode, counted from 0")->type_name("N");
            },
        .run = [mode](SCommandRun& run) { return RunFan(*run.session, *mode, run.out); }};
}

SCliCommand Log() {
    struct SLogRequest {
        std::string kind;
        std::string output;
    };
    auto request = std::make_shared<SLogRequest>();
    return {.name = "log",
            .help = "Read the service or the error log",
            .needs = Needs(ECommandNeeds::kSession),
            .printsJson = true,
            .options =
                [request](CLI::App& command) {
                    // The kind is checked while parsing, so a missing or misspelt one ends as a
                    // usage error before a bridge is opened.
                    command.add_option("kind", request->kind, "service or error")
                        ->type_name("KIND")
                        ->required()
                        ->check(CLI::IsMember({"service", "error"}));
                    command.add_option("--output", request->output, "Write the log into this file")
                        ->type_name("FILE");
                },
            .run =
                [request](SCommandRun& run) {
                    return RunLog(*run.session, request->kind, request->output, run.out);
                }};
}

SCliCommand Monitor() {
    // RunMonitor gets no output stream because its output is the session's own messages. For
    // kWatch the runner turns system messages on and, without --events, sends them to standard
    // output. A named port that is missing is reported but does not stop the run.
    return {.name = "monitor",
            .help = "Print the system messages as fixtures come and go",
            .needs = Needs(ECommandNeeds::kWatch),
            .run = [](SCommandRun& run) { return RunMonitor(*run.session); }};
}

// check and update read the same folder of update files.
void AddFolderOption(CLI::App& command, SUpdateRequest& request) {
    // The parser keeps a reference to request.folder, so the caller's request must outlive
    // parsing. Both callers hold it in a shared pointer.
    command
        .add_option("--folder", request.folder,
                    "Folder of the update files (default: on simulated fixtures the "
                    "example updates shipped with the program; on real ones the "
                    "window's update files folder, UpdatePath of its user settings)")
        ->type_name("DIR");
}

SCliCommand Check() {
    auto request = std::make_shared<SUpdateRequest>();
    return {
        .name = "check",
        .help = "List the update files against the fixture's installed firmware versions",
        .needs = Needs(ECommandNeeds::kSession),
        .printsJson = true,
        .options = [request](CLI::App& command) { AddFolderOption(command, *request); },
        .run = [request](SCommandRun& run) { return RunCheck(*run.session, *request, run.out); }};
}

SCliCommand Update() {
    auto request = std::make_shared<SUpdateRequest>();
    // A flag can only be switched on, while the request holds the opposite, saveLog. The flag
    // therefore gets a variable of its own and is inverted when the command runs.
    auto noLog = std::make_shared<bool>(false);
    const auto options = [request, noLog](CLI::App& command) {
        AddFolderOption(command, *request);
        // The transform runs during parsing, so RunUpdate receives "newer" or a comma list of
        // PgmIds and has no component names to deal with.
        command
            .add_option("--select", request->select,
                        "newer (default: the newer updates of installed components, and those "
                        "not installed or not available), or PgmIds such as 9083,9090 or the "
                        "components' names (main-program,control-panel)")
            ->type_name("newer|PGMIDS")
            ->transform(SelectionCheck());  // names become PgmIds
        command.add_flag("--optional", request->preselectOptional,
                         "Also pre-select optional components that are not installed or not "
                         "available");
        // Kept so that the three batch options below can name it in needs(): giving one of them
        // without --all is then a usage error. The parser owns the option, and the pointer is used
        // only during this declaration.
        auto* all =
            command.add_flag("--all", request->all, "Update every fixture found, all at once");
        // PositiveNumber refuses 0, so "no waves" is expressed by leaving the option out, not by
        // "--wave-size 0". The same holds for --max-failures.
        command
            .add_option("--wave-size", request->waveSize,
                        "With --all: update N fixtures at a time, each wave once the one before "
                        "has ended (default: all at once)")
            ->type_name("N")
            ->check(CLI::PositiveNumber)
            ->needs(all);
        command
            .add_option("--max-failures", request->maxFailures,
                        "With --all: start no further wave once N updates have failed; the "
                        "running ones finish, the others are listed as not started")
            ->type_name("N")
            ->check(CLI::PositiveNumber)
            ->needs(all);
        command
            .add_option("--retry-failed", request->retryFailed,
                        "With --all: update only the fixtures that a batch report of this "
                        "command lists with a result other than finished; the others are "
                        "skipped")
            ->type_name("FILE")
            ->needs(all);
        command
            .add_option("--log-folder", request->logFolder,
                        "Folder of the update log files (default: the window's update log "
                        "folder, UpdateLogPath of its user settings; the documents folder "
                        "unless changed on its settings page)")
            ->type_name("DIR");
        command.add_flag("--no-log", *noLog, "Write no update log file and no batch report");
    };
    return {.name = "update",
            .help = "Update the fixture's firmware components",
            .needs = Needs(ECommandNeeds::kSession),
            .printsJson = true,
            .options = options,
            .run = [request, noLog](SCommandRun& run) {
                // This has to wait until run: the options are declared before parsing, when noLog
                // is still false whatever the line says.
                request->saveLog = !*noLog;
                return RunUpdate(*run.session, *request, run.out);
            }};
}

SCliCommand Doctor() {
    // Read twice after parsing: first to answer what the command needs, then to choose what it
    // does. Both must agree, since with the flag set no driver or settings are prepared.
    auto udevRule = std::make_shared<bool>(false);
    // The rule is printed before any bridge is opened; the checks go on without a driver.
    return {
        .name = "doctor",
        .help = "Check the link to the fixtures: bridges, drivers, rights, port holders",
        .needs =
            [udevRule] { return *udevRule ? ECommandNeeds::kNothing : ECommandNeeds::kDiagnosis; },
        .printsJson = true,
        .options =
            [udevRule](CLI::App& command) {
                command.add_flag("--udev-rule", *udevRule,
                                 "Print the udev rule this version ships");
            },
        .run =
            [udevRule](SCommandRun& run) {
                // Must return before the checks below, which would otherwise report on a driver
                // that was never looked for.
                if (*udevRule) {
                    // The json option is also on with --events, so there the rule arrives as the
                    // data of an output event, under the key "rule".
                    if (run.options.json)
                        PrintJson(QJsonObject{{"rule", QString::fromStdString(ShippedUdevRule())}},
                                  run.out);
                    else
                        run.out << ShippedUdevRule() << std::flush;
                    return cliexit::kSuccess;
                }
                // The driver may be null here: for kDiagnosis the runner goes on without one
                // unless the choice of driver itself was wrong. The error text then carries the
                // reason into the checks.
                return RunDoctor(RunDoctorChecks(SDoctorRoots::System(), run.driver, run.driverNote,
                                                 run.driverError, run.settings),
                                 run.options.json, run.out);
            }};
}

SCliCommand SupportBundle() {
    auto request = std::make_shared<SSupportBundleRequest>();
    return {.name = "support-bundle",
            .help =
                "Write the doctor's checks, the fixtures, logs and settings into one "
                ".tar.gz to send to support",
            .needs = Needs(ECommandNeeds::kDiagnosis),
            .printsJson = true,
            .options =
                [request](CLI::App& command) {
                    command
                        .add_option(
                            "--output", request->output,
                            "The archive to write (default: quantar-support-<time>.tar.gz here)")
                        ->type_name("FILE");
                },
            .run =
                [request](SCommandRun& run) {
                    // These are copied here because they are known only once the runner has looked
                    // for the settings file and the driver. As with the doctor, the driver may be
                    // null, and driverError then says why.
                    request->programSettingsFile = run.settingsFile;
                    request->driverNote = run.driverNote;
                    request->driverError = run.driverError;
                    return RunSupportBundle(SDoctorRoots::System(), run.driver, run.settings,
                                            run.options, *request, run.out, run.messages);
                }};
}

SCliCommand History() {
    // With kNothing the runner calls run before it makes a driver, reads the program settings or
    // opens a session, so RunHistory is given only the options, this request and the two streams.
    auto request = std::make_shared<SHistoryRequest>();
    return {.name = "history",
            .help =
                "The service history: what was done to the fixtures, newest first (--device "
                "selects by FTDI serial)",
            .needs = Needs(ECommandNeeds::kNothing),
            .printsJson = true,
            .options =
                [request](CLI::App& command) {
                    command
                        .add_option("--fixture", request->fixture,
                                    "Only the events of this fixture serial")
                        ->type_name("SERIAL");
                    command
                        .add_option("--since", request->since,
                                    "Only events from this date (YYYY-MM-DD) or UTC time on")
                        ->type_name("DATE");
                    command
                        .add_option("--kind", request->kinds,
                                    "Only events of this kind; repeatable")
                        ->type_name("KIND")
                        ->check(CLI::IsMember({"seen", "settings", "log-read", "action", "update",
                                               "update-component", "lost"}));
                    command.add_flag("--csv", request->csv, "Print a CSV table");
                    // Kept for excludes() below: --sync and --init-server on one line are a usage
                    // error, in either order.
                    CLI::Option* sync = command.add_flag(
                        "--sync", request->sync,
                        "Send the events the history server lacks and read the other benches' "
                        "events, then say how it went");
                    command
                        .add_flag("--init-server", request->initServer,
                                  "Make the history server's tables, or bring them up to date")
                        ->excludes(sync);
                },
            .run =
                [request](SCommandRun& run) {
                    return RunHistory(run.options, *request, run.out, run.messages);
                }};
}

SCliCommand Fleet() {
    // Like history, this runs with no fixture connected. The folder is optional and belongs to
    // this request alone, not to the one check and update declare.
    auto request = std::make_shared<SFleetRequest>();
    return {.name = "fleet",
            .help = "Every fixture the service history has seen, with its last sighting and update",
            .needs = Needs(ECommandNeeds::kNothing),
            .printsJson = true,
            .options =
                [request](CLI::App& command) {
                    command.add_flag("--csv", request->csv, "Print a CSV table");
                    command
                        .add_option("--folder", request->folder,
                                    "Also list the components older than the update files "
                                    "of this folder, as last seen")
                        ->type_name("DIR");
                },
            .run =
                [request](SCommandRun& run) {
                    return RunFleet(run.options, *request, run.out, run.messages);
                }};
}
}  // namespace

// Each call makes new request objects. The table searched and run after parsing must come from the
// same call as the one given to AddCommands; a command from a second call would run with defaults,
// as its requests never saw the parsed values.
std::vector<SCliCommand> CliCommands() {
    return {
        List(),
        Info(),
        Dmx(),
        Fan(),
        Log(),
        FixtureAction("identify", "Make the fixture show itself", RunIdentify),
        FixtureAction("restart", "Restart the fixture and read it again", RunRestart),
        FixtureAction("reconnect", "Let the USB bridge enumerate again", RunReconnect),
        FixtureAction("factory-reset",
                      "Reset the fixture to its factory settings (the request carries the guard "
                      "words of the program settings file)",
                      RunFactoryReset),
        Monitor(),
        Check(),
        Update(),
        Doctor(),
        SupportBundle(),
        History(),
        Fleet(),
    };
}

// The declared options refer to fields of the requests that the commands hold. The commands, or
// copies of them, must therefore live until parsing has ended.
void AddCommands(CLI::App& app, const std::vector<SCliCommand>& commands) {
    for (const SCliCommand& command : commands) {
        CLI::App* sub = app.add_subcommand(command.name, command.help)->group("Commands");
        if (command.options)
            command.options(*sub);
    }
}

// Call this after parsing. The pointer leads into commands, so the vector must outlive its use and
// must not grow meanwhile. Null means that no command was named, which the runner reports as a
// usage error.
const SCliCommand* ParsedCommand(const CLI::App& app, const std::vector<SCliCommand>& commands) {
    for (const SCliCommand& command : commands)
        if (app.got_subcommand(command.name))
            return &command;
    return nullptr;
}

SCompletionHints CliCompletionHints() {
    SCompletionHints hints;
    // --simulate takes built-in names as well as files, so the completion offers both: the names
    // as words and files ending in .json.
    SValueCompletion scenarios{.fileSuffix = ".json"};
    // Only the last suffix and the folder are cut off: ":/x/current.json" gives "current".
    for (const QString& path : NamedSimScenarios())
        scenarios.words.push_back(QFileInfo(path).completeBaseName().toStdString());
    hints.values["--simulate"] = scenarios;
    // "newer" is a word of its own because the check accepts it only as the whole value. Names and
    // PgmIds go into the list words, since they can be joined with commas.
    SValueCompletion select{.words = {"newer"}};
    for (const SComponentName& component : kComponentNames) {
        select.listWords.push_back(component.name);
        // Hex without a prefix, the form in which the check of --select reads plain digits.
        select.listWords.push_back(QString::number(component.pgmId, 16).toStdString());
    }
    hints.values["--select"] = select;
    hints.values["--device"] = {.serials = true};
    hints.serialsCommand = {"list"};
    // These options choose the bridges. Passing them on lets the list command look at the same
    // bridges as the line being completed.
    hints.passedOptions = {"--simulate", "--driver", "--tty", "--replay"};
    return hints;
}
