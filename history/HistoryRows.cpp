/*
 * Turns events and fleet rows into lists of text cells for export, and judges and orders fleet
 * rows by their last update. Headers and cells are paired by position alone, so a column added,
 * moved or removed in one has to change in the other. The cells are plain text; no CSV quoting
 * happens here.
 */
#include "history/HistoryRows.h"

#include <algorithm>

#include "history/HistoryFields.h"
#include "history/HistorySummary.h"

namespace {
std::string S(const QString& text) {
    return text.toStdString();
}
}  // namespace

std::vector<std::string> EventCsvHeader() {
    return {"Time", "Kind",      "Fixture serial", "FTDI serial", "Bench",
            "User", "Front end", "Version",        "What",        "UUID"};
}

std::vector<std::string> EventCsvCells(const SHistoryEvent& event) {
    return {S(event.time),
            S(event.kind),
            S(event.fixtureSerial),
            S(event.ftdiSerial),
            S(event.origin.bench),
            S(event.origin.osUser),
            S(event.origin.frontEnd),
            S(event.origin.toolVersion),
            S(HistorySummary(event)),
            S(event.uuid)};
}

std::vector<std::string> FleetCsvHeader() {
    return {"Fixture serial",
            "Type",
            "FTDI serial",
            "Last seen",
            "Bench",
            "Firmware",
            "Last update",
            "Last update result",
            "Left without main program"};
}

std::vector<std::string> FleetCsvCells(const SFleetRow& row) {
    // A field that lastSeen lacks, or that is no string, gives an empty cell, so the columns after
    // it stay in place.
    return {S(row.fixtureSerial),
            S(row.lastSeen.value(history::field::kType).toString()),
            S(row.ftdiSerial),
            S(row.lastSeenTime),
            S(row.lastSeenBench),
            S(row.lastSeen.value(history::field::kFirmwareVersion).toString()),
            S(row.lastUpdateTime),
            S(LastUpdateSummary(row)),
            LeftWithoutMainProgram(row) ? "yes" : "no"};
}

bool LeftWithoutMainProgram(const SFleetRow& row) {
    // A missing field reads as false, so a fixture without a recorded update is not flagged.
    return row.lastUpdate.value(history::field::kLeftWithoutMainProgram).toBool();
}

QString LastUpdateSummary(const SFleetRow& row) {
    // Without this test the empty lastUpdate would read as result 0 and be shown as "update done".
    if (row.lastUpdateTime.isEmpty())
        return {};
    SHistoryEvent update;
    update.kind = history::kind::kUpdate;
    update.data = row.lastUpdate;
    return HistorySummary(update);
}

void SortFlaggedFirst(std::vector<SFleetRow>& rows) {
    std::stable_partition(rows.begin(), rows.end(), LeftWithoutMainProgram);
}
