// The window program's start with a FIFO in place of the user settings file: it used to wait
// for a writer for ever, before any window and deaf to SIGTERM.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/app/XvfbServer.h"

namespace {
// True once the X server shows a window titled exactly "Quantar Manager": the box about the
// settings file (the main window's title carries the version).
bool BoxShown() {
    return XServerShowsWindow("Quantar Manager\": (");
}
}  // namespace

TEST(X11SettingsFile, AFifoInPlaceOfTheUserSettingsFileHoldsNoStart) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath("config/ZORuviziv"));
    const QByteArray fifo = QFile::encodeName(home.filePath("config/ZORuviziv/ZORuviziv.ini"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    QProcess program;
    program.setProcessEnvironment(WindowProgramEnvironment(home.path()));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QUANTAR_MANAGER, {"--simulate"});
    ASSERT_TRUE(program.waitForStarted(10000));
    // A start takes a second or two; the box waits for its answer, so the program is ended here.
    EXPECT_TRUE(QTest::qWaitFor([] { return BoxShown(); }, 20000)) << "the start is held";
    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));
    struct stat node {};
    ASSERT_EQ(::lstat(fifo.constData(), &node), 0);
    EXPECT_TRUE(S_ISFIFO(node.st_mode));
}
