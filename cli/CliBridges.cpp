/*
 * Turns the bridge options of the command line into a driver. Parsing fills SBridgeOptions through
 * a callback, and MakeBridgeDriver reads it afterwards, loading each scenario and plugging it into
 * one simulated driver. Failure is a null driver with the reason in error.
 */
#include "CliBridges.h"

#include <QFileInfo>

#include "bridge/CSimBridgeDriver.h"
#include "sim/SSimScenario.h"

namespace {
std::shared_ptr<CBridgeDriver> MakeSimulatedBridges(const std::vector<std::string>& scenarios,
                                                    std::string& error) {
    auto driver = std::make_shared<CSimBridgeDriver>();
    std::vector<QString> sources;
    for (const auto& name : scenarios)
        sources.push_back(QString::fromStdString(name));
    // Reached for a bare --simulate, since the option's callback drops empty values.
    if (sources.empty())
        sources = BuiltInSimScenarios();
    for (const QString& source : sources) {
        SSimScenario scenario;
        // A path starting with ":/" is a Qt resource. An existing file wins over a built-in
        // scenario of the same name.
        const bool isFile = QFileInfo(source).isFile() || source.startsWith(":/");
        const bool loaded = isFile ? LoadSimScenarioFile(source, scenario, error)
                                   : LoadBuiltInSimScenario(source, scenario, error);
        // One scenario that fails to load gives up the whole driver, including those already
        // plugged in. The prefix tells which of several names was wrong.
        if (!loaded) {
            error = "Scenario '" + source.toStdString() + "': " + error;
            return nullptr;
        }
        driver->Plug(scenario);
    }
    return driver;
}
}  // namespace

void AddBridgeOptions(CLI::App& app, SBridgeOptions& options) {
    // The callback keeps a reference to options, so options must outlive the parsing of app.
    app.add_option_function<std::vector<std::string>>(
           "--simulate",
           [&options](const std::vector<std::string>& values) {
               options.simulate = true;
               for (const auto& value : values)
                   if (!value.empty())
                       options.scenarios.push_back(value);
           },
           "Work on simulated fixtures: the built-in scenarios (current, old, bootloader), or "
           "the named ones or JSON files; repeatable")
        ->expected(0, 1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false)
        ->default_str("");
}

std::shared_ptr<CBridgeDriver> MakeBridgeDriver(const SBridgeOptions& options, std::string& note,
                                                std::string& error) {
    if (options.simulate) {
        note = "Simulated fixtures";
        return MakeSimulatedBridges(options.scenarios, error);
    }
    error = "No USB bridge driver is built in yet; use --simulate.";
    return nullptr;
}
