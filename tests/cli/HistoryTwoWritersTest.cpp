// The window and the command line writing one service history at once, for a minute: the
// window records a fixture on a pseudo-terminal that is unplugged again and again, while
// `quantar` commands record on simulated fixtures beside it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "history/CHistoryDatabase.h"
#include "history/HistoryErrors.h"
#include "tests/cli/QuantarProcess.h"
#include "tests/support/CPtySimProcess.h"

namespace {
constexpr qint64 kRunMs = 60000;

// Counts the events of one kind written by one front end, opening the database anew on each call
// so that it sees what other processes have added. It returns -1 when the history can't be opened
// or read, which differs from an empty history's 0.
int Count(const QString& path, const QString& kind, const QString& frontEnd) {
    CHistoryDatabase db;
    std::vector<SHistoryEvent> events;
    SHistoryFilter filter;
    filter.kinds = {kind};
    if (db.OpenForReading(path) != history::kOk || db.Events(filter, events) != history::kOk)
        return -1;
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
        return e.origin.frontEnd == frontEnd;
    }));
}

bool WaitForCount(const QString& path, const QString& kind, const QString& frontEnd, int count) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        // A failed read gives -1, below any count asked for here, so a history that doesn't exist
        // yet is simply tried again.
        if (Count(path, kind, frontEnd) >= count)
            return true;
        QThread::msleep(100);
    }
    return false;
}

// The window runs throughout, while each round plugs in a fixture, runs one command and unplugs
// the fixture. The counters kept here are then compared with what the history holds.
TEST(HistoryTwoWriters, TheWindowAndACommandWriteAtOnceAndNothingIsLost) {
    QTemporaryDir dir;
    const QString history = dir.filePath("history.sqlite");
    const QString link = dir.filePath("fixture");
    // Home, configuration, state and runtime directories all point into the temporary directory,
    // which keeps the user's own settings and history out of the test. The window and the commands
    // get the same environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", dir.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", dir.filePath("home/config"));
    environment.insert("XDG_STATE_HOME", dir.filePath("home/state"));
    environment.insert("XDG_RUNTIME_DIR", dir.path());

    QProcess window;
    window.setProcessEnvironment(environment);
    window.setStandardInputFile(QProcess::nullDevice());
    window.start(QUANTAR_MANAGER,
                 {"--tty", link + ",QWTEST0001,Quantar QL-Wash", "--history", history});
    ASSERT_TRUE(window.waitForStarted());

    int unplugs = 0, commands = 0;
    QString commandMessages;
    QElapsedTimer clock;
    clock.start();
    // The time is checked only between rounds, so a round that has begun is always completed and
    // its unplug counted.
    while (clock.elapsed() < kRunMs) {
        // A new simulator takes the same link path each round, so the window sees one port come
        // and go.
        CPtySimProcess sim({"--link", link.toStdString()});
        ASSERT_TRUE(sim.Started());
        // While the window reads the fixture, a command records beside it.
        const SRun run =
            Quantar({"--simulate", "current", "--history", history, "identify"}, environment);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        commandMessages += run.err;
        ++commands;
        ASSERT_TRUE(WaitForCount(history, "seen", "quantar-manager", 1))
            << "the window read the fixture";
        sim.Stop();
        ++unplugs;
        // Waits for the running total, so the next round can't begin before this unplug is in the
        // history.
        ASSERT_TRUE(WaitForCount(history, "lost", "quantar-manager", unplugs))
            << "unplug " << unplugs << " recorded";
    }
    kill(static_cast<pid_t>(window.processId()), SIGTERM);
    ASSERT_TRUE(window.waitForFinished(30000));
    const QString windowMessages = QString::fromUtf8(window.readAllStandardError());

    EXPECT_GE(unplugs, 5);
    // Exact, where the waits above accept more: a record written twice fails as well as a lost
    // one.
    EXPECT_EQ(Count(history, "lost", "quantar-manager"), unplugs);
    EXPECT_EQ(Count(history, "action", "quantar"), commands);
    // SQLite reports a writer that couldn't get its turn as "database is locked", so that word
    // must appear in neither program's messages.
    for (const QString& messages : {windowMessages, commandMessages}) {
        EXPECT_FALSE(messages.contains("locked")) << messages.toStdString();
        EXPECT_FALSE(messages.contains("The history")) << messages.toStdString();
    }
}
}  // namespace
