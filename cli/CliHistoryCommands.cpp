#include "cli/CliHistoryCommands.h"

#include <unistd.h>

#include "cli/CCliSession.h"
#include "cli/CliFleetFolder.h"
#include "cli/CliHistoryOutput.h"
#include "cli/CliHistoryServer.h"
#include "cli/TerminalText.h"
#include "cli/TerminalWidth.h"
#include "comm/ErrorSpace.h"
#include "history/HistoryErrors.h"
#include "history/HistoryLocation.h"
#include "options/ExitStatus.h"
#include "settings/KnownFolders.h"
#include "settings/ProgramSettings.h"
#include "settings/UserSettings.h"

namespace {
EHistoryFormat Format(const SCliOptions& options, bool csv) {
    return options.json ? EHistoryFormat::kJson
           : csv        ? EHistoryFormat::kCsv
                        : EHistoryFormat::kTable;
}

int Told(int rc, const CHistoryDatabase& db, std::ostream& messages) {
    messages << "quantar: " << GetErrorText(rc) << ": " << TerminalSafe(db.Detail().toStdString())
             << "." << std::endl;
    return cliexit::kFailure;
}

// Opens the history for reading; false, with its message told, when it cannot be read.
bool OpenHistory(const SCliOptions& options, const SUserSettings& user, CHistoryDatabase& db,
                 std::ostream& messages) {
    std::string why;
    const std::string file = CliHistoryFile(options, user, why);
    if (file.empty()) {
        messages << "quantar: no service history: " << why << "." << std::endl;
        return false;
    }
    if (const int rc = db.OpenForReading(QString::fromStdString(file)); rc != history::kOk) {
        Told(rc, db, messages);
        return false;
    }
    return true;
}
}  // namespace

SUserSettings CliUserSettings() {
    int error = 0;
    return CUserSettingsFile(UserSettingsFolder())
        .Load(KnownFolder(EKnownFolder::kDocuments, false, error));
}

std::string CliHistoryFile(const SCliOptions& options, const SUserSettings& user,
                           std::string& why) {
    const SHistoryLocation location = HistoryLocation(user, options.historyFile, options.noHistory);
    why = location.why;
    return location.file;
}

std::string CliHistoryFile(const SCliOptions& options, std::string& why) {
    return CliHistoryFile(options, CliUserSettings(), why);
}

int RunHistory(const SCliOptions& options, const SHistoryRequest& request, std::ostream& out,
               std::ostream& messages) {
    if (request.initServer)
        return RunHistoryInitServer(options, out, messages);
    if (request.sync)
        return RunHistorySync(options, out, messages);
    SHistoryFilter filter;
    filter.ftdiSerial = QString::fromStdString(options.device);
    filter.fixtureSerial = QString::fromStdString(request.fixture);
    for (const std::string& kind : request.kinds)
        filter.kinds << QString::fromStdString(kind);
    if (!request.since.empty()) {
        std::string error;
        if (!ParseHistorySince(request.since, filter.since, error)) {
            messages << "quantar: " << error << std::endl;
            return cliexit::kUsage;
        }
    }
    const SUserSettings user = CliUserSettings();
    CHistoryDatabase db;
    if (!OpenHistory(options, user, db, messages))
        return cliexit::kFailure;
    std::vector<SHistoryEvent> events;
    if (const int rc = db.Events(filter, events); rc != history::kOk)
        return Told(rc, db, messages);
    PrintHistory(events, Format(options, request.csv), TerminalColumns(STDOUT_FILENO), out);
    TellHistorySyncState(options, user, db, messages);
    return cliexit::kSuccess;
}

int RunFleet(const SCliOptions& options, const SFleetRequest& request, std::ostream& out,
             std::ostream& messages) {
    const SUserSettings user = CliUserSettings();
    CHistoryDatabase db;
    if (!OpenHistory(options, user, db, messages))
        return cliexit::kFailure;
    std::vector<SFleetRow> rows;
    if (const int rc = db.Fleet(rows); rc != history::kOk)
        return Told(rc, db, messages);
    if (!request.folder.empty()) {
        std::vector<std::string> notes;
        CompareWithFolder(rows, WithTrailingSlash(request.folder), FindProgramSettingsFile(),
                          notes);
        for (const std::string& note : notes)
            messages << "quantar: " << TerminalSafe(note) << std::endl;
    }
    PrintFleet(std::move(rows), Format(options, request.csv), TerminalColumns(STDOUT_FILENO),
               !request.folder.empty(), out);
    TellHistorySyncState(options, user, db, messages);
    return cliexit::kSuccess;
}
