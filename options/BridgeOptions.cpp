/*
 * Registers the bridge options on a CLI11 app so that parsing writes straight into an
 * SBridgeOptions, and turns a refused bridge choice into an exit status. The app keeps references
 * to that object, so it must still exist when the app parses. Apart from the driver name, which is
 * checked against a list, values are stored as typed.
 */
#include "options/BridgeOptions.h"

#include "options/ExitStatus.h"

void AddBridgeOptions(CLI::App& app, SBridgeOptions& options) {
    // The name may be left out: a bare "--simulate" sets simulate and adds no scenario, while
    // "--simulate old --simulate old" adds "old" twice.
    app.add_option_function<std::vector<std::string>>(
           "--simulate",
           [&options](const std::vector<std::string>& values) {
               options.simulate = true;
               for (const auto& value : values)
                   if (!value.empty())
                       options.scenarios.push_back(value);
           },
           "Work on simulated fixtures: the built-in scenarios (current, old, bootloader), or "
           "the named ones (those and interrupted: an update cut off) or JSON files; repeatable: a "
           "scenario given again is one more fixture "
           "of its kind, its FTDI and fixture serials ending in -2, -3, ...")
        ->type_name("[NAME|FILE.json]")
        ->expected(0, 1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false)
        ->default_str("");
    // The default shown in the help is read from options.driver at this moment, so a default must
    // be set before this call.
    app.add_option("--driver", options.driver,
                   "Bridge driver: libftdi (USB through libusb; restart pulse and port cycle "
                   "work), tty (the kernel's ttyUSB ports and --tty ports), sim (as --simulate), "
                   "or auto: libftdi where the USB bus can be opened, else tty")
        ->type_name("DRIVER")
        ->check(CLI::IsMember({"auto", "libftdi", "tty", "sim"}))
        ->capture_default_str();
    // A vector option would take all the words that follow; without extra arguments each "--tty"
    // takes one, and its commas stay in the text.
    app.add_option("--tty", options.ttyPorts,
                   "A serial port that stands for a fixture, e.g. a pseudo-terminal of "
                   "quantar-sim: PATH[,SERIAL[,DESCRIPTION]] (serial defaults to the path's base "
                   "name, description to 'Serial port'); repeatable; implies the tty driver")
        ->type_name("PATH[,SERIAL[,DESCRIPTION]]")
        ->allow_extra_args(false);
    app.add_option("--replay", options.replays,
                   "A telegram trace written by --trace that stands for a fixture: each request "
                   "is answered as recorded, in order: FILE[,SERIAL[,DESCRIPTION]] (serial "
                   "defaults to the file's base name, description to the first supported "
                   "model); repeatable; implies the sim driver")
        ->type_name("FILE[,SERIAL[,DESCRIPTION]]")
        ->allow_extra_args(false);
}

int BridgeRefusalExitStatus(EBridgeRefusal refusal) {
    return refusal == EBridgeRefusal::kWrongChoice ? cliexit::kUsage : cliexit::kFailure;
}
