/*
 * Picks the history file by testing the sources in order of precedence and returning at the first
 * that decides. The command line's file is tested before keepHistory, so naming one keeps a
 * history for this run even when the settings switch it off.
 */
#include "history/HistoryLocation.h"

#include <cstring>

#include "settings/KnownFolders.h"
#include "settings/UserSettings.h"

namespace {
// The window's and the command line's history are one file.
constexpr const char* kProgramFolder = "quantar-manager/";
constexpr const char* kFileName = "history.sqlite";
}  // namespace

SHistoryLocation HistoryLocation(const SUserSettings& settings, const std::string& optionFile,
                                 bool switchedOff) {
    if (switchedOff)
        return {{}, "switched off by --no-history"};
    if (!optionFile.empty())
        return {optionFile, {}};
    if (!settings.keepHistory)
        return {{}, "switched off in the user settings (KeepHistory=0)"};
    if (!settings.historyFile.empty())
        return {settings.historyFile, {}};
    int errorCode = 0;
    const std::string data = KnownFolder(EKnownFolder::kData, false, errorCode);
    if (data.empty())
        return {{}, std::string("no data folder: ") + std::strerror(errorCode)};
    // Joined without a separator, so data has to end with a slash.
    return {data + kProgramFolder + kFileName, {}};
}
