#pragma once

#include <cstdint>

#include "sim/SSimScenario.h"
#include "wire/VersionInfoBlock.h"

struct SSimVersionParts {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t build = 0;
};

// The block an installed program reports about itself, in the form its firmware writes:
// the newer form when part 4 is set, else the older one with the minor in the word at 26.
SVersionInfoBlock MakeSimVersionBlock(uint16_t pgmId, const SSimVersion& version);

uint16_t SimPgmIdOf(const SVersionInfoBlock& block);

// Major, minor and build of a block, in either of its forms.
SSimVersionParts SimVersionOf(const SVersionInfoBlock& block);

// Compares part by part; true when version is at least major.minor.build.
bool SimVersionAtLeast(const SSimVersionParts& version, uint16_t major, uint16_t minor,
                       uint16_t build);
