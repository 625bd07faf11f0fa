#include "CommErrors.h"

namespace {
constexpr SErrorText kCommErrors[] = {
    {err::kSuccess, "Success"},
    {err::kCommon, "Common error"},
    // port
    {err::kPortOpenFailed, "Interface port could not be opened"},
    {err::kPortNotOpen, "Interface port is not opened"},
    {err::kPortWriteFailed, "Could not write to interface port"},
    {err::kPortReadFailed, "Could not read from interface port"},
    {err::kPortTimeout, "Timeout while read/write to interface port"},
    {err::kPortSkipTimeout, "Timeout while skipping invalid telegram data"},
    {err::kPortInvalidSettings, "Invalid port settings"},
    {err::kPortChecksum, "Checksum error in received message"},
    {err::kTraceOpenFailed, "Open logging file failed"},
    {err::kTraceWriteFailed, "Write to logging file failed"},
    // FTDI port
    {err::kPortInvalidName, "Port name invalid. Has to be something like 'DEV0'"},
    {err::kFtdiCyclePortFailed, "FTDI: Cycle USB port failed"},
    {err::kFtdiSetBitModeFailed, "FTDI: Set Bit Mode failed"},
    {err::kFtdiResetFailed, "FTDI: Reset Device failed"},
    {err::kFtdiCreateListFailed, "FTDI: Create DeviceInfoList failed"},
    {err::kFtdiGetListFailed, "FTDI: Get DeviceInfoList failed"},
    // fixture
    {err::kEepromWrite, "Error while write to EEProm"},
    {err::kEepromVerify, "Verify of EEProm write failed"},
    {err::kEepromInvalidAddress, "Write to invalid EEProm address"},
    {err::kReadOnlyParameter, "Write to read-only parameter failed"},
    {err::kUnknownCommand, "Unknown command (not supported by firmware submodule)"},
    {err::kInvalidPgmId, "Invalid Program ID (probably known, but not allowed in context)"},
    {err::kUnknownPgmId, "Unknown Program ID"},
    {err::kJumpFailed, "Jump to program failed"},
    {err::kReinitFailed, "Reinit failed after building CRC"},
    {err::kProgrammingFailed, "Programming failed"},
    {err::kProgrammingNoResponse, "Programming ok, but no response"},
    {err::kProgrammingInitFailed, "Programming initialisation failed"},
    {err::kBootloaderFailure, "Bootloader failure"},
    {err::kInvalidMessage, "Invalid message received"},
    {err::kTooLessData, "Received message contains too less data"},
    {err::kNotPlausible, "Received message data are not plausible"},
    {err::kInvalidProtocolVersion, "Invalid Protocol Version"},
    {err::kInvalidValue, "Invalid value"},
    {err::kInvalidIndex, "Invalid index"},
    {err::kInvalidPassword, "Invalid password (magic id)"},
    {err::kMutexWaitFailed, "Wait for mutex failed or timeout"},
};
}  // namespace

std::span<const SErrorText> CommErrorTable() {
    return kCommErrors;
}
