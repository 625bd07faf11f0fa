/*
 * Puts one history file under two kinds of stress: two recorders writing at once from threads of
 * one process, and a child process killed while it appends batches. Both tests count events
 * through a separate reader that opens the file anew, so they check what reached the file and not
 * what a writer believes it wrote.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <mutex>
#include <thread>

#include "history/CHistoryDatabase.h"
#include "history/CHistoryRecorder.h"
#include "history/HistoryErrors.h"
#include "tests/history/HistoryTestSupport.h"

namespace {
// Returns -1 when the file can't be opened or read, so a failed read never passes for an empty
// history. The polling loop of the kill test takes -1 as "not enough yet" and tries again.
qint64 CountEvents(const QString& path) {
    CHistoryDatabase reader;
    std::vector<SHistoryEvent> events;
    if (reader.OpenForReading(path) != history::kOk || reader.Events({}, events) != history::kOk)
        return -1;
    return static_cast<qint64>(events.size());
}

TEST(HistoryWriters, TwoWritersAtOnceLoseNothingAndAreNeverLockedOut) {
    QTemporaryDir folder;
    const QString path = folder.filePath("history.sqlite");
    constexpr int kEach = 1500;
    // Both recorders may report from their own threads, so told is guarded until the joins.
    std::mutex mutex;
    QStringList told;
    const auto writer = [&](const QString& prefix) {
        CHistoryRecorder recorder(path, [&](const QString& line) {
            const std::lock_guard lock(mutex);
            told << line;
        });
        for (int n = 0; n < kEach; ++n) {
            recorder.Record(TestEvent(history::kind::kSettings, prefix + QString::number(n)));
            // True for n = 0, 100, ... 1400. The 99 events after that get no Flush here, so the
            // final count also needs the recorder to have written them once it is destroyed at the
            // end of the lambda.
            if (n % 100 == 0)
                recorder.Flush();  // many small transactions, interleaved with the other's
        }
    };
    std::thread window(writer, "W");
    std::thread command(writer, "C");
    window.join();
    command.join();
    EXPECT_TRUE(told.isEmpty()) << told.join("\n").toStdString();
    EXPECT_EQ(CountEvents(path), 2 * kEach);
}

// A writer killed in the middle of its transactions leaves a whole file: every committed
// event is there and the next writer goes on.
TEST(HistoryWriters, AWriterKilledMidTransactionLeavesAWholeFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath("history.sqlite");
    {
        // Closed again before the fork, because an SQLite connection must not be carried into a
        // child process.
        CHistoryDatabase db;
        ASSERT_EQ(db.Open(path), history::kOk);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit, which skips destructors and exit handlers; otherwise
    // its copy of folder would delete the directory the parent still uses.
    if (child == 0) {
        CHistoryDatabase db;
        if (db.Open(path) != history::kOk)
            ::_exit(1);
        for (int round = 0;; ++round) {
            std::vector<SHistoryEvent> batch;
            for (int n = 0; n < 50; ++n) {
                batch.push_back(TestEvent(history::kind::kLogRead, QString::number(round)));
                batch.back().logText = QString(5000, 'x');  // packed, several pages each
            }
            if (db.Append(batch) != history::kOk)
                ::_exit(2);
        }
    }
    qint64 committed = 0;
    // Waits for ten batches of 50, sleeping at most 2000 times 5 ms.
    for (int tries = 0; tries < 2000 && committed < 500; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        committed = CountEvents(path);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << WEXITSTATUS(status);
    ASSERT_GE(committed, 500);

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    {
        // The inner scope ends the statement before sqlite3_close, which refuses while one is
        // still open.
        CSqliteStatement check(raw, "PRAGMA integrity_check");
        ASSERT_EQ(check.Step(), SQLITE_ROW);
        EXPECT_EQ(check.Text(0), "ok");
    }
    sqlite3_close(raw);
    const qint64 after = CountEvents(path);
    // The child may commit more batches between the last count and the kill.
    EXPECT_GE(after, committed);
    EXPECT_EQ(after % 50, 0) << "a transaction is kept whole or not at all";

    CHistoryDatabase db;
    ASSERT_EQ(db.Open(path), history::kOk);
    EXPECT_EQ(db.Append({TestEvent(history::kind::kAction, "next")}), history::kOk);
    EXPECT_EQ(CountEvents(path), after + 1);
}
}  // namespace
