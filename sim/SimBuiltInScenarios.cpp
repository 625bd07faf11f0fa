#include "sim/SSimScenario.h"

std::vector<QString> BuiltInSimScenarios() {
    return {":/scenarios/current.json", ":/scenarios/old.json", ":/scenarios/bootloader.json"};
}

bool LoadBuiltInSimScenario(const QString& name, SSimScenario& scenario, std::string& error) {
    return LoadSimScenarioFile(":/scenarios/" + name + ".json", scenario, error);
}
