#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <iostream>

#include "cli/CliBridges.h"
#include "cli/CliInfo.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // Qt resources and file access need an instance
    CLI::App cli{"Quantar Manager command line: finds Quantar fixtures and reads them."};
    cli.require_subcommand(1);

    SBridgeOptions bridges;
    AddBridgeOptions(cli, bridges);
    SCliTraceOptions trace;
    cli.add_option("--trace", trace.fileName, "Append every telegram to this trace file");

    auto* list = cli.add_subcommand("list", "List the USB bridges");
    std::string serial;
    auto* info = cli.add_subcommand("info", "Read identity and versions of the fixtures");
    info->add_option("--serial", serial, "Only the fixture with this FTDI serial");

    CLI11_PARSE(cli, argc, argv);

    std::string error, note;
    auto driver = MakeBridgeDriver(bridges, note, error);
    if (!driver) {
        std::cerr << error << "\n";
        return 2;
    }
    int rc = 0;
    if (list->parsed())
        rc = PrintBridgeList(*driver, std::cout);
    if (info->parsed())
        rc = PrintFixtureInfo(driver, serial, trace, std::cout, std::cerr);
    return rc == 0 ? 0 : 1;
}
