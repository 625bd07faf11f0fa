#pragma once

#include <cstdint>

#include "wire/ProgramIds.h"

// One step of the update: the component it writes when that is selected with a file, and the
// bootloader it goes to first. The steps run in table order; the first failure ends them.
struct SUpdateStep {
    uint16_t pgmId;       // the component written; 0: none, the step always runs
    const char* heading;  // logged before the component is written
    // Where the step jumps before it writes; 0: no jump, it writes through the bootloader the
    // steps before it reached.
    uint16_t bootloader;
    // An optional entry's failed transfer does not end the update: its error is kept, and
    // the read back still runs. A transfer without the component's last answer is said so.
    bool optional;
    // For a step that goes to the secondary bootloader: the line when it is not there.
    const char* noSecondary;
};

// Each bootloader is written by the other one; everything else by the secondary.
inline constexpr SUpdateStep kUpdateSteps[] = {
    {pgm::kPrimaryBootloader, "+++ Programming Primary Bootloader +++\r\n",
     pgm::kSecondaryBootloader, false,
     "No Secondary Bootloader available! Update of Primary Bootloader not possible! "
     "Cancel...\r\n"},
    {pgm::kSecondaryBootloader, "+++ Programming Secondary Bootloader +++\r\n",
     pgm::kPrimaryBootloader, false, nullptr},
    // The secondary bootloader must be there whether or not anything follows.
    {0, nullptr, pgm::kSecondaryBootloader, false,
     "Secondary Bootloader not available! Cancel...\r\n"},
    {pgm::kMainProgram, "+++ Programming Main program +++\r\n", 0, false, nullptr},
    {pgm::kPwmProcessor, "+++ Programming PWM processor +++\r\n", 0, false, nullptr},
    {pgm::kControlPanel, "+++ Programming Control Panel +++\r\n", 0, true, nullptr},
};

inline const SUpdateStep* UpdateStepOf(uint16_t pgmId) {
    for (const SUpdateStep& step : kUpdateSteps)
        if (step.pgmId == pgmId)
            return &step;
    return nullptr;
}
