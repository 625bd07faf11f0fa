#pragma once

#include <QDateTime>
#include <string>
#include <vector>

// Removes the system messages files ("<yyyy-MM-dd_HH-mm-ss>_SysMsg.log", as this program
// names them) in folder that were last written more than keepDays days before now; other
// files, links and files of other users stay. keepDays 0 keeps every file. Returns the names
// removed.
std::vector<std::string> PruneSystemMessagesFiles(const std::string& folder, int keepDays,
                                                  const QDateTime& now);
