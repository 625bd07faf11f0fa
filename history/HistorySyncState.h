#pragma once

#include <QString>

#include "history/HistorySync.h"

// Where the history stands with its server, in one short line: "History: local only",
// "History: synced at 14:02", "History: 12 waiting, server unreachable (synced at 13:50)".
QString HistorySyncStateText(const SHistorySyncReport& report, bool serverSet);

// What a failed sync means for the user, in one sentence or two: what failed and that the
// events wait. serverShown is the server's URL without a password.
QString HistorySyncProblemText(const SHistorySyncReport& report, const QString& serverShown);

// A sync's time as shown: the local time, with the day when it is not today.
QString HistorySyncTimeText(const QString& isoUtc);
