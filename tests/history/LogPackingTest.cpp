// Packed logs from a history file or another bench are outside input: they are unpacked to at
// most a bound, whatever their size field says.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include "history/CHistoryDatabase.h"
#include "history/HistoryErrors.h"
#include "history/LogPacking.h"
#include "tests/history/HistoryTestSupport.h"

namespace {
// qCompress's form with another size field: the stream stays as it is.
QByteArray WithSizeField(QByteArray packed, quint32 size) {
    for (int i = 0; i < 4; ++i)
        packed[i] = static_cast<char>(size >> (24 - 8 * i));
    return packed;
}
}  // namespace

TEST(LogPacking, ALogUnpacksWithinItsBoundWhateverItsSizeFieldSays) {
    const QByteArray log = QByteArray("12:00 Fan 1 stalled\r\n").repeated(2000);
    const QByteArray packed = qCompress(log);
    const QByteArray large(1 << 20, 'x');
    const struct {
        const char* name;
        QByteArray packed;
        qsizetype bound;
        std::optional<QByteArray> plain;
    } cases[] = {
        {"as packed", packed, history::kMaxLogBytes, log},
        {"size field too small", WithSizeField(packed, 10), history::kMaxLogBytes, log},
        {"size field of 4 GiB", WithSizeField(packed, 0xFFFFFFFFu), history::kMaxLogBytes, log},
        {"exactly the bound", qCompress(large), large.size(), large},
        {"one byte beyond the bound", qCompress(large), large.size() - 1, std::nullopt},
        {"cut short", packed.left(packed.size() / 2), history::kMaxLogBytes, std::nullopt},
        {"no stream", QByteArray("\0\0\0\x10garbage!", 12), history::kMaxLogBytes, std::nullopt},
        {"only a size field", QByteArray("\0\0\0\0", 4), history::kMaxLogBytes, std::nullopt},
        {"empty", QByteArray(), history::kMaxLogBytes, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(history::UnpackLog(c.packed, c.bound), c.plain) << c.name;
}

// A row of a history file whose log unpacks to far more than any log (17 MiB of one letter
// in a few kilobytes, claiming 100 bytes): the event is read without it, the others with
// theirs.
TEST(LogPacking, AnEventWhoseLogUnpacksBeyondTheBoundIsReadWithoutIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("history.sqlite");
    std::vector<SHistoryEvent> events = {TestEvent(history::kind::kAction, "QLW-1"),
                                         TestEvent(history::kind::kAction, "QLW-2")};
    events[0].logText = "bomb";
    events[1].logText = QString(8000, QChar('b'));  // packed as well
    {
        CHistoryDatabase db;
        ASSERT_EQ(db.Open(path), history::kOk);
        ASSERT_EQ(db.Append(events), history::kOk);
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    const QByteArray bomb = WithSizeField(qCompress(QByteArray(17 << 20, 'a'), 9), 100);
    ASSERT_LT(bomb.size(), 64 * 1024);
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  raw, "UPDATE events SET log = ?, log_packing = 1 WHERE fixture_serial = ?", -1,
                  &update, nullptr),
              SQLITE_OK);
    const QByteArray fixture = events[0].fixtureSerial.toUtf8();
    sqlite3_bind_blob(update, 1, bomb.constData(), static_cast<int>(bomb.size()), SQLITE_STATIC);
    sqlite3_bind_text(update, 2, fixture.constData(), static_cast<int>(fixture.size()),
                      SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
    sqlite3_finalize(update);
    sqlite3_close(raw);

    CHistoryDatabase db;
    ASSERT_EQ(db.OpenForReading(path), history::kOk);
    std::vector<SHistoryEvent> read;
    ASSERT_EQ(db.Events({}, read), history::kOk);
    ASSERT_EQ(read.size(), 2u);
    for (const SHistoryEvent& event : read) {
        if (event.fixtureSerial == "QLW-1")
            EXPECT_TRUE(event.logText.isEmpty());
        else
            EXPECT_EQ(event.logText, events[1].logText);
    }
}
