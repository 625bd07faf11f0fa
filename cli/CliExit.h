#pragma once

#include <CLI/CLI.hpp>

// Exit statuses of the programs: a failure is 1, a command line that is wrong is 2.
namespace cliexit {
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;
}  // namespace cliexit

// Parses the command line: -1 to go on, else the exit status (0 after --help, 2 after a usage
// error, whose message CLI11 has printed).
inline int ParseCommandLine(CLI::App& app, int argc, const char* const* argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == static_cast<int>(CLI::ExitCodes::Success) ? cliexit::kSuccess
                                                                        : cliexit::kUsage;
    }
    return -1;
}
