#pragma once

// What a device's job thread does.
enum class EJobKind {
    kInit = 0,
    kRestart = 1,
    kServiceLog = 2,
    kErrorLog = 3,
    kIdentify = 4,
};

// What the front end makes of a job's end; one job kind serves several (an init is a
// connect or a refresh).
enum class EReplyKind {
    kConnect = 0,
    kRestart = 1,
    kRefresh = 2,
    kErrorLog = 3,
    kServiceLog = 4,
    kIdentify = 5,
};

// The fixture's logs, as CDevice::ReadLog reads them.
enum class ELogType { kService = 0, kDebug = 1, kError = 2 };
