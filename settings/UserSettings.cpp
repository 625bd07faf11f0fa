/*
 * Keeps the user's choices in one INI file. Load fills an SUserSettings from it, with a default
 * for each absent key, and the Write functions change the copy in ini_ and then go through Save.
 * Save writes the file, puts the write off while a CWriteBatch is alive, or refuses because Load
 * could not read the file. Load therefore comes before the first write: it sets keepFile_, which
 * protects an unreadable file from being replaced.
 */
#include "UserSettings.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "settings/KnownFolders.h"
#include "settings/ProgramSettings.h"

using namespace userkey;

CUserSettingsFile::CUserSettingsFile(const std::string& folder)
    : path_(WithTrailingSlash(folder) + kSettingsBaseName + ".ini") {}

SUserSettings CUserSettingsFile::Load(const std::string& documentsFolder,
                                      const std::string& systemMessagesFolder) {
    // Both are reset so that a second Load after a failed one can allow writing again.
    loadError_.clear();
    keepFile_ = false;
    // A failed load with an empty LoadError() counts as a file that is not there: no message, and
    // later writes may create it.
    if (!ini_.Load(path_) && !ini_.LoadError().empty()) {
        loadError_ = "The settings file " + path_ + " was not read (" + ini_.LoadError() +
                     "): the defaults are used. The file is left as it is.";
        keepFile_ = true;
    }
    // The fallback gets its trailing slash too, so callers can append a file name to either.
    auto folder = [this](const char* key, const std::string& fallback) {
        return WithTrailingSlash(ini_.ReadString(kSection, key, fallback));
    };
    SUserSettings s;
    s.mainFormXPos = static_cast<int>(ini_.ReadInteger(kSection, kMainFormXPos, -1));
    s.mainFormYPos = static_cast<int>(ini_.ReadInteger(kSection, kMainFormYPos, -1));
    s.mainFormSplitter = static_cast<int>(ini_.ReadInteger(kSection, kMainFormSplitter, -1));
    s.mainFormWidth = static_cast<int>(ini_.ReadInteger(kSection, kMainFormWidth, -1));
    s.mainFormHeight = static_cast<int>(ini_.ReadInteger(kSection, kMainFormHeight, -1));
    s.mainFormMaximized = ini_.ReadBool(kSection, kMainFormMaximized, false);
    s.saveLogPath = folder(kSaveLogPath, documentsFolder);
    s.updatePath = folder(kUpdatePath, documentsFolder);
    // The fallback is the saveLogPath resolved just above, so the order matters: with SaveLogPath
    // set to /data/logs and no UpdateLogPath, update logs go to /data/logs/ as well.
    s.updateLogPath = folder(kUpdateLogPath, s.saveLogPath);
    // A log of the program's own doings is state, not a document of the user's.
    s.systemMessagesLogPath = folder(kSystemMessagesLogPath, systemMessagesFolder);
    s.expandNewDeviceNodes = ini_.ReadBool(kSection, kExpandNewDeviceNodes, true);
    s.jumpToNewDevices = ini_.ReadBool(kSection, kJumpToNewDevices, true);
    s.preselectOptionalUpdates = ini_.ReadBool(kSection, kPreselectOptionalUpdates, false);
    s.changeGlobalUpdateFilesPath = ini_.ReadBool(kSection, kChangeGlobalUpdateFilesPath, true);
    s.saveUpdateLog = ini_.ReadBool(kSection, kSaveUpdateLog, true);
    s.saveSystemMessagesLog = ini_.ReadBool(kSection, kSaveSystemMessagesLog, true);
    // Held as long long until the range is checked, so that a huge number is not cut to a
    // valid-looking int. 0 passes; -1 and 100001 both give 30.
    const long long keepDays = ini_.ReadInteger(kSection, kSystemMessagesLogKeepDays, 30);
    // A value out of range would prune everything or overflow: the default then.
    s.systemMessagesLogKeepDays =
        keepDays >= 0 && keepDays <= 100000 ? static_cast<int>(keepDays) : 30;
    s.displayUpdateWarningMessage = ini_.ReadBool(kSection, kDisplayUpdateWarningMessage, true);
    s.bridgeDriver = ini_.ReadString(kSection, kBridgeDriver, "auto");
    s.ttyPorts = ini_.ReadString(kSection, kTtyPorts, "");
    s.keepHistory = ini_.ReadBool(kSection, kKeepHistory, true);
    s.historyFile = ini_.ReadString(kSection, kHistoryFile, "");
    s.benchName = ini_.ReadString(kSection, kBenchName, "");
    s.historyServer = ini_.ReadString(kSection, kHistoryServer, "");
    return s;
}

// For ZORuviziv.ini the pattern takes "ZORuviziv.ini.aBcDeF" but neither "ZORuviziv.ini.backup"
// nor "ZORuviziv.ini.BACKUP", since the two lookaheads ask for a letter of each case.
std::vector<std::string> CUserSettingsFile::RemoveLeftOverTemporaryFiles() const {
    const QFileInfo file(QString::fromStdString(path_));
    // QSaveFile names its temporary file after the target plus "." and six random letters of
    // either case; a name in one case only (".backup") is more likely the user's own.
    const QRegularExpression ours("^" + QRegularExpression::escape(file.fileName()) +
                                  "\\.(?=[A-Za-z]*[a-z])(?=[A-Za-z]*[A-Z])[A-Za-z]{6}$");
    std::vector<std::string> removed;
    const QDir folder = file.absoluteDir();
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        // Symbolic links and files of another owner are passed over even when the name fits.
        if (!ours.match(entry.fileName()).hasMatch() || entry.isSymLink() ||
            entry.ownerId() != ::geteuid())
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            removed.push_back(entry.fileName().toStdString());
    }
    return removed;
}

// The value stays in ini_ even when Save fails, so a later write that succeeds carries it along.
bool CUserSettingsFile::WriteString(const char* key, const std::string& value) {
    ini_.WriteString(kSection, key, value);
    return Save();
}

bool CUserSettingsFile::WriteInteger(const char* key, long long value) {
    ini_.WriteInteger(kSection, key, value);
    return Save();
}

bool CUserSettingsFile::WriteBool(const char* key, bool value) {
    ini_.WriteBool(kSection, key, value);
    return Save();
}

// Batches may nest: the depth is counted and only the end of the outermost one writes. The
// settings file must outlive the batch, which holds a reference to it.
CUserSettingsFile::CWriteBatch::CWriteBatch(CUserSettingsFile& file) : file_(file) {
    ++file_.batchDepth_;
}

CUserSettingsFile::CWriteBatch::~CWriteBatch() {
    // The depth has to be 0 before Save runs, or Save would only put the write off again. A batch
    // without writes leaves the file alone, and a failure reaches the user through writeFailed_,
    // as a destructor returns nothing.
    if (--file_.batchDepth_ == 0 && file_.batchPending_) {
        file_.batchPending_ = false;
        (void)file_.Save();
    }
}

bool CUserSettingsFile::Save() {
    if (batchDepth_ > 0) {
        batchPending_ = true;
        return true;
    }
    error_.clear();
    if (keepFile_) {
        // Said once, at the start.
        error_ = "the file was not read at start";
        return false;
    }
    if (ini_.Save(path_, error_)) {
        failureTold_ = false;
        return true;
    }
    if (failureTold_)
        return false;
    // Set before the callback runs, so a callback that itself writes a setting and fails is not
    // called again from within.
    failureTold_ = true;
    if (writeFailed_)
        writeFailed_("Could not write the settings file " + path_ + ": " + error_);
    return false;
}

// " /dev/ttyUSB0 ;;/dev/ttyUSB1" gives two entries. SkipEmptyParts drops the empty part, and the
// check after trimming drops parts of blanks only.
std::vector<std::string> SplitTtyPorts(const std::string& ports) {
    std::vector<std::string> entries;
    for (const QString& entry : QString::fromStdString(ports).split(';', Qt::SkipEmptyParts))
        if (const QString trimmed = entry.trimmed(); !trimmed.isEmpty())
            entries.push_back(trimmed.toStdString());
    return entries;
}

// A port must not contain ";" itself, or SplitTtyPorts gives it back as two.
std::string JoinTtyPorts(const std::vector<std::string>& ports) {
    std::string joined;
    for (const std::string& port : ports)
        joined += (joined.empty() ? "" : ";") + port;
    return joined;
}

// An empty folder stays empty; appending to it would give a path relative to the current folder.
std::string DefaultSystemMessagesFolder() {
    int error = 0;
    const std::string state = KnownFolder(EKnownFolder::kState, false, error);
    return state.empty() ? std::string() : state + "quantar-manager/";
}

std::string UserSettingsFolder() {
    int error = 0;
    const std::string config = KnownFolder(EKnownFolder::kSettings, false, error);
    return config.empty() ? std::string() : config + kSettingsBaseName + "/";
}
