/*
 * Reads the window's command line and makes the bridge driver from it or from the saved settings.
 * ParseWindowCommandLine comes first and notes in bridgeOptionGiven whether a bridge option was
 * used. MakeWindowBridgeDriver then takes one source as a whole and does not mix the two. A saved
 * value that cannot be used does not stop the start: it is left out and told in the note.
 */
#include "main/WindowStart.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <algorithm>
#include <iostream>

#include "bridge/TtyPortList.h"
#include "options/BridgeOptions.h"
#include "options/CommandLine.h"

namespace {
constexpr const char* kDrivers[] = {"auto", "libftdi", "tty", "sim"};

std::string Tr(const char* text) {
    return QCoreApplication::translate("WindowStart", text).toStdString();
}

bool KnownDriver(const std::string& driver) {
    return std::find(std::begin(kDrivers), std::end(kDrivers), driver) != std::end(kDrivers);
}

// The saved choices as bridge options; what cannot be used is told in skipped.
SBridgeOptions SavedBridgeOptions(const SUserSettings& saved, std::string& skipped) {
    SBridgeOptions options;
    // An unknown name leaves the driver that SBridgeOptions starts with.
    if (KnownDriver(saved.bridgeDriver))
        options.driver = saved.bridgeDriver;
    else
        skipped += QCoreApplication::translate("WindowStart",
                                               " Saved bridge driver '%1' is unknown: auto.")
                       .arg(QString::fromStdString(saved.bridgeDriver))
                       .toStdString();
    // Returns before the ports are looked at, so saved tty ports neither apply nor cause a message
    // with the simulation.
    if (options.driver == "sim") {
        options.simulate = true;
        return options;
    }
    // Explicit ports belong to the tty driver; auto takes it for them, as with --tty.
    if (options.driver != "auto" && options.driver != "tty")
        return options;
    // Parsing serves only as a check here: port is dropped and the text itself is passed on. Of
    // three entries with one malformed, two are used and one sentence is added to skipped.
    for (const std::string& spec : SplitTtyPorts(saved.ttyPorts)) {
        STtyExplicitPort port;
        if (ParseTtyPortValue(spec, port))
            options.ttyPorts.push_back(spec);
        else
            skipped += QCoreApplication::translate(
                           "WindowStart",
                           " Saved tty port '%1' left out: expected PATH[,SERIAL[,DESCRIPTION]], "
                           "a serial of at most 15 and a description of at most 63 characters.")
                           .arg(QString::fromStdString(spec))
                           .toStdString();
    }
    return options;
}
}  // namespace

// Returns -1 when start is filled and the program can go on. Any other value is an exit status,
// from ParseCommandLine or for a trace that clashes with the replay.
int ParseWindowCommandLine(int argc, const char* const* argv, SWindowStart& start,
                           bool toolkitOptionsLeft) {
    CLI::App cli{
        Tr("quantar-manager: the window that finds Quantar fixtures on USB, shows and "
           "sets them. Without --simulate, --driver, --tty or --replay it takes the bridge "
           "settings of its settings page.")};
    AddBridgeOptions(cli, start.bridges);
    cli.add_option("--trace", start.traceFile, Tr("Append every telegram to this file"));
    cli.add_option("--screenshots", start.screenshots,
                   Tr("Render every page of every fixture and the fixed pages as PNG files "
                      "into this folder, then end (with --simulate: the simulated fixtures)"));
    // needs looks the other option up by name right away, so --screenshots has to be added before
    // this.
    cli.add_option("--palette", start.palette,
                   Tr("With --screenshots: draw with the Fusion style in its light or a dark "
                      "palette instead of the desktop's"))
        ->check(CLI::IsMember({"light", "dark"}))
        ->needs("--screenshots");
    // Kept for the flag below. CLI11 applies the exclusion both ways, so the two are refused
    // together in either order.
    CLI::Option* history =
        cli.add_option("--history", start.historyFile,
                       Tr("The service history file (default: the user setting HistoryFile, else "
                          "history.sqlite in the data folder, ~/.local/share/quantar-manager)"));
    cli.add_flag("--no-history", start.noHistory, Tr("Read and record no service history"))
        ->excludes(history);
    cli.add_option("--history-server", start.historyServer,
                   Tr("The PostgreSQL server the benches share the history through, as a URL "
                      "postgresql://user@host:port/database (default: the user setting "
                      "HistoryServer); the password comes from ~/.pgpass, never from the URL"))
        ->type_name("URL");
    // With toolkitOptionsLeft set, arguments unknown here are no error, as argv may still hold
    // options meant for Qt. A mistyped option then passes as well.
    cli.allow_extras(toolkitOptionsLeft);
    if (const int status = ParseCommandLine(cli, argc, argv); status >= 0)
        return status;
    // Can only be checked after parsing, since it compares two options.
    if (const std::string clash = TraceOntoReplay(start.bridges, start.traceFile); !clash.empty()) {
        std::cerr << clash << std::endl;
        return cliexit::kUsage;
    }
    // What counts is that an option was given, not its value: --driver auto also sets the saved
    // settings aside. CLI11 throws when asked to count an option it does not know, so
    // AddBridgeOptions has to keep these four names.
    start.bridgeOptionGiven = cli.count("--simulate") > 0 || cli.count("--driver") > 0 ||
                              cli.count("--tty") > 0 || cli.count("--replay") > 0;
    return -1;
}

// A null result means that no driver could be made. Only then is exitStatus written, and it may be
// null when the caller does not need it.
std::shared_ptr<CBridgeDriver> MakeWindowBridgeDriver(const SWindowStart& start,
                                                      const SUserSettings& saved, std::string& note,
                                                      std::string& error, int* exitStatus) {
    // The starting value gives a defined exit status even if no other reason is set.
    EBridgeRefusal refusal = EBridgeRefusal::kUnusable;
    std::shared_ptr<CBridgeDriver> driver;
    if (start.bridgeOptionGiven) {
        driver = MakeBridgeDriver(start.bridges, note, error, &refusal);
    } else {
        std::string skipped;
        SBridgeOptions options = SavedBridgeOptions(saved, skipped);
        options.portsOrigin = Tr("the setting TtyPorts");
        driver = MakeBridgeDriver(options, note, error, &refusal);
        // Tells the user that saved settings had a part in the choice. With "auto" and no ports
        // there is nothing to tell.
        if (saved.bridgeDriver != "auto" || !saved.ttyPorts.empty())
            note += Tr(" (bridge settings of Program Settings)");
        // Added even when no driver was made, so the user still learns which saved values were
        // left out.
        note += skipped;
    }
    if (!driver && exitStatus)
        *exitStatus = BridgeRefusalExitStatus(refusal);
    return driver;
}
