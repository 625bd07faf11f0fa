#pragma once

// The fields of each kind's data, as stored and exported.
namespace history::field {
// every kind that ends with a result
inline constexpr const char* kResult = "result";  // the error code, 0 for success
inline constexpr const char* kText = "text";      // the code's text

// seen: what the fixture's identity read gave (the `info --json` fields), and
inline constexpr const char* kComponents = "components";  // [{pgmId, name, version}]
inline constexpr const char* kType = "type";
inline constexpr const char* kFirmwareVersion = "firmwareVersion";

// settings
inline constexpr const char* kSetting = "setting";  // dmxAddress, dmxMode, signalLossMode, fanMode
inline constexpr const char* kBefore = "before";
inline constexpr const char* kAfter = "after";
inline constexpr const char* kReadBackMatched = "readBackMatched";

// log-read
inline constexpr const char* kLog = "log";  // service or error
inline constexpr const char* kSha256 = "sha256";
inline constexpr const char* kLines = "lines";
inline constexpr const char* kOperatingHours = "operatingHours";
inline constexpr const char* kLampHours = "lampHours";

// action
inline constexpr const char* kAction = "action";  // identify, restart, reconnect, ...

// update and update-component
inline constexpr const char* kCancelled = "cancelled";
inline constexpr const char* kLeftWithoutMainProgram = "leftWithoutMainProgram";
inline constexpr const char* kDurationMs = "durationMs";
inline constexpr const char* kComponent = "component";
inline constexpr const char* kPgmId = "pgmId";
inline constexpr const char* kFile = "file";
inline constexpr const char* kFileSha256 = "fileSha256";
inline constexpr const char* kVersionBefore = "versionBefore";
inline constexpr const char* kVersionAfter = "versionAfter";
inline constexpr const char* kBlocksSent = "blocksSent";

// lost
inline constexpr const char* kUpdateRunning = "updateRunning";
}  // namespace history::field
