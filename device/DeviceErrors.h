#pragma once

#include "comm/CommErrors.h"

// Error codes of the device layer, beside those of comm/CommErrors.h. The texts are in
// DeviceErrors.cpp; GetErrorText (comm/ErrorSpace.h) finds them.
namespace deverr {
// A wait for the device's mutex found its owner gone.
constexpr int kMutexAbandoned = -61;
// An operation ended early because its job was cancelled.
constexpr int kCancelled = -62;
// The program settings file holds no guard words, so no factory reset is sent.
constexpr int kNoFactoryResetGuard = -63;
}  // namespace deverr
