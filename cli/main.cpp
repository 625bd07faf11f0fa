#include <CLI/CLI.hpp>
#include <QCoreApplication>

#include "cli/CliCommandRun.h"
#include "cli/CliCommandTable.h"
#include "cli/CliCompletion.h"
#include "cli/CliGlobalOptions.h"
#include "cli/CliHelpFormatter.h"
#include "options/CommandLine.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Named here, not by argv[0]: the usage line shows the name, not the path it ran from.
    CLI::App cli{"quantar: finds Quantar fixtures on USB, reads and sets them.", "quantar"};
    cli.require_subcommand(0, 1);  // none is told when run, after the options are checked
    cli.fallthrough();             // global options may also follow the command
    // Before the commands are added: each takes its parent's formatter.
    cli.formatter(std::make_shared<CCliHelpFormatter>(HelpWidth()));
    SGlobalOptions global;
    AddGlobalOptions(cli, global);
    const std::vector<SCliCommand> commands = CliCommands();
    AddCommands(cli, commands);
    cli.footer(
        "Run 'quantar COMMAND --help' for a command's options, 'quantar --help-all' for "
        "every command's.");  // after the commands, which would take it as theirs
    AddCompletionOption(cli, "quantar",
                        CliCompletionHints());  // walks the whole tree when the line is parsed

    std::string usageError;
    if (const int status = ParseCommandLine(cli, argc, argv, &usageError); status >= 0) {
        if (status != cliexit::kUsage)
            return status;
        const SCliCommand* command = ParsedCommand(cli, commands);
        return EndWithUsageError(argc, argv, command ? command->name : "", usageError);
    }
    return RunCommandLine(ParsedCommand(cli, commands), global);
}
