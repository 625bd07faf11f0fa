#pragma once

#include <ostream>
#include <string>
#include <vector>

struct SCliOptions;

// quantar history: the events of the service history, newest first.
struct SHistoryRequest {
    std::string fixture;             // --fixture: the fixture serial
    std::string since;               // --since: a date or an ISO 8601 time
    std::vector<std::string> kinds;  // --kind, repeatable
    bool csv = false;
    bool sync = false;        // --sync: sync with the history server, then list nothing
    bool initServer = false;  // --init-server: make or update the server's tables
};
int RunHistory(const SCliOptions& options, const SHistoryRequest& request, std::ostream& out,
               std::ostream& messages);

// quantar fleet: one row per fixture the history has seen.
struct SFleetRequest {
    bool csv = false;
    std::string folder;  // --folder: which components are older than its update files
};
int RunFleet(const SCliOptions& options, const SFleetRequest& request, std::ostream& out,
             std::ostream& messages);

// The history file this run uses (empty: none), from the options and the user settings;
// why tells a switched-off history.
std::string CliHistoryFile(const SCliOptions& options, std::string& why);
// The same from user settings read already.
std::string CliHistoryFile(const SCliOptions& options, const struct SUserSettings& user,
                           std::string& why);
// The user settings as the command line reads them.
struct SUserSettings CliUserSettings();
