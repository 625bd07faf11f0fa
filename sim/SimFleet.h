#pragma once

#include <string>
#include <vector>

#include "sim/SSimScenario.h"

// The scenario as the n-th fixture of its kind (n from 2): its bridge and fixture serials end
// in "-n", cut before the suffix where they would grow too long. n of 1 leaves it as it is.
SSimScenario NthSimFixture(const SSimScenario& scenario, int n);

// The scenario with a bridge serial none of taken has: itself when its own is free, else the
// first free NthSimFixture from the second on. The serial it gets is added to taken.
SSimScenario DistinctSimFixture(const SSimScenario& scenario, std::vector<std::string>& taken);
