/*
 * Lists the scenarios held as Qt resources and turns what a user typed, a path or a short name,
 * into a loaded scenario. The short name is the resource's base name, so ":/scenarios/old.json" is
 * loaded as "old".
 */
#include "sim/SSimScenario.h"

#include <QFileInfo>

#include "sim/SimScenarioSource.h"

std::vector<QString> BuiltInSimScenarios() {
    return {":/scenarios/current.json", ":/scenarios/old.json", ":/scenarios/bootloader.json"};
}

std::vector<QString> NamedSimScenarios() {
    std::vector<QString> named = BuiltInSimScenarios();
    named.push_back(":/scenarios/interrupted.json");
    return named;
}

bool LoadBuiltInSimScenario(const QString& name, SSimScenario& scenario, std::string& error) {
    return LoadSimScenarioFile(":/scenarios/" + name + ".json", scenario, error);
}

ESimScenarioSource LoadSimScenarioSource(const QString& source, SSimScenario& scenario,
                                         std::string& error) {
    // Anything that looks like a path is treated as one even if no such file exists, so a mistyped
    // path reports the load error and not an unknown name. An existing file called "old" wins over
    // the built-in scenario.
    if (QFileInfo(source).isFile() || source.contains('/') ||
        source.endsWith(".json", Qt::CaseInsensitive))
        return LoadSimScenarioFile(source, scenario, error) ? ESimScenarioSource::kLoaded
                                                            : ESimScenarioSource::kFileFailed;
    QString names;
    for (const QString& builtIn : NamedSimScenarios()) {
        const QString name = QFileInfo(builtIn).completeBaseName();
        if (name == source)
            return LoadBuiltInSimScenario(name, scenario, error) ? ESimScenarioSource::kLoaded
                                                                 : ESimScenarioSource::kFileFailed;
        names += (names.isEmpty() ? "" : ", ") + name;
    }
    error = "no such file, and no built-in scenario of this name (" + names.toStdString() + ")";
    return ESimScenarioSource::kUnknownName;
}
