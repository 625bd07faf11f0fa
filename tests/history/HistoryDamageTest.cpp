/*
 * Runs CHistoryRecorder over history files that are damaged, too new, replaced by a folder or
 * write-protected, and checks both the line it tells and what is left on disk. Each test prepares
 * a path in a temporary folder, keeps the bytes found there, lets RecordOne record two events and
 * then compares. RecordOne destroys the recorder before it reads, so the tests rely on its
 * destructor to finish the writing. The write-protected case runs in a forked child, which hands
 * its verdict back as an exit code.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <mutex>

#include "history/CHistoryDatabase.h"
#include "history/CHistoryRecorder.h"
#include "history/HistoryErrors.h"
#include "tests/history/HistoryTestSupport.h"

// A history file that cannot be used is told once and the work goes on; a damaged one is
// kept beside a new one.
namespace {
// What cannot be opened as a file reads as empty bytes, so a folder at the path compares equal
// before and after.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A good history of events with logs, spread over many pages.
void WriteGoodHistory(const QString& path, int events) {
    CHistoryDatabase db;
    ASSERT_EQ(db.Open(path), history::kOk);
    std::vector<SHistoryEvent> batch;
    for (int n = 0; n < events; ++n) {
        batch.push_back(TestEvent(history::kind::kLogRead, QString::number(n)));
        // The letter cycles with n: for n = 27, 27 % 26 = 1 gives 300 times 'b'. 3000 events make
        // 900000 characters of log.
        batch.back().logText = QString(300, QChar('a' + n % 26));
    }
    ASSERT_EQ(db.Append(batch), history::kOk);
}

struct SRecorded {
    QStringList lines;
    std::vector<SHistoryEvent> events;
};

// Records one event into path, then reads what the file at path holds.
SRecorded RecordOne(const QString& path, const SHistoryEvent& event) {
    SRecorded result;
    // Guards the lines against a callback that comes from another thread.
    std::mutex mutex;
    {
        // Lives in a block of its own: its destructor has to be done before the file is opened for
        // reading and the lines are returned without the lock.
        CHistoryRecorder recorder(path, [&](const QString& line) {
            const std::lock_guard lock(mutex);
            result.lines << line;
        });
        recorder.Record(event);
        recorder.Record(TestEvent(history::kind::kAction, "S2"));  // told once, not per event
    }
    CHistoryDatabase reader;
    // The code is not asserted, because some cases leave nothing readable at the path; the events
    // then stay empty.
    if (reader.OpenForReading(path) == history::kOk)
        reader.Events({}, result.events);
    return result;
}

QStringList MovedAside(const QString& folder) {
    return QDir(folder).entryList({"history.sqlite.damaged-*"}, QDir::Files);
}

TEST(HistoryDamage, ADamagedFileIsKeptAsideAndANewOneHoldsTheEvent) {
    const struct {
        const char* name;
        std::function<void(const QString&)> damage;
    } cases[] = {
        {"random bytes",
         [](const QString& path) {
             QByteArray bytes(16384, 0);
             // The fixed seed gives the same bytes in each run, so a failure can be repeated.
             QRandomGenerator random(7);
             for (char& byte : bytes)
                 byte = static_cast<char>(random.bounded(256));
             WriteAll(path, bytes);
         }},
        {"truncated",
         [](const QString& path) {
             WriteGoodHistory(path, 3000);
             QFile file(path);
             // The beginning survives, so unlike the random bytes this still starts as a SQLite
             // file and the loss shows further in.
             ASSERT_TRUE(file.resize(file.size() / 2));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath("history.sqlite");
        c.damage(path);
        // Taken after the damage and before the recorder runs, to compare with the file moved
        // aside.
        const QByteArray before = ReadAll(path);
        const SHistoryEvent event = TestEvent(history::kind::kUpdate, "S1");

        const SRecorded recorded = RecordOne(path, event);

        ASSERT_EQ(recorded.lines.size(), 1) << recorded.lines.join("\n").toStdString();
        EXPECT_TRUE(recorded.lines[0].startsWith(
            "The history file " + path + " was damaged: it was moved to " + path + ".damaged-"))
            << recorded.lines[0].toStdString();
        const QStringList aside = MovedAside(folder.path());
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(ReadAll(folder.filePath(aside[0])), before) << "the old file as it was";
        // Both events of RecordOne are in the new file. They come newest first, so the S1 event,
        // recorded first, is at the back.
        ASSERT_EQ(recorded.events.size(), 2u);
        EXPECT_EQ(recorded.events.back().uuid, event.uuid);
    }
}

TEST(HistoryDamage, AFileThatCannotBeUsedIsToldOnceAndLeftAsItIs) {
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        const char* told;
    } cases[] = {
        {"newer schema",
         [](const QString& path) {
             WriteGoodHistory(path, 2);
             CHistoryDatabase db;
             ASSERT_EQ(db.Open(path), history::kOk);
             db.Close();
             sqlite3* raw = nullptr;
             // Raises the schema version through SQLite itself, while the tables stay as they
             // were.
             ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
             ASSERT_EQ(SqliteExecute(raw, "PRAGMA user_version=99"), SQLITE_OK);
             sqlite3_close(raw);
         },
         "The history file was written by a newer version: "},
        {"a folder in its place", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
         "The history path is no file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath("history.sqlite");
        c.make(path);
        const QByteArray before = ReadAll(path);

        const SRecorded recorded = RecordOne(path, TestEvent(history::kind::kUpdate, "S1"));

        ASSERT_EQ(recorded.lines.size(), 1) << recorded.lines.join("\n").toStdString();
        EXPECT_TRUE(recorded.lines[0].startsWith(c.told)) << recorded.lines[0].toStdString();
        EXPECT_TRUE(recorded.lines[0].endsWith(
            "The work on the fixtures goes on; nothing more is recorded in this run."));
        // For the folder both sides are empty; for the newer schema this shows that no byte was
        // rewritten.
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_TRUE(MovedAside(folder.path()).isEmpty());
    }
}

// Root writes any file, so the check runs as an unprivileged user where it can.
TEST(HistoryDamage, AReadOnlyFileIsToldAndNotWritten) {
    QTemporaryDir folder;
    const QString path = folder.filePath("history.sqlite");
    WriteGoodHistory(path, 2);
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Others may read and enter the folder but not write to it, so a child running as another user
    // cannot make a journal or a new file beside the history either.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ReadOther |
                                                         QFile::ExeOther));
    const QByteArray before = ReadAll(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit, so the destructor of folder does not run in it and delete the
    // files the parent still compares.
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Without root the child stays the owner, whom the file's mode also denies writing.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const SRecorded recorded = RecordOne(path, TestEvent(history::kind::kUpdate, "S1"));
        const bool told = recorded.lines.size() == 1 &&
                          recorded.lines[0].startsWith("The history file cannot be written: ");
        ::_exit(told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status, so this is checked before WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not told as read-only, 3: no unprivileged user";
    EXPECT_EQ(ReadAll(path), before);
}
}  // namespace
