#pragma once

#include <functional>
#include <string>
#include <vector>

#include "settings/CIniFile.h"

// What the user chose, kept in ZORuviziv.ini in the folder ZORuviziv of the user's
// configuration folder. Every folder ends with "/".
struct SUserSettings {
    int mainFormXPos = -1;
    int mainFormYPos = -1;
    int mainFormSplitter = -1;  // width of the window's tree; -1: as wide as its names
    // The window's size when not maximised; -1: its own.
    int mainFormWidth = -1;
    int mainFormHeight = -1;
    bool mainFormMaximized = false;
    std::string saveLogPath;
    std::string updatePath;
    std::string updateLogPath;
    std::string systemMessagesLogPath;
    bool expandNewDeviceNodes = true;
    bool jumpToNewDevices = true;
    bool preselectOptionalUpdates = false;
    bool changeGlobalUpdateFilesPath = true;
    bool saveUpdateLog = true;
    bool saveSystemMessagesLog = true;
    // System messages files last written longer ago are removed at start; 0 keeps them all.
    int systemMessagesLogKeepDays = 30;
    bool displayUpdateWarningMessage = true;
    // The bridges the window works on when its command line names none; read at start.
    std::string bridgeDriver = "auto";  // auto, libftdi, tty or sim
    std::string ttyPorts;               // PATH[,SERIAL[,DESCRIPTION]], separated by ";"
    // The service history of both front ends: on by default, in the data folder unless a
    // file is named; the bench's name goes into every event (empty: the host name).
    bool keepHistory = true;
    std::string historyFile;
    std::string benchName;
    // The PostgreSQL server the benches share the history through (a libpq URI without
    // password); empty: the history stays local.
    std::string historyServer;
};

namespace userkey {
constexpr const char* kSection = "Settings";
constexpr const char* kMainFormXPos = "MainFormXPos";
constexpr const char* kMainFormYPos = "MainFormYPos";
constexpr const char* kMainFormSplitter = "MainFormSplitter";
constexpr const char* kMainFormWidth = "MainFormWidth";
constexpr const char* kMainFormHeight = "MainFormHeight";
constexpr const char* kMainFormMaximized = "MainFormMaximized";
constexpr const char* kSaveLogPath = "SaveLogPath";
constexpr const char* kUpdatePath = "UpdatePath";
constexpr const char* kUpdateLogPath = "UpdateLogPath";
constexpr const char* kSystemMessagesLogPath = "SystemMessagesLogPath";
constexpr const char* kExpandNewDeviceNodes = "ExpandNewDeviceNodes";
constexpr const char* kJumpToNewDevices = "JumpToNewDevices";
constexpr const char* kPreselectOptionalUpdates = "PreselectOptionalUpdates";
constexpr const char* kChangeGlobalUpdateFilesPath = "ChangeGlobalUpdateFilesPath";
constexpr const char* kSaveUpdateLog = "SaveUpdateLog";
constexpr const char* kSaveSystemMessagesLog = "SaveSystemMessagesLog";
constexpr const char* kSystemMessagesLogKeepDays = "SystemMessagesLogKeepDays";
constexpr const char* kDisplayUpdateWarningMessage = "DisplayUpdateWarningMessage";
constexpr const char* kBridgeDriver = "BridgeDriver";
constexpr const char* kTtyPorts = "TtyPorts";
constexpr const char* kKeepHistory = "KeepHistory";
constexpr const char* kHistoryFile = "HistoryFile";
constexpr const char* kBenchName = "BenchName";
constexpr const char* kHistoryServer = "HistoryServer";
}  // namespace userkey

// The default folder of the system messages files: "<state>/quantar-manager/" (state being
// $XDG_STATE_HOME or ~/.local/state); empty when there is no home.
std::string DefaultSystemMessagesFolder();

// The user settings file; every write goes to the disk at once, replacing the file whole.
// A file that is there but could not be read at Load is never written: the user's own
// settings in it are worth more than what this run changes.
class CUserSettingsFile {
  public:
    // Collects the writes of its lifetime into one write of the file (one failure at most).
    class CWriteBatch {
      public:
        explicit CWriteBatch(CUserSettingsFile& file);
        ~CWriteBatch();
        CWriteBatch(const CWriteBatch&) = delete;
        CWriteBatch& operator=(const CWriteBatch&) = delete;

      private:
        CUserSettingsFile& file_;
    };

    // folder ends with "/"; the file is "<folder>ZORuviziv.ini".
    explicit CUserSettingsFile(const std::string& folder);

    const std::string& Path() const { return path_; }
    // Reads the file; a missing file or key gives the key's default. documentsFolder is the
    // default of the first folder keys, systemMessagesFolder that of SystemMessagesLogPath.
    SUserSettings Load(const std::string& documentsFolder,
                       const std::string& systemMessagesFolder = DefaultSystemMessagesFolder());
    // The line to show when the last Load found the file but could not read it (it then gave
    // the defaults and the file is not written); empty otherwise.
    const std::string& LoadError() const { return loadError_; }
    // Removes what a write killed halfway left beside the file: QSaveFile's temporary files
    // "ZORuviziv.ini.XXXXXX" (six letters of both cases). Call it while no write of ours
    // can run. Returns the names removed.
    std::vector<std::string> RemoveLeftOverTemporaryFiles() const;

    bool WriteString(const char* key, const std::string& value);
    bool WriteInteger(const char* key, long long value);
    bool WriteBool(const char* key, bool value);
    // The reason of the last failed write.
    const std::string& LastError() const { return error_; }
    // Told of a failed write, with a text for the user: once for a run of failed writes (a
    // read-only file fails every change alike), and again only after a write succeeded.
    // Inside a batch the writes return true; its end writes and tells.
    void SetWriteFailed(std::function<void(const std::string&)> told) {
        writeFailed_ = std::move(told);
    }

  private:
    bool Save();

    std::string path_;
    CIniFile ini_;
    std::string error_;
    std::string loadError_;
    bool keepFile_ = false;     // Load found the file but could not read it
    bool failureTold_ = false;  // until a write succeeds again
    int batchDepth_ = 0;
    bool batchPending_ = false;
    std::function<void(const std::string&)> writeFailed_;
};

// The entries of the TtyPorts setting, trimmed, empty ones left out; and back.
std::vector<std::string> SplitTtyPorts(const std::string& ports);
std::string JoinTtyPorts(const std::vector<std::string>& ports);

// The folder of the user settings file, with a trailing "/": "<config>/ZORuviziv/".
std::string UserSettingsFolder();
