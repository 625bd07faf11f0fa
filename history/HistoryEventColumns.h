#pragma once

#include "history/HistoryEvent.h"
#include "history/SqliteStatement.h"

// The nine columns every event has, uuid to kind, in the order of the events table.

// Binds them to the parameters ?1 to ?9.
inline void BindEventColumns(CSqliteStatement& statement, const SHistoryEvent& event) {
    statement.Bind(1, event.uuid);
    statement.Bind(2, event.time);
    statement.Bind(3, event.origin.bench);
    statement.Bind(4, event.origin.osUser);
    statement.Bind(5, event.origin.toolVersion);
    statement.Bind(6, event.origin.frontEnd);
    statement.Bind(7, event.ftdiSerial);
    statement.Bind(8, event.fixtureSerial);
    statement.Bind(9, event.kind);
}

// Reads them from the row's columns first to first + 8.
inline void ReadEventColumns(const CSqliteStatement& row, int first, SHistoryEvent& event) {
    event.uuid = row.Text(first);
    event.time = row.Text(first + 1);
    event.origin.bench = row.Text(first + 2);
    event.origin.osUser = row.Text(first + 3);
    event.origin.toolVersion = row.Text(first + 4);
    event.origin.frontEnd = row.Text(first + 5);
    event.ftdiSerial = row.Text(first + 6);
    event.fixtureSerial = row.Text(first + 7);
    event.kind = row.Text(first + 8);
}
