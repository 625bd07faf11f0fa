// quantar-manager started as a process where no display is: what it tells of its command line
// needs none.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {
struct SStart {
    bool exited = false;  // normally, not by a signal (an abort is SIGABRT)
    int exitCode = -1;
    QString out;
    QString err;
};

SStart StartWithoutDisplay(const QStringList& arguments) {
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.setStandardInputFile(QProcess::nullDevice());
    program.start(QUANTAR_MANAGER, arguments);
    SStart start;
    if (!program.waitForFinished(60000))
        return start;
    start.exited = program.exitStatus() == QProcess::NormalExit;
    start.exitCode = program.exitCode();
    start.out = QString::fromUtf8(program.readAllStandardOutput());
    start.err = QString::fromUtf8(program.readAllStandardError());
    return start;
}
}  // namespace

TEST(ProgramStart, HelpVersionAndAWrongOptionNeedNoDisplay) {
    const struct SCase {
        QStringList arguments;
        int exitCode;
        QString out;  // what stdout begins with; empty: nothing
        QString err;  // what stderr holds
    } cases[] = {
        {{"--help"}, 0, "quantar-manager: the window that finds Quantar fixtures", ""},
        {{"--version"}, 0, "quantar-manager ", ""},
        {{"--driver", "usb"}, 2, "", "--driver: usb not in {auto,libftdi,tty,sim}"},
        // The toolkit's own options pass on to it.
        {{"-platform", "offscreen", "--help"}, 0, "quantar-manager: the window", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const SStart start = StartWithoutDisplay(c.arguments);
        ASSERT_TRUE(start.exited) << start.err.toStdString();
        EXPECT_EQ(start.exitCode, c.exitCode) << start.err.toStdString();
        EXPECT_TRUE(c.out.isEmpty() ? start.out.isEmpty() : start.out.startsWith(c.out))
            << start.out.toStdString();
        EXPECT_TRUE(start.err.contains(c.err)) << start.err.toStdString();
    }
}

// Once the toolkit has taken its options, the rest is checked as a whole: what the first look
// let through is no option of ours.
TEST(ProgramStart, TheToolkitsOptionsAreTakenAndTheRestCheckedAfter) {
    const SStart unknown = StartWithoutDisplay({"-platform", "offscreen", "--bogus"});
    ASSERT_TRUE(unknown.exited) << unknown.err.toStdString();
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("--bogus")) << unknown.err.toStdString();

    const SStart scenario = StartWithoutDisplay({"-platform", "offscreen", "--simulate", "nosuch"});
    ASSERT_TRUE(scenario.exited) << scenario.err.toStdString();
    EXPECT_EQ(scenario.exitCode, 2);
    EXPECT_TRUE(scenario.err.contains("no built-in scenario")) << scenario.err.toStdString();
}
