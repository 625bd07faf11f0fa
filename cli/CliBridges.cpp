#include "CliBridges.h"

#include <QFileInfo>

#include "bridge/CSimBridgeDriver.h"
#include "sim/SSimScenario.h"

std::shared_ptr<CBridgeDriver> MakeSimulatedBridges(const std::vector<std::string>& scenarios,
                                                    std::string& error) {
    auto driver = std::make_shared<CSimBridgeDriver>();
    std::vector<QString> sources;
    for (const auto& name : scenarios)
        sources.push_back(QString::fromStdString(name));
    if (sources.empty()) {
        for (const QString& path : BuiltInSimScenarios())
            sources.push_back(path);
    }
    for (const QString& source : sources) {
        SSimScenario scenario;
        const bool isFile = QFileInfo(source).isFile() || source.startsWith(":/");
        const bool loaded = isFile ? LoadSimScenarioFile(source, scenario, error)
                                   : LoadBuiltInSimScenario(source, scenario, error);
        if (!loaded) {
            error = "Scenario '" + source.toStdString() + "': " + error;
            return nullptr;
        }
        driver->Plug(scenario);
    }
    return driver;
}
