#pragma once

#include <QString>
#include <string>

#include "sim/SSimScenario.h"

enum class ESimScenarioSource { kLoaded, kUnknownName, kFileFailed };

// A scenario as a user names it: a JSON file when the text names one or looks like a path
// (holds a "/" or ends in ".json"), else a built-in scenario's short name. A name that is
// none of them is kUnknownName; a file that cannot be read or is no scenario kFileFailed.
ESimScenarioSource LoadSimScenarioSource(const QString& source, SSimScenario& scenario,
                                         std::string& error);
