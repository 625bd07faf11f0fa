// check and update over a kernel tty (quantar-sim on a pseudo-terminal): a real fixture to the
// command line, which must never get the example update files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/cli/QuantarProcess.h"
#include "tests/support/CPtySimProcess.h"

namespace {
// The folder beside the program under test. Its path is absolute because the refusal messages are
// compared with it word for word.
const QString kExamples = QFileInfo(QUANTAR_CLI).absolutePath() + "/updates";

// A home of its own, whose window settings hold settings (empty: no settings file).
QProcessEnvironment Home(const QTemporaryDir& home, const QByteArray& settings) {
    // EXPECT is used in these helpers because ASSERT returns without a value and so compiles in
    // void functions only.
    if (!settings.isEmpty()) {
        EXPECT_TRUE(QDir(home.path()).mkpath("config/ZORuviziv"));
        QFile file(home.filePath("config/ZORuviziv/ZORuviziv.ini"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(settings);
    }
    // The rest of the environment is kept, as the program may need it to start. HOME and
    // XDG_CONFIG_HOME are both replaced, so settings of the user who runs the tests cannot decide
    // the outcome.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    return environment;
}

// The example files without their marker: update files as a user would keep them.
QString CopyWithoutMarker(const QTemporaryDir& dir) {
    const QString to = dir.filePath("firmware");
    EXPECT_TRUE(QDir().mkpath(to));
    // The marker is a .txt file, so these two wildcards leave it behind.
    for (const QString& name : QDir(kExamples).entryList({"*.hey", "*.ini"}, QDir::Files))
        EXPECT_TRUE(QFile::copy(kExamples + "/" + name, to + "/" + name));
    return to;
}

// A file that cannot be opened gives no bytes, so a run refused before it makes its trace counts
// as having sent nothing.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

TEST(CommandLineUpdateOnARealFixture, TheExampleFilesAreNeverTakenAndNothingIsSent) {
    ASSERT_TRUE(QFileInfo::exists(kExamples + "/SIMULATED-FIXTURES-ONLY.txt"));
    QTemporaryDir dir;
    // This copy includes the marker, which shows that the marker and not the folder's place leads
    // to the refusal.
    QDir(dir.path()).mkpath("marked");
    for (const QString& name : QDir(kExamples).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(kExamples + "/" + name, dir.filePath("marked/") + name));
    const QByteArray settingExamples = "[Settings]\nUpdatePath=" + kExamples.toUtf8() + "\n";
    const QString refusal =
        " holds the example updates for simulated fixtures (it carries "
        "SIMULATED-FIXTURES-ONLY.txt): their images are filler bytes, not "
        "firmware, and are never written to a real fixture.";
    // In the last case the message has a slash after the folder although UpdatePath is written
    // without one; a folder given by --folder is shown as typed.
    struct SCase {
        const char* name;
        QStringList command;
        QByteArray settings;
        QString said;
    } cases[] = {
        {"no folder, no settings", {"update"}, {}, "No update files folder: on a real fixture"},
        {"no folder, no UpdatePath",
         {"check"},
         "[Settings]\nUpdateLogPath=/x\n",
         "No update files folder: on a real fixture"},
        {"the examples named", {"update", "--folder", kExamples}, {}, kExamples + refusal},
        {"a copy of them named",
         {"update", "--folder", dir.filePath("marked")},
         {},
         dir.filePath("marked") + refusal},
        {"the window's folder is the examples",
         {"update"},
         settingExamples,
         kExamples + "/" + refusal},
    };
    // One simulator serves all cases, since none of them may send it anything.
    CPtySimProcess sim({});
    ASSERT_TRUE(sim.Started());
    const QString port = QString::fromStdString(sim.Path()) + ",QW25030001,Quantar QL-Wash";
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const QString trace = home.filePath("trace.txt");
        // With --yes no open question can end the run, so exit code 2 stems from the refusal
        // alone.
        const SRun run = Quantar(QStringList{"--tty", port, "--yes", "--trace", trace} + c.command,
                                 Home(home, c.settings));
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Nothing was sent to the fixture."));
        EXPECT_FALSE(run.err.contains("finished"));
        EXPECT_FALSE(ReadAll(trace).contains("Snd:")) << ReadAll(trace).toStdString();
    }
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(CommandLineUpdateOnARealFixture, TheWindowsUpdateFolderIsTaken) {
    QTemporaryDir home;
    const QString folder = CopyWithoutMarker(home);
    CPtySimProcess sim({});
    ASSERT_TRUE(sim.Started());
    const QString trace = home.filePath("trace.txt");
    // The same files without their marker are accepted. The run uses check, which reads versions
    // and leaves the fixture's programs as they are.
    const SRun run =
        Quantar({"--tty", QString::fromStdString(sim.Path()) + ",QW25030001,Quantar QL-Wash",
                 "--trace", trace, "check"},
                Home(home, "[Settings]\nUpdatePath=" + folder.toUtf8() + "\n"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("QL_Main_1.75.00.hey")) << run.out.toStdString();
    // Counterpart to the refusals above: a run that does send leaves "Snd:" in its trace, so its
    // absence there proves something.
    EXPECT_TRUE(ReadAll(trace).contains("Snd:")) << "the trace shows what is sent";
    EXPECT_EQ(sim.Stop(), 0);
}
