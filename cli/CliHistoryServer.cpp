/*
 * Runs the history commands that talk to a server and words what they report. Each command
 * resolves the server first and ends with a usage status when none is named; later failures give
 * the failure status. Results go to out, as JSON or one sentence, while problems go to messages,
 * so redirected output holds results only. Server addresses are converted to their display form
 * before they are printed.
 */
#include "cli/CliHistoryServer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "cli/CCliSession.h"
#include "cli/CliHistoryCommands.h"
#include "cli/TerminalText.h"
#include "comm/ErrorSpace.h"
#include "history/CHistoryDatabase.h"
#include "history/CHistoryServer.h"
#include "history/HistoryErrors.h"
#include "history/HistoryServerUrl.h"
#include "history/HistorySync.h"
#include "history/HistorySyncState.h"
#include "options/ExitStatus.h"
#include "settings/UserSettings.h"

namespace {
// The display form comes first and the terminal escaping last, so whatever the conversion leaves
// in the text is still escaped.
std::string Shown(const std::string& server) {
    return TerminalSafe(HistoryServerUrlForDisplay(QString::fromStdString(server)).toStdString());
}

// The server named, or a message that none is.
bool NamedServer(const SCliOptions& options, const SUserSettings& user, std::string& server,
                 std::ostream& messages) {
    // Filled in even when the function returns false; it is then empty.
    server = CliHistoryServer(options, user);
    if (server.empty()) {
        messages << "quantar: " << GetErrorText(history::kServerNotSet)
                 << ": name one with --history-server URL or the user setting HistoryServer."
                 << std::endl;
        return false;
    }
    return true;
}
}  // namespace

// An option given as empty text counts as not given, and the user setting applies.
std::string CliHistoryServer(const SCliOptions& options, const SUserSettings& user) {
    return options.historyServer.empty() ? user.historyServer : options.historyServer;
}

void TellHistorySyncProblem(const SHistorySyncReport& report, const std::string& server,
                            std::ostream& messages) {
    const QString text =
        HistorySyncProblemText(report, HistoryServerUrlForDisplay(QString::fromStdString(server)));
    messages << "quantar: " << TerminalSafe(text.toStdString()) << std::endl;
}

int RunHistorySync(const SCliOptions& options, std::ostream& out, std::ostream& messages) {
    const SUserSettings user = CliUserSettings();
    std::string server;
    if (!NamedServer(options, user, server, messages))
        return cliexit::kUsage;
    std::string why;
    const std::string file = CliHistoryFile(options, user, why);
    if (file.empty()) {
        // The reason in why comes from CliHistoryFile, which leaves the file name empty when there
        // is no history to sync.
        messages << "quantar: no service history: " << why << "." << std::endl;
        return cliexit::kFailure;
    }
    // The sync is done within this call, without the background worker, so the report is complete
    // when the counts are printed.
    const SHistorySyncReport report =
        SyncHistoryFile(QString::fromStdString(file), QString::fromStdString(server));
    if (report.code != history::kOk) {
        TellHistorySyncProblem(report, server, messages);
        return cliexit::kFailure;
    }
    if (options.json) {
        const QJsonObject result{
            {"server", HistoryServerUrlForDisplay(QString::fromStdString(server))},
            {"sent", report.sent},
            {"received", report.received},
            {"waiting", report.waiting},
            {"lastSync", report.lastSync}};
        out << QJsonDocument(result).toJson(QJsonDocument::Indented).toStdString();
        return cliexit::kSuccess;
    }
    out << "Synced with " << Shown(server) << ": " << report.sent << " sent, " << report.received
        << " received, " << report.waiting << " waiting." << std::endl;
    return cliexit::kSuccess;
}

int RunHistoryInitServer(const SCliOptions& options, std::ostream& out, std::ostream& messages) {
    const SUserSettings user = CliUserSettings();
    std::string server;
    if (!NamedServer(options, user, server, messages))
        return cliexit::kUsage;
    CHistoryServer connection;
    // rc keeps the first failure: the schema is touched only after a successful connection, and
    // the one error branch below serves both steps. Detail() is read from the same connection, so
    // that object has to live until the message is written.
    int rc = connection.Connect(QString::fromStdString(server));
    if (rc == history::kOk)
        rc = connection.InitSchema();
    if (rc != history::kOk) {
        messages << "quantar: " << GetErrorText(rc) << " (" << Shown(server)
                 << "): " << TerminalSafe(connection.Detail().toStdString()) << "." << std::endl;
        return cliexit::kFailure;
    }
    if (options.json) {
        const QJsonObject result{
            {"server", HistoryServerUrlForDisplay(QString::fromStdString(server))},
            {"schemaVersion", CHistoryServer::kSchemaVersion}};
        out << QJsonDocument(result).toJson(QJsonDocument::Indented).toStdString();
        return cliexit::kSuccess;
    }
    out << "The history server " << Shown(server) << " is ready (schema version "
        << CHistoryServer::kSchemaVersion << ")." << std::endl;
    return cliexit::kSuccess;
}

// An extra note to a listing, so it never fails the command: with no server named, or when either
// read fails, it returns without a word.
void TellHistorySyncState(const SCliOptions& options, const SUserSettings& user,
                          CHistoryDatabase& db, std::ostream& messages) {
    const std::string server = CliHistoryServer(options, user);
    if (server.empty())
        return;
    SSyncMark mark;
    qint64 waiting = 0;
    // The count is read only if the mark could be read; both are needed for the sentence below.
    if (db.ReadSyncMark(mark) != history::kOk || db.UnsentCount(waiting) != history::kOk)
        return;
    // An empty lastSync means no sync has been recorded. The verb follows the count: 1 gives "1
    // event waits", 0 and 2 give "events wait".
    messages << "quantar: the history was "
             << (mark.lastSync.isEmpty()
                     ? std::string("never synced with ")
                     : "last synced at " + HistorySyncTimeText(mark.lastSync).toStdString() +
                           " with ")
             << Shown(server) << "; " << waiting << (waiting == 1 ? " event waits" : " events wait")
             << " to be sent." << std::endl;
}
