/*
 * Records runs on a simulated fixture with --trace, feeds the trace back through --replay or a
 * pseudo-terminal, and compares exit code and output with the recording. Other tests damage the
 * trace, ask for something it does not hold, or try to trace into it, and expect a refusal or a
 * timeout. The recording has to come first and succeed, since the later steps use its file. Where
 * a trace must stay untouched, its bytes are read before and compared after.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/cli/QuantarProcess.h"
#include "tests/support/CPtySimProcess.h"

namespace {
// The bridge of the built-in scenario "current"; a trace does not hold it.
const QString kBridge = ",QW25030001,Quantar QL-Wash";

// A file that cannot be opened reads as empty, just like an empty one.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sorted by name so that two listings can be compared directly, and with hidden files so that a
// stray dot file shows up too.
QStringList Folder(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The reading time of the error log is the host's, not the fixture's.
QString WithoutReadingTime(const QString& text) {
    QStringList lines = text.split('\n');
    lines.removeIf([](const QString& line) { return line.startsWith("Date/Time: "); });
    return lines.join('\n');
}

// Starts the window program with its runtime and settings folders moved into home, so the user's
// own settings play no part. Standard output is not collected. A crash gives -1, which matches no
// exit code expected here.
SRun Window(const QStringList& arguments, const QTemporaryDir& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", home.path());  // no other window's instance lock
    environment.insert("XDG_CONFIG_HOME", home.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QUANTAR_MANAGER, arguments);
    SRun run;
    // A window that opens instead of refusing its arguments would not end by itself, so it is
    // killed after 60 s. The second wait lets the killed process finish before QProcess is
    // destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
}  // namespace

// What a user sees of a run recorded on a simulated fixture, and of its trace replayed.
TEST(CommandLineReplay, ARecordedRunReplaysToTheSameResults) {
    // The two log commands print plain text with the host's reading time, which is why the outputs
    // are compared without those lines.
    const QStringList commands[] = {
        {"--json", "info"},  {"--json", "dmx"},  {"--json", "fan"},
        {"--json", "check"}, {"log", "service"}, {"log", "error"},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        // A new folder for each command, so the trace holds that one run and the listing just its
        // files.
        QTemporaryDir dir;
        const QString trace = dir.filePath("run.trc");
        const SRun recorded =
            Quantar(QStringList{"--simulate", "current", "--trace", trace} + command);
        ASSERT_EQ(recorded.exitCode, 0) << recorded.err.toStdString();
        const QByteArray traced = Read(trace);
        // An empty trace would make the later comparison of its bytes pointless, so the test stops
        // here.
        ASSERT_FALSE(traced.isEmpty());
        const QStringList files = Folder(dir);

        // The argument becomes PATH,SERIAL,DESCRIPTION, the same form that --tty takes. The bridge
        // has to match the recorded one, as the outputs are compared as a whole.
        const SRun replayed = Quantar(QStringList{"--replay", trace + kBridge} + command);
        EXPECT_EQ(replayed.exitCode, 0) << replayed.err.toStdString();
        EXPECT_FALSE(replayed.out.isEmpty());
        EXPECT_EQ(WithoutReadingTime(replayed.out), WithoutReadingTime(recorded.out));
        EXPECT_EQ(replayed.err, recorded.err);  // no line of the replay: every request matched
        // The replay writes nothing: the trace and its folder are as they were.
        EXPECT_EQ(Read(trace), traced);
        EXPECT_EQ(Folder(dir), files);
    }
}

TEST(CommandLineReplay, ARequestTheTraceDoesNotHoldIsReportedAndUnanswered) {
    QTemporaryDir dir;
    const QString trace = dir.filePath("info.trc");
    ASSERT_EQ(Quantar({"--simulate", "current", "--trace", trace, "info"}).exitCode, 0);
    // The trace was recorded with info, so it has no request that sets a fan mode.
    const SRun run = Quantar({"--replay", trace + kBridge, "fan", "--mode", "1"});
    EXPECT_EQ(run.exitCode, 1);
    const int lines = static_cast<int>(Read(trace).count('\n'));
    EXPECT_TRUE(run.err.contains("Replay " + trace +
                                 ": the request $ C: 87 L: 02 T: FE D: 01 01 "
                                 "comes after the last one of the trace (line " +
                                 QString::number(lines - 1) + "); no answer."))
        << run.err.toStdString();
    // The unanswered request has to surface as an ordinary timeout of the command, just as with a
    // fixture that stays silent.
    EXPECT_TRUE(
        run.err.contains("Write FAN Mode Settings to QL-Wash (QLW-250314-0001) failed! "
                         "Error -15: Timeout while read/write to interface port."))
        << run.err.toStdString();
}

// The tty driver through the kernel, with the trace served on a pseudo-terminal.
TEST(CommandLineReplay, APseudoTerminalServesTheTraceToTheTtyDriver) {
    QTemporaryDir dir;
    const QString trace = dir.filePath("dmx.trc");
    const SRun recorded = Quantar({"--simulate", "current", "--trace", trace, "--json", "dmx"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err.toStdString();

    // The simulator runs beside the tool and owns the terminal, so it must have started before its
    // path is used and is stopped only after the replay.
    CPtySimProcess sim({"--replay", trace.toStdString()});
    ASSERT_TRUE(sim.Started());
    const SRun replayed =
        Quantar({"--tty", QString::fromStdString(sim.Path()) + kBridge, "--json", "dmx"});
    EXPECT_EQ(replayed.exitCode, 0) << replayed.err.toStdString();
    EXPECT_EQ(replayed.out, recorded.out);
    EXPECT_EQ(sim.Stop(), 0);  // 3 when a request was not in the trace
}

TEST(CommandLineReplay, ATraceThatIsNoTraceIsRefusedWithItsLine) {
    QTemporaryDir dir;
    const QString trace = dir.filePath("info.trc");
    ASSERT_EQ(Quantar({"--simulate", "current", "--trace", trace, "info"}).exitCode, 0);
    QByteArray text = Read(trace);
    // The file is closed when the lambda returns, so the programs started later read its full
    // content.
    const auto write = [&dir](const QString& name, const QByteArray& content) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    const QByteArray firstLine = text.left(text.indexOf('\n') + 1);
    QByteArray wrongSum = text;
    // The newline is the last byte and one more character stands before it, so the digit is third
    // from the end: in a line of 30 bytes it has index 27.
    const auto digit = firstLine.size() - 3;  // the last digit of the first request's checksum
    // Picks a digit that surely differs: 0 becomes 1 and anything else becomes 0.
    wrongSum[digit] = wrongSum[digit] == '0' ? '1' : '0';
    struct Case {
        QString file;
        const char* said;
    } cases[] = {
        {write("text.trc", "Operating hours: 1234\nLamp starts: 5678\n"),
         "line 1: not a telegram line"},
        {write("cut.trc", text.left(firstLine.size() + 20)), "line 2: the trace ends inside"},
        {write("sum.trc", wrongSum), "line 1: the checksum"},
    };
    QTemporaryDir home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QByteArray before = Read(c.file);
        // The last run also asks for the simulator: the bad trace must still be refused, not
        // passed over in favour of the simulated fixture.
        const SRun runs[] = {
            Quantar({"--replay", c.file, "info"}),
            Window({"--replay", c.file}, home),
            Quantar({"--replay", c.file, "--simulate", "current", "info"}),
        };
        for (const SRun& run : runs) {
            EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains("Replay " + c.file + " " + c.said))
                << run.err.toStdString();
            EXPECT_TRUE(run.err.contains("Nothing is replayed.")) << run.err.toStdString();
        }
        QProcess sim;
        sim.start(QUANTAR_SIM, {"--pty", "--replay", c.file});
        // A simulator that accepted the trace and kept serving it would fail here after 30 s.
        ASSERT_TRUE(sim.waitForFinished(30000));
        EXPECT_EQ(sim.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(sim.readAllStandardError()).contains(c.said));
        EXPECT_EQ(Read(c.file), before);
    }
}

// Tracing into the trace being replayed would append the replay to the recording.
TEST(CommandLineReplay, ATraceIsNeverWrittenIntoTheReplayedOne) {
    QTemporaryDir dir;
    const QString trace = dir.filePath("info.trc");
    ASSERT_EQ(Quantar({"--simulate", "current", "--trace", trace, "info"}).exitCode, 0);
    const QByteArray recorded = Read(trace);
    // Names the same file with an extra "/./", so comparing the two paths as text would not reveal
    // it.
    const QString sameFile = dir.path() + "/./info.trc";
    QTemporaryDir home;
    const SRun runs[] = {
        Quantar({"--replay", trace + kBridge, "--trace", sameFile, "info"}),
        Window({"--replay", trace, "--trace", trace}, home),
    };
    for (const SRun& run : runs) {
        // Exit code 2, unlike the 1 for a damaged trace: the arguments contradict each other,
        // while the trace itself is in order.
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("is a trace that --replay replays")) << run.err.toStdString();
    }
    EXPECT_EQ(Read(trace), recorded);
}

// A stray answer that the host dropped is in the trace as a Drp line; the replay sends it
// again where it came, and the run shows what it showed when recorded.
TEST(CommandLineReplay, ATraceWithDroppedAnswersReplaysToTheSameResults) {
    QTemporaryDir dir;
    QFile source(QString(QUANTAR_SCENARIOS) + "/current.json");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QJsonObject scenario = QJsonDocument::fromJson(source.readAll()).object();
    const QJsonObject stray{
        {"request", QJsonArray{"0x38"}}, {"strayFrom", "0xFC"}, {"strayData", QJsonArray{200, 0}}};
    // Replaces the whole faults entry of the scenario, so the stray answer is the one fault
    // configured.
    scenario["faults"] = QJsonObject{{"answerFaults", QJsonArray{stray}}};
    const QString scenarioFile = dir.filePath("stray.json");
    QFile file(scenarioFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(scenario).toJson());
    // The QFile lives until the end of the test, so it is closed by hand; otherwise the tool could
    // read a file whose content is still buffered.
    file.close();

    const QString trace = dir.filePath("run.trc");
    const SRun recorded = Quantar({"--simulate", scenarioFile, "--trace", trace, "--json", "dmx"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err.toStdString();
    // Makes sure that an answer was really dropped; without such a line the replay would pass
    // without testing anything new.
    ASSERT_TRUE(Read(trace).contains("Drp: ")) << Read(trace).toStdString();

    const SRun replayed = Quantar({"--replay", trace + kBridge, "--json", "dmx"});
    EXPECT_EQ(replayed.exitCode, 0) << replayed.err.toStdString();
    EXPECT_EQ(replayed.out, recorded.out);
    EXPECT_EQ(replayed.err, recorded.err);
}
