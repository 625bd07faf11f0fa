// The window program ends on SIGTERM, SIGINT and SIGHUP through its close sequence.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/app/XvfbServer.h"

namespace {
QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The system-messages log file the program writes below home.
QString SystemMessages(const QString& home) {
    QDirIterator files(home, {"*_SysMsg.log"}, QDir::Files, QDirIterator::Subdirectories);
    return files.hasNext() ? ReadAll(files.next()) : QString();
}

// True once the X server shows the program's window (its title begins with the simulated
// fixture's name once that is selected).
bool WindowShown() {
    return XServerShowsWindow("Quantar Manager (V") || XServerShowsWindow("QL-Wash (");
}
}  // namespace

TEST(X11Signals, EachTerminationSignalRunsTheCloseSequence) {
    const struct {
        int number;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcess program;
        program.setProcessEnvironment(WindowProgramEnvironment(home.path()));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QUANTAR_MANAGER, {"--simulate"});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([] { return WindowShown(); }, 20000)) << c.name;

        ::kill(static_cast<pid_t>(program.processId()), c.number);
        ASSERT_TRUE(program.waitForFinished(40000)) << c.name;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(program.exitCode(), 0) << c.name;
        const QString messages = SystemMessages(home.path());
        EXPECT_TRUE(messages.contains(QString("%1 received: closing.").arg(c.name))) << c.name;
        EXPECT_TRUE(messages.contains("Exit program.")) << messages.toStdString();
        const QString settings = ReadAll(home.filePath("config/ZORuviziv/ZORuviziv.ini"));
        EXPECT_TRUE(settings.contains("MainFormXPos=")) << c.name << settings.toStdString();
        EXPECT_TRUE(settings.contains("MainFormYPos=")) << c.name;
    }
}
