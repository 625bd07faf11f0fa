#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/DeviceKinds.h"

class CDeviceEx;
struct SKnownFixture;

// Colours of message-log lines, as 0x00BBGGRR.
namespace logcolour {
constexpr uint32_t kDefault = 0x1FFFFFFF;  // the log's own default colour
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kNavy = 0x800000;
}  // namespace logcolour

namespace logstyle {
constexpr int kNone = 0;
constexpr int kBold = 1;
constexpr int kItalic = 2;
constexpr int kUnderline = 4;
constexpr int kStrikeOut = 8;
}  // namespace logstyle

// One line of the message log.
struct SLogLine {
    std::string text;
    uint32_t colour = logcolour::kDefault;
    int style = logstyle::kNone;
};

// An error line: bold and red.
inline SLogLine ErrorLine(std::string text) {
    return {std::move(text), logcolour::kRed, logstyle::kBold};
}

// The end of a device job; valid only during the JobDone call.
struct SJobDone {
    CDeviceEx* device = nullptr;
    EReplyKind replyKind = EReplyKind::kConnect;
    int result = 0;
    std::string failure;  // the text of an exception that ended the job (result -1)
};

// A question or a notice the core needs a person for; a front end shows it as a box.
struct SQuestion {
    enum EButtons { kOk, kYesNo, kYesNoCancel, kOkCancel };
    enum EIcon { kInformation, kWarning, kError, kQuestion };
    std::string text;
    std::string caption = "Quantar Manager";
    EButtons buttons = kOk;
    EIcon icon = kInformation;
    int defaultButton = 0;  // 0 the first button, 1 the second, ...
    // What the buttons say, in the order of buttons; empty: their standard texts (Yes, No).
    std::vector<std::string> buttonTexts = {};
};

enum class EAnswer { kOk, kYes, kNo, kCancel };

// The DMX and fan settings of a fixture.
struct SSettingValues {
    int dmxAddress = 0;
    int dmxMode = 0;
    int signalLossMode = 0;
    int fanMode = -1;
    bool operator==(const SSettingValues&) const = default;
};

// A settings write, a factory reset or a reconnect ended; valid only during the call.
struct SOperationDone {
    enum EKind { kDmxWrite, kFanWrite, kFactoryReset, kReconnect };
    EKind kind = kDmxWrite;
    int result = 0;
    // A settings write: the values as last read before it, as written, and as read back
    // after it (readBackResult 0) when the write went through.
    SSettingValues before;
    SSettingValues written;
    SSettingValues readBack;
    bool readBackTried = false;
    int readBackResult = 0;
};

// What the core tells its front end. Every call arrives on the front end's main thread
// (through CMainThreadQueue); the sender waits for it to return, except UpdateProgress.
class CCoreEvents {
  public:
    virtual ~CCoreEvents() = default;

    virtual void DeviceConnected(const SKnownFixture& entry) = 0;
    virtual void DeviceDisconnected(const SKnownFixture& entry) = 0;
    virtual void VersionsChecked(CDeviceEx& device, int result) = 0;
    virtual void RefreshView(CDeviceEx& device, int busyCount) = 0;
    virtual void UpdateProgress(CDeviceEx& device) = 0;  // posted
    virtual void UpdateFinished(CDeviceEx& device, int result) = 0;
    virtual void JobDone(const SJobDone& job) = 0;
    // A settings write, a factory reset or a reconnect, from whichever thread ran it.
    virtual void OperationDone(CDeviceEx& /*device*/, const SOperationDone& /*done*/) {}

    virtual void Log(const SLogLine& line) = 0;
    virtual EAnswer Ask(const SQuestion& question) = 0;
};
