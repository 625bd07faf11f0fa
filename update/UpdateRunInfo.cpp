/*
 * Estimates the time an update still needs and tells whether cancelling it now would leave the
 * fixture without a main program.
 */
#include "UpdateRunInfo.h"

#include <algorithm>

#include "device/DeviceReports.h"
#include "wire/ProgramIds.h"

// Assumes the rest runs at the average pace so far: 30 seconds at 250 permille give 30 * 750 / 250
// = 90. The early return also avoids a division by zero.
long long UpdateSecondsLeft(long long elapsedSeconds, int totalPermille) {
    if (totalPermille <= 0)
        return -1;
    return elapsedSeconds * (1000 - totalPermille) / totalPermille;
}

std::string TimeLeftText(long long secondsLeft) {
    return secondsLeft < 0 ? std::string() : FormatText("about %llds left", secondsLeft);
}

bool CancelLeavesNoMainProgram(const CDeviceEx::SUpdateProgress& progress,
                               bool mainMissingAtStart) {
    if (progress.writingPgmId == pgm::kMainProgram)
        return true;
    // Only an outcome with result 0 counts as written, so a failed attempt still leaves the main
    // program missing.
    const bool mainWritten =
        std::any_of(progress.outcomes.begin(), progress.outcomes.end(), [](const auto& outcome) {
            return outcome.pgmId == pgm::kMainProgram && outcome.result == 0;
        });
    return mainMissingAtStart && !mainWritten;
}

std::string CancelWithoutMainProgramQuestion(const std::string& name) {
    return FormatText(
        "Cancel now and leave the %s without a main program?\n\nThe fixture then runs only its "
        "bootloader and cannot be used until an update writes its Main program. Run the update "
        "again to complete it.\n\nDo you really want to cancel the update?",
        name.c_str());
}
