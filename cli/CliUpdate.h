#pragma once

#include <ostream>
#include <string>

#include "cli/CCliSession.h"

struct SUpdateRequest {
    std::string folder;  // empty: the examples on simulated fixtures, else the window's folder
    std::string select = "newer";    // "newer" or PgmIds, e.g. "9083,$9090"
    bool preselectOptional = false;  // pre-select optional components not installed
    bool all = false;                // every fixture found, in parallel
    int waveSize = 0;                // with all: that many at a time; 0: all at once
    int maxFailures = 0;             // with all: no new start once that many failed; 0: none
    std::string retryFailed;         // with all: a batch report; only its unfinished fixtures
    std::string logFolder;           // update log files; empty: the window's UpdateLogPath
    bool saveLog = true;
};

// The update list of the fixture against its installed versions.
int RunCheck(CCliSession& session, const SUpdateRequest& request, std::ostream& out);
// Updates the selected components of the fixture, or of every fixture with --all, and ends
// with a summary of each fixture (a table, or JSON) and a CSV batch report beside the logs.
// Exit status 1 when any fixture failed, was left out, not started or cancelled.
int RunUpdate(CCliSession& session, const SUpdateRequest& request, std::ostream& out);
