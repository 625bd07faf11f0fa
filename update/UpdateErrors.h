#pragma once

#include "device/DeviceErrors.h"

// Error codes of the update layer, beside those of the device and comm layers. The texts are
// in UpdateErrors.cpp; GetErrorText (comm/ErrorSpace.h) finds them.
namespace upderr {
// Updating a device's update list.
constexpr int kDescriptionNotFound = -200;
constexpr int kDescriptionNotReadable = -201;
constexpr int kInvalidPgmId = -204;  // a PgmId key of the description file is no 16-bit number
constexpr int kInvalidFileWildcards = -205;   // FileWildcards holds a pattern that is none
constexpr int kExampleUpdatesRefused = -206;  // the shipped examples, for a real fixture

// The update.
constexpr int kFileOpenFailed = -202;
constexpr int kUnexpectedEndOfFile = -203;
constexpr int kUpdateNotPermitted = -300;
constexpr int kMissingSecondaryBootloader = -301;
}  // namespace upderr
