#include "history/HistorySchema.h"

#include "history/HistoryErrors.h"
#include "history/SqliteStatement.h"

namespace {
// Step n brings a file from version n to n + 1. Steps are only ever added: files in the
// field have been written by every earlier one.
constexpr const char* kMigrations[] = {
    // 0 -> 1: the events. seq is the local order of arrival; events are ordered by time.
    "CREATE TABLE events("
    " seq INTEGER PRIMARY KEY,"
    " uuid TEXT NOT NULL UNIQUE,"
    " time TEXT NOT NULL,"
    " bench TEXT NOT NULL,"
    " os_user TEXT NOT NULL,"
    " tool_version TEXT NOT NULL,"
    " front_end TEXT NOT NULL,"
    " ftdi_serial TEXT NOT NULL,"
    " fixture_serial TEXT NOT NULL,"
    " kind TEXT NOT NULL,"
    " data TEXT NOT NULL,"
    " log BLOB,"
    " log_packing INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX events_by_time ON events(time);"
    "CREATE INDEX events_by_fixture ON events(fixture_serial, time);"
    "CREATE INDEX events_by_ftdi ON events(ftdi_serial, time);"
    "CREATE INDEX events_by_kind ON events(kind, fixture_serial, time);",
    // 1 -> 2: what the history server holds. on_server marks the events it has; sync keeps
    // the server's identity, the last server event read and the time of the last sync.
    "ALTER TABLE events ADD COLUMN on_server INTEGER NOT NULL DEFAULT 0;"
    "CREATE INDEX events_unsent ON events(seq) WHERE on_server = 0;"
    "CREATE TABLE sync(key TEXT PRIMARY KEY, value TEXT NOT NULL);",
};
static_assert(std::size(kMigrations) == kHistorySchemaVersion);

int SchemaVersion(sqlite3* db, int& version) {
    CSqliteStatement read(db, "PRAGMA user_version");
    const int rc = read.Step();
    if (rc != SQLITE_ROW)
        return rc;
    version = static_cast<int>(read.Integer(0));
    return SQLITE_OK;
}

}  // namespace

int MigrateHistorySchema(sqlite3* db, QString& detail) {
    const auto fail = [&](int rc) {
        detail = QString::fromUtf8(sqlite3_errmsg(db));
        SqliteExecute(db, "ROLLBACK");
        return HistoryCodeOf(rc);
    };
    // The version is read again inside each write transaction: another program may have
    // made or migrated the file meanwhile.
    for (;;) {
        if (const int rc = SqliteExecute(db, "BEGIN IMMEDIATE"); rc != SQLITE_OK)
            return fail(rc);
        int version = 0;
        if (const int rc = SchemaVersion(db, version); rc != SQLITE_OK)
            return fail(rc);
        if (version > kHistorySchemaVersion) {
            SqliteExecute(db, "ROLLBACK");
            detail = QStringLiteral("schema version %1; this version reads up to %2")
                         .arg(version)
                         .arg(kHistorySchemaVersion);
            return history::kNewerSchema;
        }
        if (version == kHistorySchemaVersion)
            break;
        const QByteArray sql = QByteArray(kMigrations[version]) +
                               "PRAGMA user_version=" + QByteArray::number(version + 1);
        if (const int rc = SqliteExecute(db, sql.constData()); rc != SQLITE_OK)
            return fail(rc);
        if (const int rc = SqliteExecute(db, "COMMIT"); rc != SQLITE_OK)
            return fail(rc);
    }
    if (const int rc = SqliteExecute(db, "COMMIT"); rc != SQLITE_OK)
        return fail(rc);
    return history::kOk;
}
