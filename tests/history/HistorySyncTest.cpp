// The history shared through a PostgreSQL server of the test's own: local files as queues,
// sends that are cut or refused, and what each bench holds afterwards.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <atomic>
#include <thread>

#include "history/CHistoryDatabase.h"
#include "history/CHistoryRecorder.h"
#include "history/CHistoryServer.h"
#include "history/CHistorySyncWorker.h"
#include "history/HistoryErrors.h"
#include "history/HistoryServerUrl.h"
#include "history/HistorySync.h"
#include "history/HistorySyncState.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/CPostgresServer.h"

namespace {
// A text that occurs nowhere else, so finding it in a message or in the local file can only mean
// that it leaked.
constexpr const char* kPassword = "Wash-7f3c-never-shown";

SHistoryEvent BenchEvent(const QString& bench, const QString& fixture, const QString& time) {
    SHistoryEvent event = TestEvent(history::kind::kAction, fixture, time);
    event.origin.bench = bench;
    return event;
}

// Fleet rows are built from sightings, so tests that look at the fleet need this kind and not the
// action of BenchEvent.
SHistoryEvent Seen(const QString& bench, const QString& fixture, const QString& time) {
    SHistoryEvent event = BenchEvent(bench, fixture, time);
    event.kind = history::kind::kSeen;
    return event;
}

// The fixtures of a history's fleet, in its order.
QStringList Fleet(const QString& path) {
    CHistoryDatabase db;
    EXPECT_EQ(db.OpenForReading(path), history::kOk);
    std::vector<SFleetRow> rows;
    EXPECT_EQ(db.Fleet(rows), history::kOk);
    QStringList fixtures;
    for (const SFleetRow& row : rows)
        fixtures << row.fixtureSerial + "@" + row.lastSeenBench;
    return fixtures;
}

// The events a history holds, by UUID; a UUID held twice fails the test.
QSet<QString> Uuids(const QString& path) {
    CHistoryDatabase db;
    EXPECT_EQ(db.OpenForReading(path), history::kOk);
    std::vector<SHistoryEvent> events;
    EXPECT_EQ(db.Events({}, events), history::kOk);
    QSet<QString> uuids;
    for (const SHistoryEvent& event : events)
        uuids.insert(event.uuid);
    // A set drops repeats, so a UUID held twice makes it smaller than the list of events.
    EXPECT_EQ(uuids.size(), static_cast<qsizetype>(events.size())) << path.toStdString();
    return uuids;
}

// Starts a PostgreSQL server for each test, with one login and an initialised schema. AddBench
// fills url_, and the password reaches the client through the file named in PGPASSFILE, so the URL
// itself does not carry it. Local files under dir_ play the benches.
class HistorySync : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
        ASSERT_TRUE(server_.AddBench("bench", kPassword, "history", url_))
            << server_.Error().toStdString();
        // Set before the first Connect, which already needs the password.
        qputenv("PGPASSFILE", server_.PassFile().toUtf8());
        CHistoryServer setUp;
        ASSERT_EQ(setUp.Connect(url_), history::kOk) << setUp.Detail().toStdString();
        ASSERT_EQ(setUp.InitSchema(), history::kOk) << setUp.Detail().toStdString();
    }
    QString Local(const QString& name) const { return dir_.filePath(name + ".sqlite"); }
    // Opens and closes the file within the call, so a sync afterwards finds it released.
    void Append(const QString& path, const std::vector<SHistoryEvent>& events) {
        CHistoryDatabase db;
        ASSERT_EQ(db.Open(path), history::kOk);
        ASSERT_EQ(db.Append(events), history::kOk);
    }
    // The expression goes into the statement as it is, so it must be SQL from the test itself. A
    // value that is no number comes back as 0.
    qint64 OnServer(const char* what = "count(*)") {
        return server_.Value("history", QString("SELECT %1 FROM history_events").arg(what))
            .toLongLong();
    }

    QTemporaryDir dir_;
    CPostgresServer server_;
    QString url_;
};

TEST_F(HistorySync, TwoBenchesHoldEveryEventOnceInTheOrderOfTheirTimes) {
    // Times interleave across the benches; arrival is A's first, then B's.
    Append(Local("a"), {BenchEvent("bench-a", "QLW-1", "2026-12-01T10:00:00.000Z"),
                        Seen("bench-a", "QLW-2", "2026-12-01T12:00:00.000Z")});
    Append(Local("b"), {Seen("bench-b", "QLW-1", "2026-12-01T11:00:00.000Z"),
                        Seen("bench-b", "QLW-3", "2026-12-01T13:00:00.000Z"),
                        BenchEvent("bench-b", "QLW-3", "2026-12-01T09:00:00.000Z")});
    // Three syncs in this order: A sends its 2; B sends 3 and gets A's 2; A has nothing left to
    // send and gets B's 3. A needs the second round because B's events were not there in the
    // first.
    const SHistorySyncReport a = SyncHistoryFile(Local("a"), url_);
    const SHistorySyncReport b = SyncHistoryFile(Local("b"), url_);
    const SHistorySyncReport again = SyncHistoryFile(Local("a"), url_);
    ASSERT_EQ(a.code, history::kOk) << a.detail.toStdString();
    ASSERT_EQ(b.code, history::kOk) << b.detail.toStdString();
    EXPECT_EQ(a.sent, 2);
    EXPECT_EQ(b.sent, 3);
    // A bench's own events are not counted as received, although they are on the server too.
    EXPECT_EQ(b.received, 2);
    EXPECT_EQ(again.sent, 0);
    EXPECT_EQ(again.received, 3);
    EXPECT_EQ(again.waiting, 0);
    EXPECT_FALSE(again.lastSync.isEmpty());

    // Compared as sets, because the two files took the events in a different order.
    EXPECT_TRUE(Uuids(Local("a")) == Uuids(Local("b")));
    EXPECT_EQ(Uuids(Local("a")).size(), 5);
    EXPECT_EQ(OnServer(), 5);

    // A sync with nothing new moves nothing.
    const SHistorySyncReport idle = SyncHistoryFile(Local("b"), url_);
    // Neither B's own events nor those it already pulled move again.
    EXPECT_EQ(idle.sent + idle.received, 0);

    CHistoryDatabase db;
    ASSERT_EQ(db.OpenForReading(Local("a")), history::kOk);
    std::vector<SHistoryEvent> events;
    ASSERT_EQ(db.Events({}, events), history::kOk);
    QStringList times;
    // Thirteen characters keep the date and the hour, as in 2026-12-01T13, which is enough to tell
    // the five events apart.
    for (const SHistoryEvent& event : events)
        times << event.time.left(13);
    EXPECT_EQ(times.join(' ').toStdString(),
              "2026-12-01T13 2026-12-01T12 2026-12-01T11 2026-12-01T10 2026-12-01T09");
    // QLW-1 belongs to bench-b: bench-a's event for it is an action, not a sighting.
    EXPECT_EQ(Fleet(Local("a")).join(' ').toStdString(),
              "QLW-1@bench-b QLW-2@bench-a QLW-3@bench-b");
    EXPECT_EQ(Fleet(Local("b")), Fleet(Local("a")));
}

TEST_F(HistorySync, EventsRecordedWhileTheServerIsDownArriveOnceItIsBack) {
    // Guards told, which the worker's callback may fill from another thread.
    std::mutex mutex;
    std::vector<SHistorySyncReport> told;
    {
        // Declared before the recorder, whose callback pokes it, so the recorder is destroyed
        // first and cannot call a worker that is gone.
        CHistorySyncWorker sync(Local("a"), url_, [&](const SHistorySyncReport& report) {
            const std::lock_guard lock(mutex);
            told.push_back(report);
        });
        CHistoryRecorder recorder(
            Local("a"), [](const QString&) {}, [&] { sync.Poke(); });
        // One good sync first, so that the offline text further down has a time for "synced at".
        ASSERT_EQ(sync.SyncNow().code, history::kOk);
        ASSERT_TRUE(server_.Stop());
        for (int n = 0; n < 1000; ++n)
            recorder.Record(BenchEvent("bench-a", QString("QLW-%1").arg(n % 40), {}));
        // Puts the events into the local file before the sync counts them; otherwise fewer than
        // 1000 could be waiting.
        recorder.Flush();
        // The failed sync takes nothing out of the queue; the same 1000 are sent once the server
        // is back.
        const SHistorySyncReport offline = sync.SyncNow();
        EXPECT_EQ(offline.code, history::kServerUnreachable);
        EXPECT_EQ(offline.waiting, 1000);
        EXPECT_TRUE(HistorySyncStateText(offline, true)
                        .startsWith("History: 1000 waiting, server unreachable (synced at "))
            << HistorySyncStateText(offline, true).toStdString();

        ASSERT_TRUE(server_.StartAgain()) << server_.Error().toStdString();
        const SHistorySyncReport back = sync.SyncNow();
        EXPECT_EQ(back.code, history::kOk) << back.detail.toStdString();
        EXPECT_EQ(back.sent, 1000);
        EXPECT_EQ(back.waiting, 0);
    }
    EXPECT_EQ(OnServer(), 1000);
    // The total and the number of different UUIDs agree, so no event was stored twice.
    EXPECT_EQ(OnServer("count(DISTINCT uuid)"), 1000);
    // The failure was told once, not once per event or per try: the count of waiting
    // events changes the report only while the recorder still writes.
    const std::lock_guard lock(mutex);
    // Counts the changes into the unreachable state, not the reports. A row of ok, unreachable,
    // unreachable, ok gives 1.
    int unreachable = 0;
    for (std::size_t n = 0; n < told.size(); ++n)
        unreachable += told[n].code == history::kServerUnreachable &&
                       (n == 0 || told[n - 1].code != history::kServerUnreachable);
    EXPECT_EQ(unreachable, 1);
    EXPECT_EQ(told.back().code, history::kOk);
}

TEST_F(HistorySync, AConnectionTheServerClosedIsMadeAgainWithoutAFailure) {
    CHistoryDatabase local;
    ASSERT_EQ(local.Open(Local("a")), history::kOk);
    // Kept across both syncs, so the second one starts with a connection that the restarted server
    // no longer knows.
    CHistoryServer kept;
    ASSERT_EQ(SyncHistory(local, kept, url_).code, history::kOk);
    ASSERT_TRUE(server_.Stop());
    ASSERT_TRUE(server_.StartAgain()) << server_.Error().toStdString();
    // Gives the second sync something to send, so it has to use the connection for real work.
    ASSERT_EQ(local.Append({BenchEvent("bench-a", "QLW-1", {})}), history::kOk);
    const SHistorySyncReport report = SyncHistory(local, kept, url_);
    // The dead connection is replaced within the same call; the caller sees neither an error code
    // nor an event left waiting.
    EXPECT_EQ(report.code, history::kOk) << report.detail.toStdString();
    EXPECT_EQ(report.sent, 1);
}

TEST_F(HistorySync, ARowOnTheServerThatIsNoEventStaysOutOfTheLocalHistory) {
    // Brings one proper event to the server through a normal sync, ahead of the rows written by
    // hand.
    Append(Local("a"), {BenchEvent("bench-a", "QLW-1", {})});
    ASSERT_EQ(SyncHistoryFile(Local("a"), url_).code, history::kOk);
    // Another bench's administrator narrowed a column: its values are read as they are.
    ASSERT_TRUE(server_.Sql("history",
                            "ALTER TABLE history_events ALTER COLUMN log_packing TYPE smallint"))
        << server_.Error().toStdString();
    // Three of the four rows are not usable, each for one reason: an empty UUID, an unknown kind
    // and an unknown packing. The fourth has the same values but is sound, so what is left out
    // depends on those columns.
    ASSERT_TRUE(server_.Sql(
        "history",
        "INSERT INTO history_events(uuid, time, bench, os_user, tool_version, front_end, "
        "ftdi_serial, fixture_serial, kind, data, log_packing) VALUES "
        "('', '2026-12-01T10:00:00.000Z', 'x', 'x', 'x', 'x', 'F', 'Q', 'seen', '{}', 0),"
        "('u-kind', '2026-12-01T10:00:00.000Z', 'x', 'x', 'x', 'x', 'F', 'Q', 'rm -rf', '{}', 0),"
        "('u-packing', '2026-12-01T10:00:00.000Z', 'x', 'x', 'x', 'x', 'F', 'Q', 'seen', '{}', 7),"
        "('u-good', '2026-12-01T10:00:00.000Z', 'x', 'x', 'x', 'x', 'F', 'Q', 'seen', '{}', 0)"))
        << server_.Error().toStdString();
    // Bench b starts with no file, so it pulls from the beginning and meets each of the rows.
    const SHistorySyncReport report = SyncHistoryFile(Local("b"), url_);
    ASSERT_EQ(report.code, history::kOk) << report.detail.toStdString();
    // The two are bench-a's event and u-good. The rows left out do not end the sync with an error.
    EXPECT_EQ(report.received, 2);
    const QSet<QString> uuids = Uuids(Local("b"));
    EXPECT_TRUE(uuids.contains("u-good"));
    EXPECT_EQ(uuids.size(), 2);
}

// Rows with large logs come over several pulls, none of them much larger than its budget;
// a row larger than any event is left out, and those after it still arrive.
TEST_F(HistorySync, LargeRowsComeOverSeveralPullsAndOneLargerThanAnyEventIsLeftOut) {
    constexpr int kRows = 24;
    // Leaves 4096 bytes below the limit for the other columns. Row 3 gets 8192 bytes more, which
    // puts its log alone 4096 bytes above the limit.
    constexpr qint64 kLogBytes = CHistoryServer::kMaxEventBytes - 4096;
    // The hex pair 'ab' decodes to one byte, so the repeat count is the size of the log in bytes.
    // The rows are made on the server, since a bench would not send the one that is too large.
    ASSERT_TRUE(server_.Sql(
        "history",
        QString("INSERT INTO history_events(uuid, time, bench, os_user, tool_version, front_end, "
                "ftdi_serial, fixture_serial, kind, data, log, log_packing) "
                "SELECT 'u-' || n, '2026-12-01T10:00:00.000Z', 'x', 'x', 'x', 'x', 'F', 'Q', "
                "'seen', '{}', CASE WHEN n = 3 THEN decode(repeat('ab', %1 + 8192), 'hex') "
                "ELSE decode(repeat('ab', %1), 'hex') END, 0 "
                "FROM generate_series(1, %2) AS n")
            .arg(kLogBytes)
            .arg(kRows)))
        << server_.Error().toStdString();

    CHistoryServer reader;
    ASSERT_EQ(reader.Connect(url_), history::kOk) << reader.Detail().toStdString();
    std::vector<SStoredEvent> first;
    // Starts from the beginning with a limit of 5000 rows, far more than the 24 there are, so a
    // shorter result can only come from the budget in bytes.
    ASSERT_EQ(reader.Pull(0, 5000, first), history::kOk) << reader.Detail().toStdString();
    EXPECT_GT(first.size(), 1u);
    EXPECT_LT(first.size(), static_cast<std::size_t>(kRows));
    qint64 read = 0;
    for (const SStoredEvent& stored : first)
        read += stored.log.size();
    // The budget may be passed by the row that crosses it, so the bound is the budget plus one
    // event of the largest size.
    EXPECT_LE(read, CHistoryServer::kPullBytes + CHistoryServer::kMaxEventBytes);

    const SHistorySyncReport report = SyncHistoryFile(Local("b"), url_);
    ASSERT_EQ(report.code, history::kOk) << report.detail.toStdString();
    // 24 rows less the one that is too large.
    EXPECT_EQ(report.received, kRows - 1);
    const QSet<QString> uuids = Uuids(Local("b"));
    EXPECT_FALSE(uuids.contains("u-3"));
    // Row 4 directly follows the one left out and row 24 is the last, so the pull moved past the
    // large row and did not stop at it.
    EXPECT_TRUE(uuids.contains("u-4"));
    EXPECT_TRUE(uuids.contains(QString("u-%1").arg(kRows)));
    EXPECT_EQ(uuids.size(), kRows - 1);
}

TEST_F(HistorySync, APushCutByAKilledServerLosesNothingAndDoublesNothing) {
    // Enough events to keep the push busy for many batches, so that it can be cut in the middle.
    constexpr int kEvents = 20000;
    {
        std::vector<SHistoryEvent> events;
        for (int n = 0; n < kEvents; ++n)
            events.push_back(BenchEvent("bench-a", QString("QLW-%1").arg(n % 500), {}));
        // Written in one call and released before the sync thread opens the file.
        Append(Local("a"), events);
    }
    SHistorySyncReport cut;
    // The thread writes cut, so it must not be read before the join below.
    std::thread sync([&] { cut = SyncHistoryFile(Local("a"), url_); });
    // Killed as soon as the first batches have arrived.
    qint64 before = 0;
    // Looks at the server every 5 ms, at most 2000 times, and stops at the first count above 0.
    // From then on part of the push is stored and the rest is likely still to come.
    for (int n = 0; n < 2000 && before == 0; ++n) {
        before = OnServer();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Kills the server instead of letting it shut down in order, so the push breaks off without a
    // goodbye.
    ASSERT_TRUE(server_.Stop(true)) << server_.Error().toStdString();
    sync.join();
    ASSERT_GT(before, 0);
    // A fast machine may finish the push first. There is then no cut to examine, so the test is
    // skipped and not failed.
    if (cut.code == history::kOk)
        GTEST_SKIP() << "the push ended before the server was killed";
    // The connection was made and then lost, which is a different code from a server that could
    // not be reached at all.
    EXPECT_EQ(cut.code, history::kServerFailed) << cut.detail.toStdString();
    EXPECT_GT(cut.waiting, 0);

    ASSERT_TRUE(server_.StartAgain()) << server_.Error().toStdString();
    // Sends what the local file still holds as waiting. A batch that arrived but was not yet
    // marked as sent may go out again, and the UUID keeps it from being stored twice.
    const SHistorySyncReport next = SyncHistoryFile(Local("a"), url_);
    ASSERT_EQ(next.code, history::kOk) << next.detail.toStdString();
    EXPECT_EQ(next.waiting, 0);
    // Nothing is missing if the total is 20000, and nothing is doubled if the next line gives the
    // same number.
    EXPECT_EQ(OnServer(), kEvents);
    EXPECT_EQ(OnServer("count(DISTINCT uuid)"), kEvents);
    EXPECT_EQ(Uuids(Local("a")).size(), kEvents);
    // Another bench gets them all, once.
    const SHistorySyncReport other = SyncHistoryFile(Local("b"), url_);
    // Bench b starts without a file, so what it receives is the whole content of the server.
    EXPECT_EQ(other.received, kEvents);
    EXPECT_TRUE(Uuids(Local("b")) == Uuids(Local("a")));
}

TEST_F(HistorySync, ARefusedSyncKeepsTheLocalHistoryAndNeverShowsThePassword) {
    const QString wrongPass = dir_.filePath("wrong-pgpass");
    {
        QFile file(wrongPass);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // libpq ignores a password file that group or others may read, and the case would then
        // test a missing password, not a wrong one.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // One line in the pgpass form of host, port, database, user and password. It matches this
        // server, so the password is really tried and refused.
        file.write(
            QString("127.0.0.1:%1:history:bench:not-the-password\n").arg(server_.Port()).toUtf8());
    }
    // Puts the right password behind the user name. The server would accept it, so a refusal here
    // comes from the check of the URL.
    const QString withPassword =
        QString(url_).replace("bench@", QString("bench:%1@").arg(kPassword));
    const QString newer = dir_.filePath("newer");
    struct SCase {
        const char* name;
        QString url;
        QString passFile;  // empty: the right one
        QString sql;       // run on the server first
        // Run before the sync and not undone afterwards, so its effect stays for the cases that
        // follow.
        int code;
        // A part of the detail that tells the user what to look at, such as the pass file or the
        // command that makes the tables.
        const char* detailHas;
    };
    // The order matters: the two cases that change the server stand last, because after the
    // version is raised or the tables are dropped a plain login case would no longer be tested
    // alone.
    const SCase cases[] = {
        {"wrong password", url_, wrongPass, {}, history::kServerLoginRefused, "password"},
        {"no password", url_, dir_.filePath("none"), {}, history::kServerLoginRefused, ".pgpass"},
        {"password in the URL", withPassword, {}, {}, history::kServerUrlHasPassword, ".pgpass"},
        {"password as a parameter",
         url_ + "?password=" + kPassword,
         {},
         {},
         history::kServerUrlHasPassword,
         ".pgpass"},
        {"no URL", "history.example:5432", {}, {}, history::kServerUrlInvalid, "postgresql://"},
        {"a broken URL",
         "postgresql://bench@127.0.0.1:5432/history?sslmode",
         {},
         {},
         history::kServerUrlInvalid,
         "sslmode"},
        {"a newer schema",
         url_,
         {},
         "UPDATE history_schema SET version = 99",
         history::kServerNewerSchema,
         "99"},
        {"no tables",
         url_,
         {},
         "DROP TABLE history_schema, history_events",
         history::kServerNoSchema,
         "--init-server"},
    };
    // A single event that stays in the queue through the eight cases; each must report it as still
    // waiting.
    Append(Local("a"), {BenchEvent("bench-a", "QLW-1", {})});
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.sql.isEmpty()) {
            ASSERT_TRUE(server_.Sql("history", c.sql)) << server_.Error().toStdString();
        }
        // Set again in each round, or the pass file of the case before would still be in use.
        qputenv("PGPASSFILE", (c.passFile.isEmpty() ? server_.PassFile() : c.passFile).toUtf8());
        // Syncs the same local file each time, so a case that lost or marked the event would also
        // show in the cases after it.
        const SHistorySyncReport report = SyncHistoryFile(Local("a"), c.url);
        EXPECT_EQ(report.code, c.code) << report.detail.toStdString();
        EXPECT_TRUE(report.detail.contains(c.detailHas)) << report.detail.toStdString();
        EXPECT_EQ(report.waiting, 1);
        // Made from the report and the display form of the URL, as a user would read it. Two of
        // the cases carry the password in the URL given, so it has to be gone by here.
        const QString told = HistorySyncProblemText(report, HistoryServerUrlForDisplay(c.url));
        EXPECT_FALSE(told.contains(kPassword)) << told.toStdString();
        EXPECT_TRUE(told.contains("1 event waits in the local history")) << told.toStdString();
        // The local history still takes events.
        Append(Local("a"), {});
    }
    // The empty appends in the loop open the file for writing without adding to it, so there is
    // still one event.
    EXPECT_EQ(Uuids(Local("a")).size(), 1);
    // Searched as raw bytes, which also covers tables and columns that Events does not return.
    QFile local(Local("a"));
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    EXPECT_FALSE(local.readAll().contains(kPassword));
}
}  // namespace
