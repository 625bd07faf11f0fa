#pragma once

#include <string>
#include <vector>

#include "history/CHistoryDatabase.h"

// The columns of the history's and the fleet's exports, cell by cell: the command line's CSV
// and the window's "Export CSV..." write the same.
std::vector<std::string> EventCsvHeader();
std::vector<std::string> EventCsvCells(const SHistoryEvent& event);
std::vector<std::string> FleetCsvHeader();
std::vector<std::string> FleetCsvCells(const SFleetRow& row);

// The fleet row's last update left the fixture without a main program.
bool LeftWithoutMainProgram(const SFleetRow& row);
// The summary of the row's last update; empty when it has none.
QString LastUpdateSummary(const SFleetRow& row);
// Fixtures left without a main program first, the rest in their order.
void SortFlaggedFirst(std::vector<SFleetRow>& rows);
