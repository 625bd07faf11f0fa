/*
 * Checks CHistoryDatabase directly on SQLite files: events given to Append must come back through
 * Events, Fleet and Unsent with the right content, order and number. The tests on the fixture
 * class start from a new, empty database that stays open for writing, and read through it or
 * through a second connection. The HistoryReading tests make their own paths, because they need a
 * file that is missing or one in an older layout. Calls return a code from HistoryErrors.h, and
 * results come back through reference parameters.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include "history/CHistoryDatabase.h"
#include "history/HistoryErrors.h"
#include "tests/history/HistoryTestSupport.h"

namespace {
class HistoryDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        // The folders deep/er do not exist yet, so Open has to make them as well as the file.
        ASSERT_EQ(db_.Open(Path()), history::kOk) << db_.Detail().toStdString();
    }
    QString Path() const { return folder_.filePath("deep/er/history.sqlite"); }
    std::vector<SHistoryEvent> Read(const SHistoryFilter& filter) {
        std::vector<SHistoryEvent> events;
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_EQ(db_.Events(filter, events), history::kOk);
        return events;
    }
    static QStringList Uuids(const std::vector<SHistoryEvent>& events) {
        QStringList uuids;
        for (const auto& event : events)
            uuids << event.uuid;
        return uuids;
    }

    // Declared before db_, so the database is destroyed first and the folder is removed after it.
    QTemporaryDir folder_;
    CHistoryDatabase db_;
};

TEST_F(HistoryDatabaseTest, AnEventComesBackWithEveryFieldAndItsLog) {
    SHistoryEvent small = TestEvent(history::kind::kLogRead, "S1");
    small.data = QJsonObject{{"log", "service"}, {"hours", 1234}};
    // The letter outside ASCII shows that the text survives its way into bytes and back.
    small.logText = QStringLiteral("line one\nÄ line two\n");
    SHistoryEvent large = TestEvent(history::kind::kLogRead, "S1");
    // Numbered lines add up to 36890 characters: 2000 times 15 fixed ones and 6890 digits. The log
    // is repetitive but long, unlike the short one above.
    for (int n = 0; n < 2000; ++n)
        large.logText += QStringLiteral("%1 fan 3 stalled\n").arg(n);
    SHistoryEvent none = TestEvent(history::kind::kAction, "S1");
    ASSERT_EQ(db_.Append({small, large, none}), history::kOk);

    // A second connection, opened while db_ still holds the file, sees what Append has committed.
    CHistoryDatabase reader;
    ASSERT_EQ(reader.OpenForReading(Path()), history::kOk);
    std::vector<SHistoryEvent> events;
    ASSERT_EQ(reader.Events({}, events), history::kOk);
    ASSERT_EQ(events.size(), 3u);
    for (const SHistoryEvent& written : {small, large, none}) {
        // Matched by UUID, so the check does not depend on the order in which Events returns them.
        const auto read = std::find_if(events.begin(), events.end(),
                                       [&](const auto& e) { return e.uuid == written.uuid; });
        ASSERT_NE(read, events.end());
        // Comparing the JSON of both sides covers the fields in one step and prints them readably
        // when they differ.
        EXPECT_EQ(HistoryEventJson(*read), HistoryEventJson(written));
    }
}

TEST_F(HistoryDatabaseTest, AnEventAppendedTwiceIsKeptOnce) {
    const SHistoryEvent event = TestEvent(history::kind::kLost, "S1");
    ASSERT_EQ(db_.Append({event}), history::kOk);
    // Same UUID, other data. In the second batch it stands ahead of the original, so a database
    // that let the later write win would show the changed data.
    SHistoryEvent changed = event;
    changed.data = QJsonObject{{"updateRunning", true}};
    // Duplicates are skipped, not refused: the call still returns kOk although neither event is
    // new.
    ASSERT_EQ(db_.Append({changed, event}), history::kOk);
    const auto events = Read({});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().data, event.data) << "an event is never changed afterwards";
}

TEST_F(HistoryDatabaseTest, FiltersSelectAndTheNewestComesFirst) {
    const auto a1 = TestEvent(history::kind::kSeen, "A", "2026-01-01T10:00:00.000Z");
    const auto a2 = TestEvent(history::kind::kUpdate, "A", "2026-02-01T10:00:00.000Z");
    const auto a3 = TestEvent(history::kind::kSettings, "A", "2026-03-01T10:00:00.000Z");
    const auto b1 = TestEvent(history::kind::kSeen, "B", "2026-02-15T10:00:00.000Z");
    // Appended out of time order: a pulled event may arrive late.
    ASSERT_EQ(db_.Append({a3, b1, a1, a2}), history::kOk);

    // An empty field or a limit of 0 sets no condition, so the first case returns the four events.
    // Conditions given together must hold together.
    struct SCase {
        const char* name;
        // The lower bound is inclusive: the case with a2's own time as since still returns a2. The
        // device is matched by its FTDI serial, which is FTB for the test events of fixture B.
        QString fixture, device, since;
        QStringList kinds;
        int limit;
        // In the quote case the text would match each row if it were pasted into the statement;
        // bound as a value it equals no serial, so nothing is expected.
        QStringList expected;
    } cases[] = {
        {"all", {}, {}, {}, {}, 0, {a3.uuid, b1.uuid, a2.uuid, a1.uuid}},
        {"fixture", "A", {}, {}, {}, 0, {a3.uuid, a2.uuid, a1.uuid}},
        {"device", {}, "FTB", {}, {}, 0, {b1.uuid}},
        {"since", {}, {}, "2026-02-01T10:00:00.000Z", {}, 0, {a3.uuid, b1.uuid, a2.uuid}},
        {"kinds", {}, {}, {}, {"seen", "settings"}, 0, {a3.uuid, b1.uuid, a1.uuid}},
        {"fixture and kind", "A", {}, {}, {"seen"}, 0, {a1.uuid}},
        {"limit", {}, {}, {}, {}, 2, {a3.uuid, b1.uuid}},
        {"a quote is a value, not SQL", "A' OR '1'='1", {}, {}, {}, 0, {}},
    };
    for (const SCase& c : cases) {
        SHistoryFilter filter;
        filter.fixtureSerial = c.fixture;
        filter.ftdiSerial = c.device;
        filter.since = c.since;
        filter.kinds = c.kinds;
        filter.limit = c.limit;
        EXPECT_EQ(Uuids(Read(filter)), c.expected) << c.name;
    }
}

TEST_F(HistoryDatabaseTest, TheFleetHoldsEachFixtureSeenWithItsLastSightingAndUpdate) {
    // Fixture A gets two sightings and two updates with different data, so the row shows which of
    // each was picked.
    auto seenOld = TestEvent(history::kind::kSeen, "A", "2026-01-01T10:00:00.000Z");
    seenOld.data = QJsonObject{{"type", "Quantar Old"}};
    auto seenNew = TestEvent(history::kind::kSeen, "A", "2026-03-01T10:00:00.000Z");
    seenNew.data = QJsonObject{{"type", "Quantar New"}};
    seenNew.origin.bench = "bench-b";
    auto update1 = TestEvent(history::kind::kUpdate, "A", "2026-02-01T10:00:00.000Z");
    update1.data = QJsonObject{{"result", 0}};
    auto update2 = TestEvent(history::kind::kUpdate, "A", "2026-03-02T10:00:00.000Z");
    update2.data = QJsonObject{{"result", -36}, {"leftWithoutMainProgram", true}};
    const auto seenB = TestEvent(history::kind::kSeen, "B", "2026-01-05T10:00:00.000Z");
    const auto lostOnly = TestEvent(history::kind::kLost, "C", "2026-01-06T10:00:00.000Z");
    // The newest update goes in first and the older one near the end; picking by order of arrival
    // would return update1 instead of update2.
    ASSERT_EQ(db_.Append({update2, seenOld, seenB, seenNew, update1, lostOnly}), history::kOk);

    std::vector<SFleetRow> rows;
    ASSERT_EQ(db_.Fleet(rows), history::kOk);
    ASSERT_EQ(rows.size(), 2u) << "a fixture never read whole is no fleet member";
    // The two rows are told apart by serial, since their order is not part of this check.
    const auto& a = rows[0].fixtureSerial == "A" ? rows[0] : rows[1];
    const auto& b = rows[0].fixtureSerial == "A" ? rows[1] : rows[0];
    EXPECT_EQ(a.lastSeenTime, seenNew.time);
    EXPECT_EQ(a.lastSeenBench, "bench-b");
    EXPECT_EQ(a.lastSeen.value("type").toString(), "Quantar New");
    EXPECT_EQ(a.lastUpdateTime, update2.time);
    EXPECT_TRUE(a.lastUpdate.value("leftWithoutMainProgram").toBool());
    EXPECT_EQ(b.ftdiSerial, "FTB");
    // A fixture that was seen but never updated has an empty object here.
    EXPECT_TRUE(b.lastUpdate.isEmpty());
}

TEST(HistoryReading, AMissingFileReadsAsNoEventsAndIsNotMade) {
    QTemporaryDir folder;
    const QString path = folder.filePath("none.sqlite");
    CHistoryDatabase reader;
    // Opening for reading succeeds without a file; a reader that made one would leave an empty
    // history behind.
    ASSERT_EQ(reader.OpenForReading(path), history::kOk);
    std::vector<SHistoryEvent> events;
    EXPECT_EQ(reader.Events({}, events), history::kOk);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A file of the first version, as earlier builds wrote it: read as it is, and brought up to
// date (its events waiting for a server) by the first write.
TEST(HistoryReading, AFileOfTheFirstVersionIsReadAsItIsAndItsEventsWaitForTheServer) {
    QTemporaryDir folder;
    const QString path = folder.filePath("old.sqlite");
    {
        // Built with plain SQL, so the table has the old columns whatever Append writes today. It
        // holds one event, u-1, and user_version 1.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE events(seq INTEGER PRIMARY KEY, uuid TEXT NOT NULL "
                               "UNIQUE, time TEXT NOT NULL, bench TEXT NOT NULL, os_user TEXT NOT "
                               "NULL, tool_version TEXT NOT NULL, front_end TEXT NOT NULL, "
                               "ftdi_serial TEXT NOT NULL, fixture_serial TEXT NOT NULL, kind TEXT "
                               "NOT NULL, data TEXT NOT NULL, log BLOB, log_packing INTEGER NOT "
                               "NULL DEFAULT 0);"
                               "INSERT INTO events(uuid, time, bench, os_user, tool_version, "
                               "front_end, ftdi_serial, fixture_serial, kind, data) VALUES('u-1', "
                               "'2026-12-01T10:00:00.000Z', 'bench-a', 'tech', '0.1.0', "
                               "'quantar', 'FT1', 'QLW-1', 'seen', '{}');"
                               "PRAGMA user_version=1;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    CHistoryDatabase reader;
    ASSERT_EQ(reader.OpenForReading(path), history::kOk);
    std::vector<SHistoryEvent> events;
    ASSERT_EQ(reader.Events({}, events), history::kOk);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].fixtureSerial, "QLW-1");
    qint64 waiting = 0;
    // The old table has no column for what was sent, so its event counts as waiting even before
    // the file is brought up to date.
    EXPECT_EQ(reader.UnsentCount(waiting), history::kOk);
    EXPECT_EQ(waiting, 1);
    // Closed first, so the writer is alone on the file when it changes the layout.
    reader.Close();

    CHistoryDatabase writer;
    ASSERT_EQ(writer.Open(path), history::kOk) << writer.Detail().toStdString();
    ASSERT_EQ(writer.Append({TestEvent(history::kind::kAction, "QLW-2")}), history::kOk);
    std::vector<SStoredEvent> unsent;
    ASSERT_EQ(writer.Unsent(10, unsent), history::kOk);
    // The limit of 10 leaves room for both events; the one already in the file comes ahead of the
    // one just appended.
    ASSERT_EQ(unsent.size(), 2u);
    EXPECT_EQ(unsent[0].event.uuid, "u-1");
}
}  // namespace
