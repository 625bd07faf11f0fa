/*
 * Talks to the shared PostgreSQL server through libpq, one blocking request at a time. Connect
 * must succeed first, and the other calls return kServerUnreachable without a live connection.
 * InitSchema and Push each run in one transaction that is rolled back on failure, while
 * CheckSchema and Pull only read. Failures of a request go through Failed, which fills detail_ and
 * drops a broken connection, so that IsConnected tells the caller to connect again. Push and Pull
 * share the server's growing ids as the position up to which a bench has read.
 */
#include "history/CHistoryServer.h"

#include <QUuid>
#include <QtEndian>
#include <string>

#include "history/HistoryErrors.h"
#include "history/HistoryServerUrl.h"

namespace {
// Step n brings the server's tables from version n to n + 1; steps are only ever added.
constexpr const char* kServerMigrations[] = {
    "CREATE TABLE history_events("
    " id BIGSERIAL PRIMARY KEY,"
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
    " log BYTEA,"
    " log_packing INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX history_events_by_time ON history_events(time);"
    "CREATE INDEX history_events_by_fixture ON history_events(fixture_serial, time);",
};
// InitSchema indexes the array with every version below kSchemaVersion, so a step added without
// raising the version, or the reverse, must not compile.
static_assert(std::size(kServerMigrations) == CHistoryServer::kSchemaVersion);

// Must match both the INSERT's column list and the values Push adds per event: nine texts, the
// data, the log and its packing make 12. The parameter numbers and the search for the log column
// are computed from it.
constexpr int kEventColumns = 12;
constexpr size_t kLogColumn = 10;  // from 0, in the order of the INSERT
// The format code of libpq for binary values; 0 is text. Used for Push's parameters and for Pull's
// result.
constexpr int kBinary = 1;

// The undefined_table condition: no history tables yet.
constexpr const char* kUndefinedTable = "42P01";

// Text columns of PostgreSQL take no NUL character, which a fixture's text may hold.
QByteArray ServerText(const QString& text) {
    // One NUL would make the server refuse the whole statement, and with it every other event of
    // the batch. Each becomes U+FFFD, so the text keeps its length in characters.
    QString clean = text;
    clean.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    return clean.toUtf8();
}

// The binary form of an INTEGER parameter: four bytes, highest first, so 1 becomes 00 00 00 01.
QByteArray Int4(int value) {
    QByteArray bytes(4, '\0');
    qToBigEndian<qint32>(value, bytes.data());
    return bytes;
}

// libpq ends its messages with a line break and may put several lines into one; they are joined
// with "; " so that Detail() stays on one line.
QString ConnectionError(PGconn* conn) {
    return QString::fromUtf8(PQerrorMessage(conn))
        .trimmed()
        .replace(QStringLiteral("\n"), QStringLiteral("; "));
}

// Without it libpq prints notices to stderr, such as the one that CREATE TABLE IF NOT EXISTS gives
// when the table is already there.
void IgnoreNotice(void*, const char*) {}
}  // namespace

// Sends nothing: PQstatus gives the state libpq knew last, so a cut line shows only after a
// request has failed on it.
bool CHistoryServer::IsConnected() const {
    return conn_ && PQstatus(conn_.get()) == CONNECTION_OK;
}

// Drops any earlier connection before the URL is checked, so after a failure there is none, not
// the old one. Blocks the calling thread while libpq connects.
int CHistoryServer::Connect(const QString& url) {
    conn_.reset();
    detail_.clear();
    if (const int rc = CheckHistoryServerUrl(url, detail_); rc != history::kOk)
        return rc;
    const QByteArray uri = url.toUtf8();
    // Ours first: what the URL sets wins. A server that stops answering in the middle of a
    // request is given up after tcp_user_timeout, so a cut never holds the sync for long.
    const char* keywords[] = {
        "connect_timeout",  "fallback_application_name", "keepalives_idle", "keepalives_interval",
        "keepalives_count", "tcp_user_timeout",          "dbname",          nullptr};
    // The values pair with the keywords by position. connect_timeout is in seconds but
    // tcp_user_timeout in milliseconds, so 20000 means 20 seconds. The last argument of the call,
    // 1, makes libpq expand the URL given as dbname; with 0 it would be taken as a plain database
    // name.
    const char* values[] = {"5", "quantar", "10", "5", "3", "20000", uri.constData(), nullptr};
    conn_.reset(PQconnectdbParams(keywords, values, 1));
    // libpq returns null only when it cannot allocate the connection object. A refused or failed
    // connection still gives an object, which holds the message and has to be freed.
    if (!conn_) {
        detail_ = QStringLiteral("out of memory");
        return history::kServerUnreachable;
    }
    if (PQstatus(conn_.get()) != CONNECTION_OK) {
        detail_ = ConnectionError(conn_.get());
        int code = history::kServerUnreachable;
        // Two ways a login fails: the server wanted a password and none was found, or one was sent
        // and the connection still failed. Everything else counts as unreachable. Both questions
        // need the connection object, so it is released only afterwards.
        if (PQconnectionNeedsPassword(conn_.get())) {
            detail_ = QStringLiteral(
                          "%1 asks for a password: put it into ~/.pgpass (mode 0600) "
                          "or the file PGPASSFILE names")
                          .arg(HistoryServerUrlForDisplay(url));
            code = history::kServerLoginRefused;
        } else if (PQconnectionUsedPassword(conn_.get())) {
            code = history::kServerLoginRefused;
        }
        conn_.reset();
        return code;
    }
    PQsetNoticeProcessor(conn_.get(), IgnoreNotice, nullptr);
    return history::kOk;
}

// Turns a failed request into kServerFailed and a one-line detail_. The result is null when libpq
// could not send the request or ran out of memory; the connection's own message then serves, as it
// does when the result's message is empty. May reset conn_, so callers must not use the connection
// afterwards without asking IsConnected.
int CHistoryServer::Failed(const PGresult* result) {
    detail_ = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed()
                     : ConnectionError(conn_.get());
    detail_.replace(QStringLiteral("\n"), QStringLiteral("; "));
    if (detail_.isEmpty())
        detail_ = ConnectionError(conn_.get());
    if (PQstatus(conn_.get()) != CONNECTION_OK)
        conn_.reset();  // connected again by the next call
    return history::kServerFailed;
}

// For SQL without parameters. PQexec accepts several statements separated by semicolons, stops at
// the first that fails and returns the last result, so one call can run a whole migration step or
// BEGIN with its LOCK.
int CHistoryServer::Exec(const char* sql) {
    if (!IsConnected())
        return history::kServerUnreachable;
    const PgResult result(PQexec(conn_.get(), sql));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return Failed(result.get());
    return history::kOk;
}

// PostgreSQL can roll back table changes too, so the schema table, the migration steps and the new
// version number take effect together or not at all.
int CHistoryServer::InitSchema() {
    if (!IsConnected())
        return history::kServerUnreachable;
    // Hands the code through so that a caller can return it directly. Failed may already have
    // dropped the connection, and the server then ends the transaction by itself. The ROLLBACK's
    // own result is ignored, which keeps the first failure in detail_.
    const auto rollback = [this](int code) {
        if (IsConnected())
            PgResult(PQexec(conn_.get(), "ROLLBACK"));
        return code;
    };
    if (const int rc = Exec("BEGIN"); rc != history::kOk)
        return rc;
    // The lock keeps a second bench that sets the server up at the same moment waiting.
    if (const int rc = Exec("CREATE TABLE IF NOT EXISTS history_schema("
                            "version INTEGER NOT NULL, server_id TEXT NOT NULL);"
                            "LOCK TABLE history_schema IN ACCESS EXCLUSIVE MODE");
        rc != history::kOk)
        return rollback(rc);
    // 0 stands for a server without event tables. On a new server the row is inserted with 0 and
    // the loop below runs step 0, which leads to version 1; on a server already at 1 the loop does
    // nothing.
    int version = 0;
    {
        const PgResult read(PQexec(conn_.get(), "SELECT version FROM history_schema"));
        if (PQresultStatus(read.get()) != PGRES_TUPLES_OK)
            return rollback(Failed(read.get()));
        if (PQntuples(read.get()) == 0) {
            // The identity is made once, together with the only row. Later runs find that row and
            // keep it, so CheckSchema goes on giving the same one.
            const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
            const char* params[] = {id.constData()};
            const PgResult insert(PQexecParams(
                conn_.get(), "INSERT INTO history_schema(version, server_id) VALUES(0, $1)", 1,
                nullptr, params, nullptr, nullptr, 0));
            if (PQresultStatus(insert.get()) != PGRES_COMMAND_OK)
                return rollback(Failed(insert.get()));
        } else {
            version = QByteArray(PQgetvalue(read.get(), 0, 0)).toInt();
        }
    }
    // Checked before any step runs; the rollback leaves the newer tables as they were.
    if (version > kSchemaVersion) {
        detail_ = QStringLiteral("the server's schema version is %1; this version knows up to %2")
                      .arg(version)
                      .arg(kSchemaVersion);
        return rollback(history::kServerNewerSchema);
    }
    for (; version < kSchemaVersion; ++version) {
        if (const int rc = Exec(kServerMigrations[version]); rc != history::kOk)
            return rollback(rc);
    }
    const QByteArray update =
        "UPDATE history_schema SET version = " + QByteArray::number(kSchemaVersion);
    if (const int rc = Exec(update.constData()); rc != history::kOk)
        return rollback(rc);
    return Exec("COMMIT");
}

int CHistoryServer::CheckSchema(QString& serverId) {
    if (!IsConnected())
        return history::kServerUnreachable;
    const PgResult read(PQexec(conn_.get(), "SELECT version, server_id FROM history_schema"));
    if (PQresultStatus(read.get()) != PGRES_TUPLES_OK) {
        // The error field is null when there is no result or the failure did not come from the
        // server, hence the test before comparing. A missing table is an expected state with its
        // own code; other errors go to Failed.
        const char* state = PQresultErrorField(read.get(), PG_DIAG_SQLSTATE);
        if (state && qstrcmp(state, kUndefinedTable) == 0) {
            detail_ = QStringLiteral("no history tables yet: run 'quantar history --init-server'");
            return history::kServerNoSchema;
        }
        return Failed(read.get());
    }
    // Anything but exactly one row counts as version 0 and so ends in kServerNoSchema below. This
    // also means that row 0 exists where the identity is read.
    const int version =
        PQntuples(read.get()) == 1 ? QByteArray(PQgetvalue(read.get(), 0, 0)).toInt() : 0;
    if (version > kSchemaVersion) {
        detail_ = QStringLiteral(
                      "the server's schema version is %1; this version knows up to "
                      "%2: update this tool")
                      .arg(version)
                      .arg(kSchemaVersion);
        return history::kServerNewerSchema;
    }
    if (version < kSchemaVersion) {
        detail_ = QStringLiteral(
                      "the server's schema version is %1; this version needs %2: run "
                      "'quantar history --init-server'")
                      .arg(version)
                      .arg(kSchemaVersion);
        return history::kServerNoSchema;
    }
    serverId = QString::fromUtf8(PQgetvalue(read.get(), 0, 1));
    return history::kOk;
}

// Builds one INSERT for all events, then runs it under a table lock. pulledId moves only after the
// COMMIT succeeded; on failure it keeps its value and the same events can be sent again, since the
// UUID filters out repeats.
int CHistoryServer::Push(const std::vector<SStoredEvent>& events, qint64& pulledId, int& inserted) {
    inserted = 0;
    if (events.empty())
        return history::kOk;
    if (!IsConnected())
        return history::kServerUnreachable;
    // Every value travels as a parameter in binary form: the bytes of a text, of the log.
    std::vector<QByteArray> values;
    // A full batch of kPushBatch events makes 1000 * 12 = 12000 parameters, well below the 65535
    // one statement can carry.
    values.reserve(events.size() * kEventColumns);
    QByteArray sql =
        "INSERT INTO history_events(uuid, time, bench, os_user, tool_version, "
        "front_end, ftdi_serial, fixture_serial, kind, data, log, log_packing) "
        "VALUES ";
    for (const SStoredEvent& stored : events) {
        const SHistoryEvent& event = stored.event;
        sql += values.empty() ? "(" : ",(";
        for (int column = 1; column <= kEventColumns; ++column) {
            // values still holds only the earlier events here, so numbering goes on from them: the
            // first event takes $1 to $12, the second $13 to $24. The event's values must be added
            // after this loop, in the order of the column list.
            sql += (column == 1 ? "$" : ",$") + QByteArray::number(values.size() + column);
        }
        sql += ")";
        for (const QString* text :
             {&event.uuid, &event.time, &event.origin.bench, &event.origin.osUser,
              &event.origin.toolVersion, &event.origin.frontEnd, &event.ftdiSerial,
              &event.fixtureSerial, &event.kind})
            values.push_back(ServerText(*text));
        values.push_back(ServerText(QString::fromUtf8(stored.dataJson)));
        // The log goes as its raw bytes, without ServerText, because BYTEA takes every byte value.
        values.push_back(stored.log);
        values.push_back(Int4(stored.logPacking));
    }
    // Events whose UUID the server already has are skipped and return no id, so the number of
    // returned rows is the number of new events.
    sql += " ON CONFLICT (uuid) DO NOTHING RETURNING id";
    // These point into values, which must not change until the statement has been sent.
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats(values.size(), kBinary);
    for (size_t n = 0; n < values.size(); ++n) {
        // Only the log stands for SQL NULL when it is null; an empty text is "".
        const bool isLog = n % kEventColumns == kLogColumn;
        // A null QString becomes a null QByteArray, and a null pointer would mean SQL NULL, which
        // the text columns refuse. The log is at indexes 10, 22, 34 and so on: 22 % 12 is 10.
        const QByteArray& value = values[n];
        pointers.push_back(value.isNull() ? (isLog ? nullptr : "") : value.constData());
        lengths.push_back(static_cast<int>(value.size()));
    }

    const auto rollback = [this](int code) {
        if (IsConnected())
            PgResult(PQexec(conn_.get(), "ROLLBACK"));
        return code;
    };
    // This lock mode shuts out other writers but not plain reads. Without it a transaction with
    // lower ids could commit after one with higher ids, and a bench that had already pulled the
    // higher ones would never ask for the lower.
    if (const int rc = Exec("BEGIN; LOCK TABLE history_events IN SHARE ROW EXCLUSIVE MODE");
        rc != history::kOk)
        return rollback(rc);
    // Read under the lock, so nobody can add a row between this and the INSERT. An empty table
    // gives 0.
    qint64 newestBefore = 0;
    {
        const PgResult newest(
            PQexec(conn_.get(), "SELECT coalesce(max(id), 0) FROM history_events"));
        if (PQresultStatus(newest.get()) != PGRES_TUPLES_OK)
            return rollback(Failed(newest.get()));
        newestBefore = QByteArray(PQgetvalue(newest.get(), 0, 0)).toLongLong();
    }
    qint64 newestOurs = 0;
    {
        const PgResult insert(PQexecParams(conn_.get(), sql.constData(),
                                           static_cast<int>(values.size()), nullptr,
                                           pointers.data(), lengths.data(), formats.data(), 0));
        if (PQresultStatus(insert.get()) != PGRES_TUPLES_OK)
            return rollback(Failed(insert.get()));
        inserted = PQntuples(insert.get());
        for (int row = 0; row < inserted; ++row)
            newestOurs =
                std::max(newestOurs, QByteArray(PQgetvalue(insert.get(), row, 0)).toLongLong());
    }
    if (const int rc = Exec("COMMIT"); rc != history::kOk)
        return rollback(rc);
    // With pulledId 40 and 40 also the newest before, new ids 41 to 43 move pulledId to 43, and
    // the next pull need not fetch our own events. Had another bench written 41 first, pulledId
    // would stay 40 so that 41 is still pulled. newestOurs is 0 when every event was a repeat, and
    // max then keeps pulledId.
    if (newestBefore == pulledId)
        pulledId = std::max(pulledId, newestOurs);
    return history::kOk;
}

namespace {
// The pull's SQL, from fixed parts only. The server casts each column to the type read
// here, whatever the table was altered to; a row's size counts its fields, and a row
// larger than kMaxEventBytes comes without them. The running sum ends the pull after
// kPullBytes, with at least one row.
const std::string& PullSql() {
    // Parameters: $1 the id to start after, $2 the row limit, $3 the largest event, $4 the byte
    // budget. Result columns: 0 the id, 1 to 10 the texts in the order of kTexts, 11 the log, 12
    // its packing. Pull reads by these positions, so both must change together.
    static const std::string sql = [] {
        static constexpr const char* kTexts[] = {
            "uuid",      "time",        "bench",          "os_user", "tool_version",
            "front_end", "ftdi_serial", "fixture_serial", "kind",    "data"};
        std::string size;
        std::string fields;
        for (const char* column : kTexts) {
            size += std::string("coalesce(octet_length(") + column + "), 0)::bigint + ";
            fields += std::string(", CASE WHEN size <= $3::bigint THEN ") + column + "::text END";
        }
        size += "coalesce(octet_length(log), 0)::bigint";
        // "before" is the size of the rows ahead of this one, each counted as at most $3. The
        // first row has 0 and always passes. With events of 4 MiB, row 16 has 60 MiB before it and
        // is read; row 17 has 64 MiB, which is not below the budget, and is left for the next
        // pull.
        return "SELECT id::bigint" + fields +
               ", CASE WHEN size <= $3::bigint THEN log::bytea END, log_packing::integer FROM ("
               "SELECT *, sum(least(size, $3::bigint)) OVER (ORDER BY id) - "
               "least(size, $3::bigint) AS before FROM (SELECT *, " +
               size +
               " AS size FROM history_events WHERE id > $1::bigint ORDER BY id LIMIT "
               "$2::bigint) AS limited) AS counted WHERE before < $4::bigint ORDER BY id";
    }();
    return sql;
}

// A binary integer of the result, checked for its size: false when NULL or of another size.
template <typename T>
bool BinaryInteger(const PGresult* result, int row, int column, T& value) {
    // The size test keeps the read inside the field: 8 bytes for a bigint, 4 for an integer. value
    // is left untouched on false.
    if (PQgetisnull(result, row, column) || PQgetlength(result, row, column) != sizeof(T))
        return false;
    value = qFromBigEndian<T>(PQgetvalue(result, row, column));
    return true;
}
}  // namespace

int CHistoryServer::Pull(qint64 afterId, int limit, std::vector<SStoredEvent>& events) {
    events.clear();
    if (!IsConnected())
        return history::kServerUnreachable;
    // The parameters go as text and the SQL casts them, while the result comes in binary so that
    // log bytes need no unescaping. The named arrays must live until the request returns, because
    // params only points into them.
    const QByteArray after = QByteArray::number(afterId);
    const QByteArray count = QByteArray::number(limit);
    const QByteArray largest = QByteArray::number(kMaxEventBytes);
    const QByteArray budget = QByteArray::number(kPullBytes);
    const char* params[] = {after.constData(), count.constData(), largest.constData(),
                            budget.constData()};
    const PgResult rows(PQexecParams(conn_.get(), PullSql().c_str(), 4, nullptr, params, nullptr,
                                     nullptr, kBinary));
    if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK)
        return Failed(rows.get());
    const PGresult* result = rows.get();
    // NULL becomes a null array and an empty field an empty one, so a missing log stays distinct
    // from an empty log, as in Push.
    const auto bytes = [result](int row, int column) {
        if (PQgetisnull(result, row, column))
            return QByteArray();
        return QByteArray(PQgetvalue(result, row, column), PQgetlength(result, row, column));
    };
    const auto text = [&](int row, int column) { return QString::fromUtf8(bytes(row, column)); };
    const int n = PQntuples(result);
    events.reserve(n);
    for (int row = 0; row < n; ++row) {
        SStoredEvent stored;
        // The id comes even for an event over the size limit, whose texts and log are empty here,
        // so seq still gives the position after it.
        if (!BinaryInteger(result, row, 0, stored.seq)) {
            detail_ = QStringLiteral("a row of history_events has no id");
            return history::kServerFailed;
        }
        SHistoryEvent& event = stored.event;
        event.uuid = text(row, 1);
        event.time = text(row, 2);
        event.origin.bench = text(row, 3);
        event.origin.osUser = text(row, 4);
        event.origin.toolVersion = text(row, 5);
        event.origin.frontEnd = text(row, 6);
        event.ftdiSerial = text(row, 7);
        event.fixtureSerial = text(row, 8);
        event.kind = text(row, 9);
        stored.dataJson = bytes(row, 10);
        stored.log = bytes(row, 11);
        qint32 packing = 0;
        // -1 marks a packing that is NULL, apart from the 0 that is the column's default.
        stored.logPacking = BinaryInteger(result, row, 12, packing) ? packing : -1;
        events.push_back(std::move(stored));
    }
    return history::kOk;
}
