/*
 * Derives distinguishable fixtures from one scenario by numbering their serials, so that several
 * can be simulated side by side.
 */
#include "sim/SimFleet.h"

#include <algorithm>

namespace {
std::string WithSuffix(const std::string& text, const std::string& suffix, std::size_t max) {
    // The text gives way, never the suffix: with a maximum of 15, "-2" leaves 13 characters of the
    // serial.
    return text.substr(0, max > suffix.size() ? max - suffix.size() : 0) + suffix;
}
}  // namespace

SSimScenario NthSimFixture(const SSimScenario& scenario, int n) {
    SSimScenario s = scenario;
    if (n <= 1)
        return s;
    const std::string suffix = "-" + std::to_string(n);
    s.ftdiSerial = WithSuffix(s.ftdiSerial, suffix, kSimMaxFtdiSerial);
    // Erased memory stays erased: such a fixture is named by its bridge.
    auto& fixture = s.serials[simserial::kFixture];
    if (fixture && !fixture->empty())
        fixture = WithSuffix(*fixture, suffix, kSimMaxFixtureSerial);
    return s;
}

SSimScenario DistinctSimFixture(const SSimScenario& scenario, std::vector<std::string>& taken) {
    auto isTaken = [&taken](const std::string& serial) {
        return std::find(taken.begin(), taken.end(), serial) != taken.end();
    };
    SSimScenario s = scenario;
    // Each try starts from the original scenario, so suffixes do not pile up: "QSIM0001-2" is
    // followed by "QSIM0001-3", not "QSIM0001-2-3".
    for (int n = 2; isTaken(s.ftdiSerial); ++n)
        s = NthSimFixture(scenario, n);
    taken.push_back(s.ftdiSerial);
    return s;
}
