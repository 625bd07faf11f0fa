#pragma once

#include <string>

#include "device/CDeviceEx.h"

// What both front ends tell of an update while it runs: the time left and what a cancel at
// this moment would leave.

// Seconds left from the seconds since the start and the total progress (0 to 1000); -1 while
// nothing is known yet.
long long UpdateSecondsLeft(long long elapsedSeconds, int totalPermille);
// "about 12s left"; empty for -1.
std::string TimeLeftText(long long secondsLeft);

// Whether a cancel now leaves the fixture without its main program: its transfer is under way,
// or the fixture had none when the update started and it has not been written yet.
bool CancelLeavesNoMainProgram(const CDeviceEx::SUpdateProgress& progress, bool mainMissingAtStart);
// The question before such a cancel, for the fixture's name.
std::string CancelWithoutMainProgramQuestion(const std::string& name);
