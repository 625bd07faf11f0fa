#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "cli/CCliSession.h"
#include "doctor/DoctorCheck.h"

// The commands of the command line; each returns the process's exit status.
struct SDmxRequest {
    std::optional<int> address;
    std::optional<int> mode;        // 1-based
    std::optional<int> signalLoss;  // 1-based
};

// With no bridge it says so on messages, with what systemChecks (asked only then) find.
int RunList(CBridgeDriver& driver, const SProgramSettings& settings, bool json, std::ostream& out,
            std::ostream& messages, const std::function<std::vector<SDoctorCheck>()>& systemChecks);
int RunInfo(CCliSession& session, std::ostream& out);
int RunDmx(CCliSession& session, const SDmxRequest& request, std::ostream& out);
int RunFan(CCliSession& session, std::optional<int> mode, std::ostream& out);
int RunLog(CCliSession& session, const std::string& kind, const std::string& outputFile,
           std::ostream& out);
int RunIdentify(CCliSession& session, std::ostream& out);
int RunRestart(CCliSession& session, std::ostream& out);
int RunReconnect(CCliSession& session, std::ostream& out);
int RunFactoryReset(CCliSession& session, std::ostream& out);
// Prints the system messages until SIGINT or SIGTERM.
int RunMonitor(CCliSession& session);
