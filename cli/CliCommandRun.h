#pragma once

#include "cli/CliCommandTable.h"
#include "cli/CliGlobalOptions.h"

// Runs the command the line named (nullptr: none, a usage error) after what it needs: the
// bridge driver, the program settings, a session on the fixtures. With --events its output and
// its end are events too. The exit status.
int RunCommandLine(const SCliCommand* command, SGlobalOptions& global);
