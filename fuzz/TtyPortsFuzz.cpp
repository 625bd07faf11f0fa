// Feeds random --tty values (PATH[,SERIAL[,DESCRIPTION]]) to the command line's
// option parsing, the driver they make and its bridge list; one value a line.
#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/BridgeChoice.h"
#include "bridge/TtyPortList.h"
#include "options/BridgeOptions.h"

namespace {
constexpr std::size_t kMaxSpecs = 4;

std::vector<std::string> SpecsFrom(const uint8_t* data, std::size_t size) {
    std::vector<std::string> specs;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (specs.size() < kMaxSpecs && at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        specs.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return specs;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<std::string> specs = SpecsFrom(data, size);
    for (const std::string& spec : specs) {
        STtyExplicitPort port;
        if (ParseTtyPortSpec(spec, port))
            (void)DescribeExplicitPort(port, "/nonexistent-sysfs");
    }

    CLI::App app;
    SBridgeOptions options;
    AddBridgeOptions(app, options);
    std::vector<std::string> args;
    for (const std::string& spec : specs) {
        args.push_back("--tty");
        args.push_back(spec);
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes them from the back
    try {
        app.parse(args);
    } catch (const CLI::ParseError&) {
        return 0;  // a usage error, reported by the command line
    }
    std::string note, error;
    const auto driver = MakeBridgeDriver(options, note, error);
    if (!driver)
        return 0;
    uint32_t count = 0;
    std::vector<SBridgeDeviceInfo> nodes;
    if (driver->CreateDeviceInfoList(count) == 0)
        (void)driver->GetDeviceInfoList(nodes);
    return 0;
}
