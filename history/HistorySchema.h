#pragma once

#include <sqlite3.h>

#include <QString>

// The schema version this build writes; a file with a higher one is refused unchanged.
constexpr int kHistorySchemaVersion = 2;
// The oldest version whose events the reads understand as they are.
constexpr int kHistoryReadableSchemaVersion = 1;

// Brings db from its version to kHistorySchemaVersion, one step per version, each in its
// own transaction. A history error code; detail says what failed.
int MigrateHistorySchema(sqlite3* db, QString& detail);
