#pragma once

#include <CLI/CLI.hpp>

#include "options/ExitStatus.h"
#include "options/HelpAllFormatter.h"
#include "options/UsageError.h"

#ifndef QUANTAR_VERSION
#define QUANTAR_VERSION "0.0.0"
#endif

// Parses the command line: -1 to go on, else the exit status (0 after --help, --help-all or
// --version, 2 after a usage error, whose message has been printed as "program: what" and is
// given in usageError). A program with commands also gets --help-all, which shows every
// command's options (its manual page is made of it).
inline int ParseCommandLine(CLI::App& app, int argc, const char* const* argv,
                            std::string* usageError = nullptr) {
    const std::string path = argc > 0 ? argv[0] : "";
    const std::string program = path.substr(path.find_last_of('/') + 1);
    if (!app.get_option_no_throw("--version"))
        app.set_version_flag("--version", program + " " + QUANTAR_VERSION);
    app.failure_message([program, usageError](const CLI::App* failed, const CLI::Error& e) {
        const std::string text = UsageErrorText(*failed, e);
        if (usageError)
            *usageError = text;
        return program + ": " + text + "\nRun '" + program + " --help' for more information.\n";
    });
    if (!app.get_subcommands(std::function<bool(CLI::App*)>{}).empty() &&
        !app.get_option_no_throw("--help-all")) {
        app.set_help_all_flag("--help-all",
                              "Print this help with every command's options and exit");
        if (!std::dynamic_pointer_cast<CHelpAllFormatter>(app.get_formatter()))
            app.formatter(std::make_shared<CHelpAllFormatter>());
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == static_cast<int>(CLI::ExitCodes::Success) ? cliexit::kSuccess
                                                                        : cliexit::kUsage;
    }
    return -1;
}
