#pragma once

#include <string>

#include "cli/CliCommandTable.h"
#include "cli/CliGlobalOptions.h"

// Runs the command the line named (nullptr: none, a usage error) after what it needs: the
// bridge driver, the program settings, a session on the fixtures. With --events its output and
// its end are events too. The exit status.
int RunCommandLine(const SCliCommand* command, SGlobalOptions& global);

// After a usage error the parser told: with --events among the options, the start, the error
// as a log line and the end, as a run that failed later has them. The exit status for a usage
// error.
int EndWithUsageError(int argc, const char* const* argv, const std::string& command,
                      const std::string& error);
