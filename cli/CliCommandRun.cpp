#include "CliCommandRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <iostream>
#include <sstream>

#include "cli/CCliSession.h"
#include "cli/CliEvents.h"
#include "cli/TerminalText.h"
#include "options/BridgeOptions.h"
#include "options/ExitStatus.h"
#include "settings/ProgramSettings.h"

namespace {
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

// An error of the run itself, before or instead of a command's work: on standard error as
// "quantar: what", and as a red log line of the event stream.
void TellRunError(const SCliOptions& options, const std::string& text) {
    const std::string safe = TerminalSafe(text);
    std::cerr << "quantar: " << safe << std::endl;
    if (options.events)
        options.events->Emit("log", {{"text", QString::fromStdString(text)},
                                     {"colour", EventColour(logcolour::kRed)},
                                     {"bold", false},
                                     {"system", false}});
}

// The session's first words: the driver's note and what is wrong with the settings.
void TellSessionStart(CCliSession& session, const SCommandRun& run) {
    if (!run.driverNote.empty())
        session.Log({run.driverNote});
    if (!run.settings.loadError.empty())
        session.Message(run.settings.loadError, logcolour::kRed);
    else if (run.settings.supportedModels.empty())
        session.Message(run.settingsFile.empty()
                            ? "No program settings file found: no fixture model is supported."
                            : "No supported fixture model in " + run.settingsFile + ".",
                        logcolour::kRed);
}

int Run(const SCliCommand* command, SGlobalOptions& global, bool jsonGiven, std::ostream& out) {
    SBridgeOptions& bridges = global.bridges;
    SCliOptions& options = global.options;
    if (const std::string clash = TraceOntoReplay(bridges, options.traceFile); !clash.empty()) {
        TellRunError(options, clash);
        return cliexit::kUsage;
    }
    if (!command) {
        TellRunError(options, "A command is required; run 'quantar --help' for the commands.");
        return cliexit::kUsage;
    }
    if (jsonGiven && !command->printsJson) {
        TellRunError(options, command->name +
                                  " prints no JSON: --events gives what it does as "
                                  "JSON lines.");
        return cliexit::kUsage;
    }

    // A driver's own lines name ports and bridges, which are outside texts too.
    bridges.log = [](const std::string& line) {
        std::cerr << TerminalSafe(line) + "\n" << std::flush;  // one write: threads may log
    };
    const ECommandNeeds needs = command->needs();
    SCommandRun run{.options = options, .out = out, .messages = std::cerr};
    if (needs == ECommandNeeds::kNothing)
        return command->run(run);

    // The doctor goes on without a driver and says why there is none.
    const bool diagnosis = needs == ECommandNeeds::kDiagnosis;
    EBridgeRefusal refusal = EBridgeRefusal::kUnusable;
    run.driver = MakeBridgeDriver(bridges, run.driverNote, run.driverError, &refusal);
    if (!run.driver && (!diagnosis || refusal == EBridgeRefusal::kWrongChoice)) {
        TellRunError(options, run.driverError);
        return BridgeRefusalExitStatus(refusal);
    }
    // A port named for a command must be there now; the monitor may wait for one to come.
    const std::vector<std::string> missing = MissingTtyPorts(bridges);
    for (const std::string& line : missing)
        TellRunError(options, line);
    if (!missing.empty() && needs != ECommandNeeds::kWatch && !diagnosis)
        return cliexit::kFailure;
    run.settingsFile = FindProgramSettingsFile();
    run.settings = ReadProgramSettings(run.settingsFile);
    if (needs == ECommandNeeds::kDriver || diagnosis)
        return command->run(run);

    // What the monitor prints is its result, so it goes to standard output, which carries
    // only events with --events.
    const bool watch = needs == ECommandNeeds::kWatch;
    if (watch)
        options.systemMessages = true;
    CCliSession session(run.driver, run.settings, options,
                        watch && !options.events ? std::cout : std::cerr);
    TellSessionStart(session, run);
    run.session = &session;
    const int status = command->run(run);
    session.EmitCommandResults(status);
    return status;
}
}  // namespace

int RunCommandLine(const SCliCommand* command, SGlobalOptions& global) {
    const bool jsonGiven = global.options.json;
    std::shared_ptr<CEventStream> stream;
    if (global.events) {
        stream = std::make_shared<CEventStream>(std::cout);
        global.options.events = stream;
        global.options.json = true;  // what a command prints becomes an output event
    }
    std::ostringstream captured;
    std::ostream& out = stream ? static_cast<std::ostream&>(captured) : std::cout;
    const std::string name = command ? command->name : std::string();
    if (stream)
        stream->Emit("start", {{"schema", CEventStream::kSchema},
                               {"command", QString::fromStdString(name)},
                               {"program", "quantar"}});
    const int exitStatus = Run(command, global, jsonGiven, out);
    if (stream) {
        EmitOutput(*stream, name, captured.str());
        stream->Emit("end", {{"exitCode", exitStatus}});
    }
    return exitStatus;
}

int EndWithUsageError(int argc, const char* const* argv, const std::string& command,
                      const std::string& error) {
    // Only the words before "--" are options.
    bool events = false;
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i)
        events = events || std::string(argv[i]) == "--events";
    if (!events)
        return cliexit::kUsage;
    CEventStream stream(std::cout);
    stream.Emit("start", {{"schema", CEventStream::kSchema},
                          {"command", QString::fromStdString(command)},
                          {"program", "quantar"}});
    stream.Emit("log", {{"text", QString::fromStdString(error)},
                        {"colour", EventColour(logcolour::kRed)},
                        {"bold", false},
                        {"system", false}});
    stream.Emit("end", {{"exitCode", cliexit::kUsage}});
    return cliexit::kUsage;
}
