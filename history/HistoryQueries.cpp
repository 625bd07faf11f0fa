/*
 * Answers questions to the history from SQLite: a filtered event list, the newest event of one
 * kind, and one row per fixture for the fleet. Events builds its SQL from the filter's filled-in
 * fields and binds their values afterwards; LastOfKind is that same query limited to one event.
 * Fleet runs two grouped queries and joins their rows in memory by fixture serial. With no
 * database open, the result is empty and the code is kSwitchedOff for an empty path, otherwise
 * kOk.
 */
#include <QJsonDocument>
#include <map>

#include "history/CHistoryDatabase.h"
#include "history/HistoryErrors.h"
#include "history/HistoryEventColumns.h"
#include "history/LogPacking.h"

// The reads of the history. Every value is bound; the SQL text is built from fixed parts
// only.
namespace {
// ReadEvent takes these by position: the first nine must keep the order of ReadEventColumns, and
// data, log and log_packing are columns 9, 10 and 11.
constexpr const char* kEventColumns =
    "uuid, time, bench, os_user, tool_version, front_end, ftdi_serial, fixture_serial, kind, "
    "data, log, log_packing";

SHistoryEvent ReadEvent(const CSqliteStatement& row) {
    SHistoryEvent event;
    ReadEventColumns(row, 0, event);
    event.data = QJsonDocument::fromJson(row.Text(9).toUtf8()).object();
    const QByteArray log = row.Blob(10);
    // A null blob leaves logText unset. A packed log that cannot be unpacked becomes an empty
    // text, so one bad log does not fail the whole read.
    if (!log.isNull())
        event.logText = QString::fromUtf8(
            row.Integer(11) == 1 ? history::UnpackLog(log).value_or(QByteArray()) : log);
    return event;
}

// SQLITE_DONE becomes SQLITE_OK; on another code the events read so far stay in the vector.
int CollectEvents(CSqliteStatement& query, std::vector<SHistoryEvent>& events) {
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW)
        events.push_back(ReadEvent(query));
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The newest event of kind per fixture: index-only on events_by_kind, then one row each, in
// the order of their times (a synced history holds others' events in another arrival order).
QByteArray NewestPerFixture(const char* kind) {
    // kind becomes part of the SQL text, so it has to be one of the program's own constants.
    // Events of one fixture that share the newest time all come back, the latest arrival last, and
    // Fleet relies on that order.
    return QByteArray(
               "SELECT e.fixture_serial, e.ftdi_serial, e.time, e.bench, e.data "
               "FROM events e JOIN (SELECT fixture_serial, MAX(time) AS newest "
               "FROM events WHERE kind = '") +
           kind +
           "' AND fixture_serial <> '' GROUP BY fixture_serial) n "
           "ON e.fixture_serial = n.fixture_serial AND e.time = n.newest AND e.kind = '" +
           kind + "' ORDER BY e.time, e.seq";
}
}  // namespace

int CHistoryDatabase::Events(const SHistoryFilter& filter, std::vector<SHistoryEvent>& events) {
    events.clear();
    if (!db_)
        return path_.isEmpty() ? history::kSwitchedOff : history::kOk;
    // WHERE 1 holds for every row, so each condition can simply be appended with AND.
    QByteArray sql = QByteArray("SELECT ") + kEventColumns + " FROM events WHERE 1";
    if (!filter.ftdiSerial.isEmpty())
        sql += " AND ftdi_serial = :ftdi";
    if (!filter.fixtureSerial.isEmpty())
        sql += " AND fixture_serial = :fixture";
    if (!filter.since.isEmpty())
        sql += " AND time >= :since";
    // Two kinds give "kind IN (?100, ?101)". Starting at 100 keeps clear of the low numbers SQLite
    // gives the named parameters before them; :limit, coming later, gets the next number, 102.
    if (!filter.kinds.isEmpty()) {
        sql += " AND kind IN (";
        for (qsizetype n = 0; n < filter.kinds.size(); ++n)
            sql += (n ? ", ?" : "?") + QByteArray::number(100 + n);
        sql += ")";
    }
    sql += " ORDER BY time DESC, seq DESC";
    if (filter.limit > 0)
        sql += " LIMIT :limit";
    CSqliteStatement query(db_.get(), sql.constData());
    if (query.Prepared() != SQLITE_OK)
        return Fail(query.Prepared()) == history::kDamaged ? history::kDamaged
                                                           : history::kQueryFailed;
    query.Bind(":ftdi", filter.ftdiSerial);
    query.Bind(":fixture", filter.fixtureSerial);
    query.Bind(":since", filter.since);
    for (qsizetype n = 0; n < filter.kinds.size(); ++n)
        query.Bind(100 + static_cast<int>(n), filter.kinds[n]);
    query.Bind(":limit", qint64{filter.limit});
    if (const int rc = CollectEvents(query, events); rc != SQLITE_OK) {
        // Damage and a busy file keep their own codes, so that a caller can tell them from a query
        // that failed otherwise.
        const int code = Fail(rc);
        return code == history::kDamaged || code == history::kBusy ? code : history::kQueryFailed;
    }
    return history::kOk;
}

int CHistoryDatabase::LastOfKind(const QString& fixtureSerial, const QString& ftdiSerial,
                                 const QString& kind, SHistoryEvent& event, bool& found) {
    found = false;
    // An empty serial sets no condition, so one serial is enough to find the fixture. event is
    // written only when found becomes true.
    std::vector<SHistoryEvent> events;
    SHistoryFilter filter;
    filter.fixtureSerial = fixtureSerial;
    filter.ftdiSerial = ftdiSerial;
    filter.kinds = {kind};
    filter.limit = 1;
    const int rc = Events(filter, events);
    if (rc == history::kOk && !events.empty()) {
        event = std::move(events.front());
        found = true;
    }
    return rc;
}

int CHistoryDatabase::Fleet(std::vector<SFleetRow>& rows) {
    rows.clear();
    if (!db_)
        return path_.isEmpty() ? history::kSwitchedOff : history::kOk;
    // Positions in rows rather than pointers, which would dangle when the vector grows.
    std::map<QString, std::size_t> rowOf;
    CSqliteStatement seen(db_.get(), NewestPerFixture(history::kind::kSeen).constData());
    int rc;
    while ((rc = seen.Step()) == SQLITE_ROW) {
        SFleetRow row;
        row.fixtureSerial = seen.Text(0);
        row.ftdiSerial = seen.Text(1);
        row.lastSeenTime = seen.Text(2);
        row.lastSeenBench = seen.Text(3);
        row.lastSeen = QJsonDocument::fromJson(seen.Text(4).toUtf8()).object();
        // Two "seen" events in one millisecond: the later arrival wins.
        if (const auto known = rowOf.find(row.fixtureSerial); known != rowOf.end()) {
            rows[known->second] = std::move(row);
            continue;
        }
        rowOf.emplace(row.fixtureSerial, rows.size());
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        return Fail(rc) == history::kDamaged ? history::kDamaged : history::kQueryFailed;
    CSqliteStatement updates(db_.get(), NewestPerFixture(history::kind::kUpdate).constData());
    while ((rc = updates.Step()) == SQLITE_ROW) {
        const auto known = rowOf.find(updates.Text(0));
        if (known == rowOf.end())
            continue;  // updated but never read whole: not a fleet member yet
        // Of two updates in the same newest millisecond, the later arrival is written last and
        // stays.
        rows[known->second].lastUpdateTime = updates.Text(2);
        rows[known->second].lastUpdate = QJsonDocument::fromJson(updates.Text(4).toUtf8()).object();
    }
    if (rc != SQLITE_DONE)
        return Fail(rc) == history::kDamaged ? history::kDamaged : history::kQueryFailed;
    return history::kOk;
}
