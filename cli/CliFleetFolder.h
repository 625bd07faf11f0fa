#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "history/CHistoryDatabase.h"

// Fills each fleet row's olderThanFolder: its components (as the last version check saw them) that
// are older than the update files of folder for its model, as "Main program 1.74.05 < 1.75.00". The
// folder is read as the update page reads it, through its model's description file (or the
// program settings file's); nothing is written to any fixture. A folder that gives no list
// for a model leaves that row's entry empty and says why in notes.
void CompareWithFolder(std::vector<SFleetRow>& rows, const std::string& folder,
                       const std::string& programSettingsFile, std::vector<std::string>& notes);
