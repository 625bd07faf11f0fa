#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "history/CHistoryDatabase.h"

// How `history` and `fleet` print their rows.
enum class EHistoryFormat { kTable, kJson, kCsv };

// A --since value (YYYY-MM-DD, or a date and time in ISO 8601; without a zone it is UTC) as
// the UTC text the history compares with. False, with the reason, for anything else.
bool ParseHistorySince(const std::string& text, QString& utc, std::string& error);

// The events, newest first. A table is cut to columns when that is not 0 (a terminal).
void PrintHistory(const std::vector<SHistoryEvent>& events, EHistoryFormat format, int columns,
                  std::ostream& out);

// The fixtures ever seen; those whose last update left them without a main program first,
// flagged. withFolder: the rows were compared with an update folder, whose older components
// get a column.
void PrintFleet(std::vector<SFleetRow> rows, EHistoryFormat format, int columns, bool withFolder,
                std::ostream& out);
