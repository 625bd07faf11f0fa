#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <iostream>
#include <sstream>

#include "cli/CCliSession.h"
#include "cli/CliCommands.h"
#include "cli/CliCompletion.h"
#include "cli/CliDoctor.h"
#include "cli/CliEvents.h"
#include "cli/CliSupportBundle.h"
#include "cli/CliUpdate.h"
#include "cli/TerminalText.h"
#include "doctor/DoctorChecks.h"
#include "options/BridgeOptions.h"
#include "options/CommandLine.h"
#include "settings/ProgramSettings.h"
#include "wire/NumberText.h"

namespace {
// A value for an optional that CLI11 fills only when the option is given.
template <typename T>
CLI::Option* AddOptional(CLI::App* app, const char* name, std::optional<T>& value,
                         const char* help) {
    return app->add_option_function<T>(
        name, [&value](const T& v) { value = v; }, help);
}

// --select: "newer" or PgmIds, each a number up to $FFFF (plain digits are hex). A usage error
// before anything is opened, as any other wrong value.
CLI::Validator SelectionCheck() {
    return CLI::Validator(
        [](const std::string& value) -> std::string {
            if (value == "newer")
                return {};
            for (const QString& part : QString::fromStdString(value).split(',')) {
                const std::optional<long long> pgmId = ParseNumberText(part, {.plainBase = 16});
                if (!pgmId || *pgmId > 0xFFFF)
                    return "takes \"newer\" or PgmIds such as 9083,9090, not '" + value + "'";
            }
            return {};
        },
        "");
}

// What a command printed for --json, as the stream's output event.
void EmitOutput(CEventStream& events, const std::string& command, const std::string& printed) {
    if (printed.empty())
        return;
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(printed), &error);
    QJsonObject fields{{"command", QString::fromStdString(command)}};
    if (error.error == QJsonParseError::NoError && document.isObject())
        fields["data"] = document.object();
    else if (error.error == QJsonParseError::NoError && document.isArray())
        fields["data"] = document.array();
    else
        fields["text"] = QString::fromStdString(printed);
    events.Emit("output", fields);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CLI::App cli{"quantar: finds Quantar fixtures on USB, reads and sets them."};
    cli.require_subcommand(0, 1);  // none is told below, after the options are checked
    cli.fallthrough();             // global options may also follow the command

    SBridgeOptions bridges;
    AddBridgeOptions(cli, bridges);
    SCliOptions options;
    cli.add_option("--device", options.device,
                   "FTDI serial of the fixture to act on; needed when several are found");
    cli.add_flag("--json", options.json, "Print the result as JSON");
    cli.add_flag("--yes", options.yes, "Answer Yes to every question");
    cli.add_option("--trace", options.traceFile, "Append every telegram to this file");
    cli.add_flag("--messages", options.systemMessages, "Print every system message, with its time");
    bool events = false;
    cli.add_flag("--events", events,
                 "Print what happens as JSON objects, one a line, on standard output and nothing "
                 "else there (the schema is in docs/events.md, installed in "
                 "/usr/share/doc/quantar-manager/); the texts go to standard error");

    auto* list = cli.add_subcommand("list", "List the USB bridges");
    auto* info = cli.add_subcommand("info", "Identity and versions of the fixture");
    auto* dmx = cli.add_subcommand("dmx", "Show the DMX settings, or set them and show them");
    SDmxRequest dmxRequest;
    AddOptional(dmx, "--address", dmxRequest.address, "DMX start address, 1 to 512");
    AddOptional(dmx, "--mode", dmxRequest.mode, "DMX mode, counted from 1");
    AddOptional(dmx, "--signal-loss", dmxRequest.signalLoss,
                "Behaviour on loss of the DMX signal, counted from 1");
    auto* fan = cli.add_subcommand("fan", "Show the fan mode, or set it and show it");
    std::optional<int> fanMode;
    AddOptional(fan, "--mode", fanMode, "Fan mode, counted from 0");
    auto* log = cli.add_subcommand("log", "Read the service or the error log");
    std::string logKind, logOutput;
    log->add_option("kind", logKind, "service or error")
        ->required()
        ->check(CLI::IsMember({"service", "error"}));
    log->add_option("--output", logOutput, "Write the log into this file");
    auto* identify = cli.add_subcommand("identify", "Make the fixture show itself");
    auto* restart = cli.add_subcommand("restart", "Restart the fixture and read it again");
    auto* reconnect = cli.add_subcommand("reconnect", "Let the USB bridge enumerate again");
    auto* factoryReset =
        cli.add_subcommand("factory-reset",
                           "Reset the fixture to its factory settings (the request carries the "
                           "guard words of the program settings file)");
    auto* monitor =
        cli.add_subcommand("monitor", "Print the system messages as fixtures come and go");
    SUpdateRequest updateRequest;
    auto* check = cli.add_subcommand(
        "check", "List the update files against the fixture's installed firmware versions");
    auto* update = cli.add_subcommand("update", "Update the fixture's firmware components");
    for (auto* command : {check, update})
        command->add_option("--folder", updateRequest.folder,
                            "Folder of the update files (default: on simulated fixtures the "
                            "example updates shipped with the program; on real ones the "
                            "window's update files folder, UpdatePath of its user settings)");
    update
        ->add_option("--select", updateRequest.select,
                     "newer (default: the newer updates of installed components, and those "
                     "not installed or not available) or PgmIds such as 9083,9090")
        ->check(SelectionCheck());
    update->add_flag("--optional", updateRequest.preselectOptional,
                     "Also pre-select optional components that are not installed or not "
                     "available");
    auto* all =
        update->add_flag("--all", updateRequest.all, "Update every fixture found, all at once");
    update
        ->add_option("--wave-size", updateRequest.waveSize,
                     "With --all: update N fixtures at a time, each wave once the one before "
                     "has ended (default: all at once)")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->needs(all);
    update
        ->add_option("--max-failures", updateRequest.maxFailures,
                     "With --all: start no further wave once N updates have failed; the "
                     "running ones finish, the others are listed as not started")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->needs(all);
    update
        ->add_option("--retry-failed", updateRequest.retryFailed,
                     "With --all: update only the fixtures that a batch report of this command "
                     "lists with a result other than finished; the others are skipped")
        ->type_name("FILE")
        ->needs(all);
    update->add_option("--log-folder", updateRequest.logFolder,
                       "Folder of the update log files (default: the window's update log folder, "
                       "UpdateLogPath of its user settings; the documents folder unless changed "
                       "on its settings page)");
    bool noLog = false;
    update->add_flag("--no-log", noLog, "Write no update log file and no batch report");
    auto* doctor = cli.add_subcommand(
        "doctor", "Check the link to the fixtures: bridges, drivers, rights, port holders");
    bool printUdevRule = false;
    doctor->add_flag("--udev-rule", printUdevRule, "Print the udev rule this version ships");
    auto* bundle =
        cli.add_subcommand("support-bundle",
                           "Write the doctor's checks, the fixtures, logs and settings into one "
                           ".tar.gz to send to support");
    SSupportBundleRequest bundleRequest;
    bundle->add_option("--output", bundleRequest.output,
                       "The archive to write (default: quantar-support-<time>.tar.gz here)");

    AddCompletionOption(cli, "quantar");  // walks the whole tree when the line is parsed
    if (const int status = ParseCommandLine(cli, argc, argv); status >= 0)
        return status;
    std::shared_ptr<CEventStream> stream;
    if (events) {
        stream = std::make_shared<CEventStream>(std::cout);
        options.events = stream;
        options.json = true;  // what a command prints becomes an output event
    }
    std::ostringstream captured;
    std::ostream& out = events ? static_cast<std::ostream&>(captured) : std::cout;
    const std::string command =
        cli.get_subcommands().empty() ? std::string() : cli.get_subcommands().front()->get_name();
    auto run = [&]() -> int {
        if (const std::string clash = TraceOntoReplay(bridges, options.traceFile); !clash.empty()) {
            std::cerr << clash << std::endl;
            return cliexit::kUsage;
        }
        if (cli.get_subcommands().empty()) {
            std::cerr << "A command is required\nRun with --help for more information."
                      << std::endl;
            return cliexit::kUsage;
        }

        // A driver's own lines name ports and bridges, which are outside texts too.
        bridges.log = [](const std::string& line) {
            std::cerr << TerminalSafe(line) + "\n" << std::flush;  // one write: threads may log
        };
        if (doctor->parsed() && printUdevRule) {
            out << ShippedUdevRule() << std::flush;
            return cliexit::kSuccess;
        }
        // The doctor goes on without a driver and says why there is none.
        const bool diagnosis = doctor->parsed() || bundle->parsed();
        std::string note, error;
        EBridgeRefusal refusal = EBridgeRefusal::kUnusable;
        auto driver = MakeBridgeDriver(bridges, note, error, &refusal);
        if (!driver && (!diagnosis || refusal == EBridgeRefusal::kWrongChoice)) {
            std::cerr << TerminalSafe(error) << std::endl;
            return BridgeRefusalExitStatus(refusal);
        }
        // A port named for a command must be there now; the monitor may wait for one to come.
        const std::vector<std::string> missing = MissingTtyPorts(bridges);
        for (const std::string& line : missing)
            std::cerr << TerminalSafe(line) << std::endl;
        if (!missing.empty() && !monitor->parsed() && !diagnosis)
            return cliexit::kFailure;
        const std::string settingsFile = FindProgramSettingsFile();
        const SProgramSettings settings = ReadProgramSettings(settingsFile);
        if (doctor->parsed())
            return RunDoctor(RunDoctorChecks(SDoctorRoots::System(), driver, note, error, settings),
                             options.json, out);
        if (bundle->parsed()) {
            bundleRequest.programSettingsFile = settingsFile;
            bundleRequest.driverNote = note;
            bundleRequest.driverError = error;
            return RunSupportBundle(SDoctorRoots::System(), driver, settings, options,
                                    bundleRequest, out, std::cerr);
        }
        if (list->parsed())
            return RunList(*driver, settings, options.json, out, std::cerr);

        if (monitor->parsed())
            options.systemMessages = true;
        CCliSession session(driver, settings, options, std::cerr);
        if (!note.empty())
            session.Log({note});
        if (!settings.loadError.empty())
            session.Message(settings.loadError, logcolour::kRed);
        else if (settings.supportedModels.empty())
            session.Message(settingsFile.empty()
                                ? "No program settings file found: no fixture model is supported."
                                : "No supported fixture model in " + settingsFile + ".",
                            logcolour::kRed);

        const int commandStatus = [&] {
            if (info->parsed())
                return RunInfo(session, out);
            if (dmx->parsed())
                return RunDmx(session, dmxRequest, out);
            if (fan->parsed())
                return RunFan(session, fanMode, out);
            if (log->parsed())
                return RunLog(session, logKind, logOutput, out);
            if (identify->parsed())
                return RunIdentify(session);
            if (restart->parsed())
                return RunRestart(session);
            if (reconnect->parsed())
                return RunReconnect(session);
            if (factoryReset->parsed())
                return RunFactoryReset(session);
            if (monitor->parsed())
                return RunMonitor(session);
            updateRequest.saveLog = !noLog;
            if (check->parsed())
                return RunCheck(session, updateRequest, out);
            if (update->parsed())
                return RunUpdate(session, updateRequest, out);
            return cliexit::kUsage;
        }();
        session.EmitCommandResults(commandStatus);
        return commandStatus;
    };
    if (stream)
        stream->Emit("start", {{"schema", CEventStream::kSchema},
                               {"command", QString::fromStdString(command)},
                               {"program", "quantar"}});
    const int exitStatus = run();
    if (stream) {
        EmitOutput(*stream, command, captured.str());
        stream->Emit("end", {{"exitCode", exitStatus}});
    }
    return exitStatus;
}
