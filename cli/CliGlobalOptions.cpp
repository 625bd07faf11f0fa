#include "CliGlobalOptions.h"

#include "options/BridgeOptions.h"

void AddGlobalOptions(CLI::App& app, SGlobalOptions& global) {
    AddBridgeOptions(app, global.bridges);
    SCliOptions& options = global.options;
    app.add_option("--device", options.device,
                   "FTDI serial of the fixture to act on; needed when several are found")
        ->type_name("SERIAL");
    app.add_flag("--json", options.json,
                 "Print the result as one JSON value; monitor takes none (it has --events)");
    app.add_flag("--yes", options.yes, "Answer Yes to every question");
    app.add_option("--trace", options.traceFile, "Append every telegram to this file")
        ->type_name("FILE");
    app.add_flag("--messages", options.systemMessages, "Print every system message, with its time");
    CLI::Option* history =
        app.add_option("--history", options.historyFile,
                       "The service history file (default: the user setting HistoryFile, else "
                       "history.sqlite in the data folder, ~/.local/share/quantar-manager)")
            ->type_name("FILE");
    app.add_flag("--no-history", options.noHistory, "Read and record no service history")
        ->excludes(history);
    app.add_option("--history-server", options.historyServer,
                   "The PostgreSQL server the benches share the history through, as a URL "
                   "postgresql://user@host:port/database (default: the user setting "
                   "HistoryServer); the password comes from ~/.pgpass, never from the URL")
        ->type_name("URL");
    app.add_flag("--events", global.events,
                 "Print what happens as JSON objects, one a line, on standard output and nothing "
                 "else there (the schema is in docs/events.md, installed in "
                 "/usr/share/doc/quantar-manager/); the texts go to standard error");
}
