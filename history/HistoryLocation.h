#pragma once

#include <string>

struct SUserSettings;

// Where this run keeps its history: the file named on the command line, else the one of
// the user settings, else "history.sqlite" in the program's data folder. Empty when the
// history is switched off (by the option or the setting) or no data folder exists; why says
// which.
struct SHistoryLocation {
    std::string file;
    std::string why;
};

SHistoryLocation HistoryLocation(const SUserSettings& settings, const std::string& optionFile,
                                 bool switchedOff);
