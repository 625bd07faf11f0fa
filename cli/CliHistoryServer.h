#pragma once

#include <ostream>
#include <string>

struct SCliOptions;
struct SUserSettings;
struct SHistorySyncReport;

// The history server this run syncs with (empty: none): --history-server, else the user
// setting HistoryServer.
std::string CliHistoryServer(const SCliOptions& options, const SUserSettings& user);

// quantar history --sync and --init-server.
int RunHistorySync(const SCliOptions& options, std::ostream& out, std::ostream& messages);
int RunHistoryInitServer(const SCliOptions& options, std::ostream& out, std::ostream& messages);

// After a listing: when the history was last synced and what still waits, on messages.
void TellHistorySyncState(const SCliOptions& options, const SUserSettings& user,
                          class CHistoryDatabase& db, std::ostream& messages);

// One line for a sync that did not reach the server, on messages.
void TellHistorySyncProblem(const SHistorySyncReport& report, const std::string& server,
                            std::ostream& messages);
