/*
 * Plays one instance in the test process, or by a killed child, against another. The two sides
 * meet only through the runtime folder, which the child gets as XDG_RUNTIME_DIR, so a user's
 * running program is not touched.
 */
#include <sys/stat.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/CSingleInstance.h"
#include "tests/app/WindowFixture.h"

namespace {
// The window program in a runtime folder of the test's own.
int RunSecondInstance(const QString& runtime) {
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(QUANTAR_MANAGER, {"--simulate"});
    // Returns the exit code, -1 if the program had to be killed after 20 seconds, or -2 if it
    // crashed, so neither failure looks like the expected 0.
    if (!second.waitForFinished(20000)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
}
}  // namespace

TEST(SingleInstance, ASecondStartRaisesTheFirstAndEndsWithZero) {
    EnsureApplication();
    QTemporaryDir runtime;
    CSingleInstance first(runtime.path());
    ASSERT_TRUE(first.Acquire());
    QSignalSpy activated(&first, &CSingleInstance::ActivateRequested);
    EXPECT_EQ(RunSecondInstance(runtime.path()), 0);
    // wait() notices only signals that come after its call, so one that is already there is
    // counted first.
    EXPECT_TRUE(activated.count() > 0 || activated.wait(5000));

    // Only this user may reach the socket.
    struct stat info {};
    ASSERT_EQ(stat(first.SocketPath().toLocal8Bit().constData(), &info), 0);
    // No permission bit for group or others: 0600 passes, 0660 does not.
    EXPECT_EQ(info.st_mode & (S_IRWXG | S_IRWXO), 0u);
    EXPECT_TRUE(first.SocketPath().contains("Velkor_Quantar_Manager_"));
}

TEST(SingleInstance, SurvivesTheSocketAndLockLeftByACrash) {
    EnsureApplication();
    QTemporaryDir runtime;
    // Only tells the socket's path; it never acquires, so the child can.
    CSingleInstance probe(runtime.path());
    const QString socketPath = probe.SocketPath();
    QProcess crashing;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    crashing.setProcessEnvironment(env);
    crashing.start(QUANTAR_MANAGER, {"--simulate"});
    // The socket's appearance shows that the child has come far enough to leave something behind.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socketPath); }, 20000));
    crashing.kill();  // SIGKILL: the socket and the lock file stay behind
    ASSERT_TRUE(crashing.waitForFinished(5000));
    // Without a socket left over, the Acquire() below would prove nothing.
    ASSERT_TRUE(QFile::exists(socketPath));

    CSingleInstance next(runtime.path());
    EXPECT_TRUE(next.Acquire());
    EXPECT_TRUE(next.Error().isEmpty()) << next.Error().toStdString();
}
