#pragma once

#include <span>

#include "comm/ErrorSpace.h"

// Error codes of the port, the FTDI port and the fixture protocol. 0 is success. The texts are
// in CommErrors.cpp; GetErrorText (ErrorSpace.h) finds them.
namespace err {
constexpr int kSuccess = 0;
constexpr int kCommon = -1;

// port
constexpr int kPortOpenFailed = -10;
constexpr int kPortNotOpen = -11;
constexpr int kPortWriteFailed = -13;
constexpr int kPortReadFailed = -14;
constexpr int kPortTimeout = -15;
constexpr int kPortSkipTimeout = -18;
constexpr int kPortInvalidName = -19;
constexpr int kPortInvalidSettings = -20;
constexpr int kPortChecksum = -21;
constexpr int kTraceOpenFailed = -70;
constexpr int kTraceWriteFailed = -71;

// FTDI port
constexpr int kFtdiCyclePortFailed = -80;
constexpr int kFtdiSetBitModeFailed = -81;
constexpr int kFtdiResetFailed = -82;
constexpr int kFtdiCreateListFailed = -83;
constexpr int kFtdiGetListFailed = -84;

// fixture
constexpr int kEepromWrite = -22;
constexpr int kEepromVerify = -23;
constexpr int kEepromInvalidAddress = -24;
constexpr int kReadOnlyParameter = -25;
constexpr int kUnknownCommand = -30;
constexpr int kInvalidPgmId = -31;
constexpr int kUnknownPgmId = -32;
constexpr int kJumpFailed = -33;
constexpr int kReinitFailed = -34;
constexpr int kProgrammingFailed = -35;
constexpr int kProgrammingNoResponse = -36;
constexpr int kProgrammingInitFailed = -37;
constexpr int kBootloaderFailure = -38;
constexpr int kInvalidMessage = -50;
constexpr int kTooLessData = -51;
constexpr int kNotPlausible = -52;
constexpr int kInvalidProtocolVersion = -53;
constexpr int kInvalidValue = -54;
constexpr int kInvalidIndex = -55;
constexpr int kInvalidPassword = -56;
constexpr int kMutexWaitFailed = -60;
}  // namespace err

// The comm layer's table: the port's, the FTDI port's and the fixture's codes.
std::span<const SErrorText> CommErrorTable();
