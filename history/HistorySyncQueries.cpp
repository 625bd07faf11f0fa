/*
 * Keeps per event, in the column on_server, whether the server holds it, and in the table sync a
 * mark with the server's id, the pulled id and the time of the last sync. Unsent hands out a batch
 * of waiting events, MarkSent flags them once they are sent, AppendFromServer copies the server's
 * events in, and StartWithServer sets all of this back for a server with another id. The methods
 * that write go through WriteTransaction, so flags, events and mark change together or not at all.
 * Reading the mark and counting also work on a history below schema version 2.
 */
#include <functional>

#include "history/CHistoryDatabase.h"
#include "history/HistoryErrors.h"
#include "history/HistoryEventColumns.h"
#include "history/HistorySchema.h"

// The local side of the sync: which events wait for the server, and the server's events
// copied in. Every value is bound.
namespace {
constexpr const char* kServerIdKey = "server_id";
constexpr const char* kPulledIdKey = "pulled_id";
constexpr const char* kLastSyncKey = "last_sync";
}  // namespace

// Gives the waiting events with the lowest seq first, at most limit of them. Nothing is flagged
// here: a second call without MarkSent in between gives the same events again. After a failed
// step, events still holds the rows read before it, so the result code has to be looked at first.
int CHistoryDatabase::Unsent(int limit, std::vector<SStoredEvent>& events) {
    events.clear();
    if (!db_)
        return history::kSwitchedOff;
    CSqliteStatement query(db_.get(),
                           "SELECT seq, uuid, time, bench, os_user, tool_version, front_end, "
                           "ftdi_serial, fixture_serial, kind, data, log, log_packing "
                           "FROM events WHERE on_server = 0 ORDER BY seq LIMIT ?1");
    if (query.Prepared() != SQLITE_OK)
        return Fail(query.Prepared());
    query.Bind(1, qint64{limit});
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) {
        SStoredEvent stored;
        // The positions follow the SELECT list: 0 is seq, ReadEventColumns starts at 1 with uuid,
        // and data, log and log_packing are 10 to 12. A column added in the middle shifts all that
        // follow.
        stored.seq = query.Integer(0);
        ReadEventColumns(query, 1, stored.event);
        stored.dataJson = query.Text(10).toUtf8();
        stored.log = query.Blob(11);
        stored.logPacking = static_cast<int>(query.Integer(12));
        events.push_back(std::move(stored));
    }
    return rc == SQLITE_DONE ? history::kOk : Fail(rc);
}

// Below version 2 every event counts as waiting, and the query does not name on_server. With no
// database open the count is 0 and the result kOk, while Unsent gives kSwitchedOff.
int CHistoryDatabase::UnsentCount(qint64& count) {
    count = 0;
    if (!db_)
        return history::kOk;
    CSqliteStatement query(db_.get(), version_ >= 2
                                          ? "SELECT count(*) FROM events WHERE on_server = 0"
                                          : "SELECT count(*) FROM events");
    // count(*) gives one row even for an empty table, so anything but SQLITE_ROW is a failure.
    if (const int rc = query.Step(); rc != SQLITE_ROW)
        return Fail(rc);
    count = query.Integer(0);
    return history::kOk;
}

// Returns the plain SQLite code, not a history code, because WriteTransaction decides by it. It
// must run inside a transaction: otherwise a failure at the second key would leave a mark mixed
// from two syncs.
int CHistoryDatabase::WriteMark(const SSyncMark& mark) {
    CSqliteStatement write(db_.get(), "INSERT OR REPLACE INTO sync(key, value) VALUES(?1, ?2)");
    const std::pair<const char*, QString> values[] = {
        {kServerIdKey, mark.serverId},
        {kPulledIdKey, QString::number(mark.pulledId)},
        {kLastSyncKey, mark.lastSync},
    };
    for (const auto& [key, value] : values) {
        write.Bind(1, QString::fromLatin1(key));
        write.Bind(2, value);
        if (const int rc = write.Step(); rc != SQLITE_DONE)
            return rc;
        // SQLite refuses to bind to a statement that was stepped and not reset.
        write.Reset();
    }
    return SQLITE_OK;
}

// Commits only when work returns SQLITE_OK. SQLITE_DONE, the success of a single step, would roll
// back, so work has to turn it into SQLITE_OK. Calls cannot be nested, since SQLite refuses a
// BEGIN inside a transaction.
int CHistoryDatabase::WriteTransaction(const std::function<int()>& work) {
    if (!db_)
        return history::kSwitchedOff;
    // IMMEDIATE takes the write lock at once, so another writer shows up here, before work has
    // changed anything.
    if (const int rc = SqliteExecute(db_.get(), "BEGIN IMMEDIATE"); rc != SQLITE_OK)
        return Fail(rc);
    int rc = work();
    if (rc == SQLITE_OK)
        rc = SqliteExecute(db_.get(), "COMMIT");
    if (rc != SQLITE_OK) {
        // Fail comes before the rollback, which replaces the error the connection holds. A failed
        // COMMIT takes this way too.
        const int code = Fail(rc);
        SqliteExecute(db_.get(), "ROLLBACK");
        return code;
    }
    return history::kOk;
}

int CHistoryDatabase::WriteSyncMark(const SSyncMark& mark) {
    return WriteTransaction([&] { return WriteMark(mark); });
}

// A key without a row leaves its field at the default, other keys are passed over, and a pulled id
// that is no number reads as 0.
int CHistoryDatabase::ReadSyncMark(SSyncMark& mark) {
    mark = {};
    if (!db_ || version_ < 2)
        return history::kOk;
    CSqliteStatement read(db_.get(), "SELECT key, value FROM sync");
    int rc;
    while ((rc = read.Step()) == SQLITE_ROW) {
        const QString key = read.Text(0);
        if (key == kServerIdKey)
            mark.serverId = read.Text(1);
        else if (key == kPulledIdKey)
            mark.pulledId = read.Text(1).toLongLong();
        else if (key == kLastSyncKey)
            mark.lastSync = read.Text(1);
    }
    return rc == SQLITE_DONE ? history::kOk : Fail(rc);
}

// Both ends belong to the range, and each waiting event in it is flagged, so the server must have
// them all. With 5 to 9 and event 7 flagged before, 5, 6, 8 and 9 change.
int CHistoryDatabase::MarkSent(qint64 firstSeq, qint64 lastSeq, const SSyncMark& mark) {
    return WriteTransaction([&] {
        CSqliteStatement sent(db_.get(),
                              "UPDATE events SET on_server = 1 "
                              "WHERE on_server = 0 AND seq BETWEEN ?1 AND ?2");
        sent.Bind(1, firstSeq);
        sent.Bind(2, lastSeq);
        const int rc = sent.Step();
        return rc == SQLITE_DONE ? WriteMark(mark) : rc;
    });
}

// When one insert fails, the mark stays as it was along with the events, so the same events can be
// read again. The incoming seq is not used: the local table numbers its rows itself.
int CHistoryDatabase::AppendFromServer(const std::vector<SStoredEvent>& events,
                                       const SSyncMark& mark) {
    return WriteTransaction([&] {
        // An event of this bench comes back from the server too, when its sending was cut
        // after the server had it: it is then known to be there.
        CSqliteStatement insert(db_.get(),
                                "INSERT INTO events(uuid, time, bench, os_user, tool_version, "
                                "front_end, ftdi_serial, fixture_serial, kind, data, log, "
                                "log_packing, on_server) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                                "?9, ?10, ?11, ?12, 1) "
                                "ON CONFLICT(uuid) DO UPDATE SET on_server = 1");
        if (insert.Prepared() != SQLITE_OK)
            return insert.Prepared();
        for (const SStoredEvent& stored : events) {
            BindEventColumns(insert, stored.event);
            insert.Bind(10, QString::fromUtf8(stored.dataJson));
            if (stored.log.isNull())
                insert.BindNull(11);
            else
                insert.Bind(11, stored.log);
            insert.Bind(12, qint64{stored.logPacking});
            if (const int rc = insert.Step(); rc != SQLITE_DONE)
                return rc;
            insert.Reset();
        }
        return WriteMark(mark);
    });
}

// Makes every event wait again, also those once received from other benches, and starts the pulled
// id at 0 with no last sync.
int CHistoryDatabase::StartWithServer(const QString& serverId) {
    return WriteTransaction([&] {
        const int rc = SqliteExecute(db_.get(), "UPDATE events SET on_server = 0");
        return rc == SQLITE_OK ? WriteMark(SSyncMark{serverId, 0, {}}) : rc;
    });
}
