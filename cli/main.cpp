#include <CLI/CLI.hpp>
#include <QCoreApplication>

#include "cli/CliCommandRun.h"
#include "cli/CliCommandTable.h"
#include "cli/CliCompletion.h"
#include "cli/CliGlobalOptions.h"
#include "options/CommandLine.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CLI::App cli{"quantar: finds Quantar fixtures on USB, reads and sets them."};
    cli.require_subcommand(0, 1);  // none is told when run, after the options are checked
    cli.fallthrough();             // global options may also follow the command

    SGlobalOptions global;
    AddGlobalOptions(cli, global);
    const std::vector<SCliCommand> commands = CliCommands();
    AddCommands(cli, commands);
    AddCompletionOption(cli, "quantar");  // walks the whole tree when the line is parsed

    if (const int status = ParseCommandLine(cli, argc, argv); status >= 0)
        return status;
    return RunCommandLine(ParsedCommand(cli, commands), global);
}
