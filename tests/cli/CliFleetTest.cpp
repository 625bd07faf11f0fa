// quantar update --all over several simulated fixtures: each fixture's result, the closing
// summary (table, JSON, CSV batch report), the live view on a terminal and the event stream.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <map>

#include "tests/cli/QuantarProcess.h"
#include "tests/cli/QuantarTerminal.h"

namespace {
// A built-in scenario with its own FTDI serial, changed by edit, as a file in dir.
QString Scenario(QTemporaryDir& dir, const char* base, const QString& serial,
                 const std::function<void(QJsonObject&)>& edit = {}) {
    // The checks here are EXPECT, not ASSERT, because ASSERT returns without a value and so
    // compiles only in a void function. A scenario that cannot be opened therefore still gives a
    // file, holding little more than the serial.
    QFile source(QString(QUANTAR_SCENARIOS "/%1.json").arg(base));
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    QJsonObject scenario = QJsonDocument::fromJson(source.readAll()).object();
    scenario["ftdiSerial"] = serial;
    // The edit runs last, on the complete scenario, so it can replace any key. The file name below
    // comes from the serial parameter, not from the edited object.
    if (edit)
        edit(scenario);
    // The serial names the file, so a second scenario with the same serial in the same directory
    // overwrites the first. Tests that need both keep them in two directories.
    QFile file(dir.filePath(serial + ".json"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(scenario).toJson());
    // The file is flushed and closed when its QFile goes out of scope here, so the path handed
    // back names a complete file that another process can read.
    return file.fileName();
}

// The fixture's versions all those of the example update files: nothing is newer.
void UpToDate(QJsonObject& scenario) {
    // toObject() gives a copy. Changes reach the scenario only because each entry is put back into
    // versions and versions is put back into scenario at the end.
    QJsonObject versions = scenario["versions"].toObject();
    auto set = [&](const char* key, int major, int minor, int build, const char* date,
                   const char* time) {
        // Starts from the entry already there, so that keys other than these five keep their
        // values.
        QJsonObject v = versions[key].toObject();
        v["major"] = major, v["minor"] = minor, v["build"] = build;
        v["date"] = date, v["time"] = time;
        versions[key] = v;
    };
    set("secondaryBootloader", 3, 9, 0, "May 12 2025", "08:30:00");
    set("mainProgram", 1, 75, 0, "Jun 02 2025", "14:05:10");
    set("pwm", 2, 4, 0, "May 20 2025", "11:00:00");
    set("controlPanel", 1, 13, 0, "May 21 2025", "16:20:00");
    scenario["versions"] = versions;
}

// Puts the option before each scenario, since it takes one value at a time: a and b become
// --simulate a --simulate b. The order given is kept.
QStringList Simulate(const QStringList& scenarios) {
    QStringList arguments;
    for (const QString& s : scenarios)
        arguments << "--simulate" << s;
    return arguments;
}

// Two results with the same serial fall onto one key and the later one stays, so callers compare
// the map's size with the number of fixtures to notice a duplicate or a missing result.
std::map<QString, QJsonObject> BySerial(const QJsonArray& results) {
    std::map<QString, QJsonObject> bySerial;
    for (const QJsonValue& value : results)
        bySerial[value.toObject()["serial"].toString()] = value.toObject();
    return bySerial;
}

// Every line of the stream as a JSON object; a line that is none fails the test.
std::vector<QJsonObject> Events(const QString& out) {
    std::vector<QJsonObject> events;
    // Local time with milliseconds and a zone, such as 2025-06-02T14:05:10.123+02:00 or the same
    // ending in Z. The anchors at both ends reject anything before or after it.
    const QRegularExpression iso(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)$)");
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_TRUE(document.isObject()) << line.toStdString();
        const QJsonObject event = document.object();
        EXPECT_FALSE(event["event"].toString().isEmpty()) << line.toStdString();
        EXPECT_TRUE(iso.match(event["time"].toString()).hasMatch()) << line.toStdString();
        // A line that failed its checks is still added, as an empty object, so the positions in
        // the vector match the non-empty lines of the output.
        events.push_back(event);
    }
    return events;
}

// Keeps the order of the stream, which the check of the waves relies on when it compares each
// progress event with the one before.
std::vector<QJsonObject> Named(const std::vector<QJsonObject>& events, const char* name) {
    std::vector<QJsonObject> named;
    for (const QJsonObject& e : events)
        if (e["event"].toString() == name)
            named.push_back(e);
    return named;
}

// A run with standard output and standard error each on a pseudo-terminal of the width given
// (a terminal window with the messages kept apart from the results).
struct STwoTerminalRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

STwoTerminalRun QuantarOnTwoTerminals(const QStringList& arguments, unsigned short columns) {
    // Built before the fork. Other threads may hold the allocator's lock at the moment of forking,
    // so the child should do no more than simple system calls before it becomes the program.
    const CQuantarArgv command(arguments);
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 50;
    int masters[2] = {-1, -1};
    int slaves[2] = {-1, -1};
    STwoTerminalRun run;
    for (int i = 0; i < 2; ++i) {
        // A terminal that cannot be opened gives the run as it was initialised, with exit code -1
        // and no output, which the caller's checks then report.
        if (openpty(&masters[i], &slaves[i], nullptr, nullptr, &size) != 0)
            return run;
        // Runs started at once on other threads must not inherit these terminals, which
        // would keep them open beyond this program's end.
        fcntl(masters[i], F_SETFD, FD_CLOEXEC);
        fcntl(slaves[i], F_SETFD, FD_CLOEXEC);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        // A descriptor made by dup2 does not inherit the close-on-exec flag. The standard streams
        // thus survive execv, while the original slave and master descriptors close by themselves.
        dup2(slaves[0], STDOUT_FILENO);
        dup2(slaves[1], STDERR_FILENO);
        execv(command.Program(), command.Argv());
        // Reached only if execv failed. _exit skips the exit handlers and buffered output copied
        // from the test process, which exit would run or write a second time; 127 is the shell's
        // code for a command not found.
        _exit(127);
    }
    // The parent has to give up its own slave ends. As long as one stays open, the master does not
    // report the end of the program, and the loop below would wait for its timeout.
    close(slaves[0]);
    close(slaves[1]);
    QByteArray* into[2] = {&run.out, &run.err};
    pollfd polled[2] = {{masters[0], POLLIN, 0}, {masters[1], POLLIN, 0}};
    // Both terminals are read in one loop, because a program blocks once a terminal's buffer is
    // full; reading one to its end first could stall it on the other. A descriptor set to -1 is
    // ignored by poll, and the loop ends when both are.
    while (polled[0].fd >= 0 || polled[1].fd >= 0) {
        // The 120 seconds count from the last event, not from the start, so a long run goes on as
        // long as it keeps drawing.
        if (poll(polled, 2, 120000) <= 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, a hang-up as well as data, so output still waiting when
            // the program ends is fetched before the read fails.
            if (polled[i].fd < 0 || polled[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(polled[i].fd, buffer, sizeof buffer);
            if (got <= 0)
                polled[i].fd = -1;  // EIO once the program has ended
            else
                into[i]->append(buffer, got);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(masters[0]);
    close(masters[1]);
    // A program ended by a signal has no exit code and gives -1, which cannot be mistaken for a
    // code of its own.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The pieces of terminal output between carriage returns and line ends, with the cursor
// moves and erases taken out: what stands on one row of the screen at a time.
QStringList Rows(const QByteArray& output) {
    // Decoded in one piece, after all reads are joined, so a multi-byte character split between
    // two reads comes out whole.
    QString text = QString::fromUtf8(output);
    text.remove(QRegularExpression("\033\\[[0-9;]*[A-Za-z]"));
    // A carriage return separates like a line end, so each redraw of a line becomes a row of its
    // own. For example, a first drawing, a return, an erase and a second drawing give two rows,
    // not one of double length.
    return text.split(QRegularExpression("[\r\n]"));
}
}  // namespace

TEST(Fleet, TwoCurrentFixturesAndAnOldOneAsAnEventStream) {
    // The same scenario twice is two fixtures: the second one's serials get a suffix.
    const SRun run = Quantar(Simulate({"current", "current", "old"}) +
                             QStringList{"--events", "--yes", "update", "--all", "--no-log"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<QJsonObject> events = Events(run.out);
    // Has to stop the test here, since front() and back() on an empty vector are undefined.
    ASSERT_GE(events.size(), 2u) << run.out.toStdString();
    EXPECT_EQ(events.front()["event"].toString(), "start");
    EXPECT_EQ(events.front()["schema"].toInt(), 1);
    EXPECT_EQ(events.back()["event"].toString(), "end");
    EXPECT_EQ(events.back()["exitCode"].toInt(), 0);

    // Counts the events of each serial. Looking up a serial that had none creates it with 0, so
    // the checks below fail with a plain message.
    std::map<QString, int> progress;
    for (const QJsonObject& e : Named(events, "progress")) {
        ++progress[e["serial"].toString()];
        EXPECT_GE(e["file"].toInt(), 0);
        EXPECT_LE(e["total"].toInt(), 1000);
    }
    EXPECT_GT(progress["QW25030001"], 0);
    EXPECT_GT(progress["QW25030001-2"], 0);
    EXPECT_GT(progress["QW19110042"], 0) << "its main program";
    EXPECT_EQ(Named(events, "found").size(), 3u);
    EXPECT_EQ(Named(events, "ready").size(), 3u);

    std::map<QString, QJsonObject> results;
    for (const QJsonObject& e : Named(events, "result"))
        results[e["serial"].toString()] = e;
    ASSERT_EQ(results.size(), 3u);
    for (const char* serial : {"QW25030001", "QW25030001-2"}) {
        SCOPED_TRACE(serial);
        const QJsonObject& r = results[serial];
        EXPECT_EQ(r["result"].toInt(), 0);
        EXPECT_EQ(r["text"].toString(), "finished");
        EXPECT_FALSE(r["onlyOptionalFailed"].toBool());
        EXPECT_GT(r["seconds"].toDouble(), 0);
        // The components stand in a fixed order, with the Primary Bootloader at 0 and the main
        // program at 2; the id checked next confirms the place.
        const QJsonObject main = r["components"].toArray()[2].toObject();
        EXPECT_EQ(main["pgmId"].toString(), "0x9083");
        EXPECT_EQ(main["before"].toString(), "1.74.05");
        EXPECT_EQ(main["after"].toString(), "1.75.00");
        EXPECT_EQ(main["result"].toString(), "updated");
    }
    // Components that are left out do not make the update a failure: the result stays 0, and the
    // text names them.
    const QJsonObject old = results["QW19110042"];
    EXPECT_EQ(old["result"].toInt(), 0);
    EXPECT_EQ(old["text"].toString(),
              "finished; left out, not possible with the installed bootloaders: Primary "
              "Bootloader, Secondary Bootloader, PWM processor");
    const QJsonObject oldPrimary = old["components"].toArray()[0].toObject();
    EXPECT_EQ(oldPrimary["result"].toString(), "left out");
    EXPECT_TRUE(oldPrimary["why"].toString().startsWith("The installed Primary Bootloader 1.20"))
        << oldPrimary["why"].toString().toStdString();
    EXPECT_EQ(old["components"].toArray()[2].toObject()["result"].toString(), "updated");

    const auto components = Named(events, "component");
    // Looks for the fixture with the suffix, to show that component events carry the serial made
    // unique and not the one from the scenario. The version 2.04.00 is 2, 4, 0 with minor and
    // build padded to two digits.
    EXPECT_TRUE(std::any_of(components.begin(), components.end(), [](const QJsonObject& c) {
        return c["serial"] == "QW25030001-2" && c["pgmId"] == "0x9090" && c["after"] == "2.04.00";
    }));
    // Human texts stay on standard error.
    EXPECT_TRUE(run.err.contains("Left out of the update of QL-Wash (QLW-191021-0042)"));
}

TEST(Fleet, AFixtureThatCannotBeReadOrCheckedGetsItsEntryAndTheOthersGoOn) {
    QTemporaryDir dir;
    const QString silent = dir.filePath("silent.json");
    QFile file(silent);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"ftdiSerial": "QSILENT1", "ftdiDescription": "Quantar QL-Wash",
                   "faults": {"silent": true}})");
    // Writes the buffered text out now. The variable lives until the end of the test, so without
    // this the program started below could find an empty file.
    file.close();
    // Its version check fails; its init read still passes.
    const QString unchecked = Scenario(dir, "current", "QNOCHECK", [](QJsonObject& s) {
        // Replaces all faults of the scenario with this single one, so the fixture gets through
        // its initialisation and fails later than the silent one.
        s["faults"] = QJsonObject{{"unknownCommands", QJsonArray{"0x85"}}};
    });
    const SRun run =
        Quantar(Simulate({silent, unchecked, Scenario(dir, "current", "QGOOD001")}) +
                QStringList{"--json", "--yes", "update", "--all", "--log-folder", dir.path()});
    // One failed fixture is enough for exit code 1, even though another one was updated.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    std::map<QString, QJsonObject> results =
        BySerial(QJsonDocument::fromJson(run.out.toUtf8()).array());
    ASSERT_EQ(results.size(), 3u) << run.out.toStdString();
    EXPECT_EQ(results["QSILENT1"]["status"].toString(), "failed");
    EXPECT_EQ(results["QSILENT1"]["result"].toInt(), -15);
    EXPECT_TRUE(results["QSILENT1"]["text"].toString().startsWith("init failed! Error -15"));
    EXPECT_EQ(results["QNOCHECK"]["status"].toString(), "failed");
    EXPECT_TRUE(results["QNOCHECK"]["text"].toString().contains(
        "Check installed firmware versions of QL-Wash (QLW-250314-0001) failed!"))
        << results["QNOCHECK"]["text"].toString().toStdString();
    EXPECT_EQ(results["QGOOD001"]["status"].toString(), "updated");
    // The scenario starts with 1.74.05, so this value shows that the fixture's identity was read
    // after the update and not kept from before it.
    EXPECT_EQ(results["QGOOD001"]["mainVersion"].toString(), "1.75.00") << "read again";
    EXPECT_FALSE(run.err.contains("Initializing update process +++\n[QNOCHECK]"));
}

TEST(Fleet, NothingNewerIsNothingToUpdate) {
    QTemporaryDir dir;
    const QString done = Scenario(dir, "current", "QDONE001", UpToDate);
    // Given without --yes, the command must still end with 0, since there is no update to confirm.
    const SRun alone = Quantar({"--simulate", done, "--json", "update", "--no-log"});
    EXPECT_EQ(alone.exitCode, 0) << alone.err.toStdString();
    EXPECT_TRUE(alone.err.contains("Nothing to update for QL-Wash (QLW-250314-0001)"));
    EXPECT_FALSE(alone.err.contains("Please note")) << "no start, no warning";
    const QJsonArray result = QJsonDocument::fromJson(alone.out.toUtf8()).array();
    ASSERT_EQ(result.size(), 1) << alone.out.toStdString();
    EXPECT_EQ(result[0].toObject()["status"].toString(), "up to date");
    EXPECT_EQ(result[0].toObject()["text"].toString(), "nothing to update");

    // With another fixture to update, the batch ends well for both.
    const SRun both = Quantar(Simulate({done, Scenario(dir, "current", "QTODO001")}) +
                              QStringList{"--yes", "update", "--all", "--no-log"});
    EXPECT_EQ(both.exitCode, 0) << both.err.toStdString();
    // The dot does not match a line end, so the serial and the text have to stand on the same line
    // of the table.
    EXPECT_TRUE(both.out.contains(QRegularExpression("QDONE001 .* nothing to update")))
        << both.out.toStdString();
    EXPECT_TRUE(both.out.contains(QRegularExpression("QTODO001 .* finished")));
}

TEST(Fleet, TheSummaryAndTheBatchReportNameEachFixture) {
    QTemporaryDir dir;
    // A model text that a spreadsheet would run as a formula.
    const QString formula = Scenario(dir, "current", "QFORMULA", [](QJsonObject& s) {
        // The quotes in the text matter too: the table shows them as they are, while the CSV
        // report has to double them.
        s["description"] = "=HYPERLINK(\"http://x\") wash";
    });
    // The log folder does not exist yet, so finding the report in it also shows that the run
    // creates it.
    const SRun run =
        Quantar(Simulate({formula, "old"}) +
                QStringList{"--yes", "update", "--all", "--log-folder", dir.filePath("logs")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString out = run.out;
    // The fixture's first component shares the line with its name, serial, seconds and result; the
    // others follow on indented lines. The Primary Bootloader stays at 3.06.02 and so has no
    // "(updated)" behind it.
    EXPECT_TRUE(out.contains(QRegularExpression(
        R"(=HYPERLINK\("http://x"\) \(QLW-250314-0001\) +QFORMULA +Primary Bootloader )"
        R"(3\.06\.02 -> 3\.06\.02 +\d+\.\d s +finished\n +Secondary Bootloader 3\.08\.01 -> )"
        R"(3\.09\.00 \(updated\)\n +Main program 1\.74\.05 -> 1\.75\.00 \(updated\)\n)")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(
        R"(QW19110042 .* finished; left out, not possible with the installed bootloaders: )")))
        << out.toStdString();

    const QStringList reports = QDir(dir.filePath("logs")).entryList({"UpdateBatch_*.csv"});
    ASSERT_EQ(reports.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(
        QRegularExpression(R"(^UpdateBatch_\d{8}_\d{6}\.csv$)").match(reports[0]).hasMatch());
    QFile csv(dir.filePath("logs/" + reports[0]));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The lines must end in CR and LF. With plain line ends the split would give one single piece,
    // and the count of header plus two fixtures below would fail.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(R"x("Fixture","FTDI serial","Status","Result","Error")x"));
    // The apostrophe in front makes a spreadsheet take the cell as text, and each quote inside the
    // cell is doubled. The delimiter x is needed because the text itself contains a bracket
    // followed by a quote, which would end a plain raw string.
    EXPECT_TRUE(lines[1].startsWith(
        R"x("'=HYPERLINK(""http://x"") (QLW-250314-0001)","QFORMULA","updated","finished","0")x"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(R"x("1.74.05 -> 1.75.00 (updated)")x"));
    EXPECT_TRUE(lines[2].contains(
        R"x("QW19110042","updated","finished; left out, not possible with the installed )x"
        R"x(bootloaders: Primary Bootloader, Secondary Bootloader, PWM processor","0")x"))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(R"x("1.20 -> 1.20 (left out)")x")) << lines[2].toStdString();
}

TEST(Fleet, AnUpdateCutOffIsCompleted) {
    QTemporaryDir dir;
    const QString cut = Scenario(dir, "bootloader", "QCUT0001", [](QJsonObject& s) {
        QJsonObject versions = s["versions"].toObject();
        // A null version stands for a program that is not installed. The key stays in the object,
        // and the result below gives the version before as "not installed".
        versions["mainProgram"] = QJsonValue::Null;
        s["versions"] = versions;
    });
    const SRun run = Quantar({"--simulate", cut, "--json", "--yes", "update", "--no-log"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("has no main program: an update was cut off"));
    const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).array()[0].toObject();
    EXPECT_EQ(result["text"].toString(), "completed an interrupted update")
        << run.out.toStdString();
    const QJsonObject main = result["components"].toArray()[2].toObject();
    EXPECT_EQ(main["before"].toString(), "not installed");
    EXPECT_EQ(main["after"].toString(), "1.75.00");
    EXPECT_EQ(result["mainVersion"].toString(), "1.75.00");
}

TEST(Fleet, OnATerminalEachFixtureHasALineRedrawnInPlace) {
    QTemporaryDir dir;
    // A model text that would turn the terminal red.
    const QString red = Scenario(dir, "current", "QRED0001",
                                 [](QJsonObject& s) { s["description"] = "QL\u001b[31mRed wash"; });
    // With 200 columns a fixture's whole line has room, so the patterns below can ask for its full
    // text.
    const STerminalRun run =
        QuantarOnATerminal(Simulate({Scenario(dir, "current", "QLIVE001"), red}) +
                               QStringList{"--yes", "update", "--all", "--no-log"},
                           200);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QString out = QString::fromUtf8(run.output);
    // The sequence moves the cursor up two rows, one for each fixture, before both lines are drawn
    // again.
    EXPECT_TRUE(out.contains("\033[2A")) << "two lines, redrawn";
    // Each redraw returns to the first column and erases the row before it writes, so no rest of a
    // longer text stays behind. The component's name in front of "file" is optional.
    EXPECT_TRUE(out.contains(QRegularExpression(
        R"(\r\033\[KQL-Wash \(QLW-250314-0001\)  ([A-Za-z ]+: )?file +\d+%, total +\d+%)")));
    // The doubled backslash is one in the output: the escape character appears as the four visible
    // characters \x1b, and the rest of the sequence is left as harmless text.
    EXPECT_TRUE(out.contains("QL\\x1b[31mRed (QLW-250314-0001)  done"));
    EXPECT_FALSE(out.contains("\033[31m")) << "no fixture text steers the terminal";
    EXPECT_FALSE(out.contains("[QLIVE001] Erasing Flash")) << "the view, not the log lines";
}

TEST(Fleet, EveryCommandSpeaksTheEventStream) {
    const SRun info = Quantar({"--simulate", "current", "--events", "info"});
    EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
    const std::vector<QJsonObject> events = Events(info.out);
    // Guards the index in the next lines, which needs at least one element.
    ASSERT_FALSE(Named(events, "ready").empty());
    EXPECT_EQ(Named(events, "ready")[0]["identity"].toObject()["firmwareVersion"], "1.74.05");
    EXPECT_EQ(Named(events, "ready")[0]["serial"], "QW25030001");
    ASSERT_EQ(Named(events, "output").size(), 1u);
    EXPECT_EQ(Named(events, "output")[0]["data"].toObject()["ftdiSerial"], "QW25030001");
    ASSERT_EQ(Named(events, "result").size(), 1u);
    EXPECT_EQ(Named(events, "result")[0]["result"].toInt(), 0);

    // Without --yes the question is answered with no, which ends the command with 1. The question
    // is still in the stream, together with the answer it got.
    const SRun refused = Quantar({"--simulate", "current", "--events", "factory-reset"});
    EXPECT_EQ(refused.exitCode, 1);
    const std::vector<QJsonObject> asked = Named(Events(refused.out), "question");
    ASSERT_EQ(asked.size(), 1u) << refused.out.toStdString();
    EXPECT_EQ(asked[0]["answer"].toString(), "no");
    EXPECT_TRUE(asked[0]["text"].toString().startsWith("Do you really want to reset"));
}

TEST(Fleet, MonitorStreamsFixturesUntilCtrlC) {
    QTemporaryDir dir;
    // Pulled out after its first telegrams.
    const QString pulled = Scenario(dir, "current", "QPULLED1", [](QJsonObject& s) {
        s["faults"] = QJsonObject{{"unplugAfterTelegrams", 3}};
    });
    // Driven by hand, because monitor does not end by itself: the test has to read while it runs
    // and then send it a signal.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QUANTAR_CLI,
                  {"--simulate", "current", "--simulate", pulled, "--events", "monitor"});
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // Searches all output so far, not just the newest piece, since an event can arrive split over
    // two reads. The text searched for has no blanks, as in compact JSON. After 60 seconds the
    // loop gives up and the checks below report what is absent.
    while (clock.elapsed() < 60000 && !out.contains("\"event\":\"lost\"")) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    // SIGINT is what Ctrl-C sends. The program is expected to handle it and end with exit code 0,
    // after writing its end event.
    kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(10000));
    // Collects what was written after the last read in the loop, which includes the closing event
    // checked at the end.
    out += process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0);
    const std::vector<QJsonObject> events = Events(QString::fromUtf8(out));
    // Both fixtures are found, but only one gets ready: the other is gone after three telegrams,
    // before its initialisation is complete.
    EXPECT_EQ(Named(events, "found").size(), 2u);
    ASSERT_EQ(Named(events, "ready").size(), 1u) << out.toStdString();
    EXPECT_EQ(Named(events, "ready")[0]["serial"], "QW25030001");
    ASSERT_EQ(Named(events, "lost").size(), 1u);
    EXPECT_EQ(Named(events, "lost")[0]["serial"], "QPULLED1");
    EXPECT_EQ(events.back()["event"].toString(), "end");
}

TEST(Fleet, SixtyFourFixturesAreAllUpdatedByOneCommand) {
    QStringList scenarios;
    for (int i = 0; i < 64; ++i)
        scenarios << "current";
    const SRun run = Quantar(Simulate(scenarios) +
                             QStringList{"--json", "--yes", "update", "--all", "--no-log"});
    // Only the last 2000 characters are shown, as 64 fixtures write a great many messages.
    EXPECT_EQ(run.exitCode, 0) << run.err.right(2000).toStdString();
    const std::map<QString, QJsonObject> results =
        BySerial(QJsonDocument::fromJson(run.out.toUtf8()).array());
    // All 64 come from the same scenario, so 64 different keys also show that each one was given a
    // serial of its own.
    ASSERT_EQ(results.size(), 64u) << run.err.right(2000).toStdString();
    for (const auto& [serial, result] : results)
        EXPECT_EQ(result["status"].toString(), "updated") << serial.toStdString();
}

// The bar of one fixture, the lines of several and the summary table fit the terminal: a row
// that reached its last column would wrap, and a line redrawn in place would leave its broken
// end behind. A table too wide is wrapped at blanks, never inside a word.
TEST(Fleet, TheProgressAndTheSummaryFitTheTerminalsWidth) {
    const struct SCase {
        QStringList arguments;
        const char* live;  // on which stream the progress is
    } runs[] = {
        {{"--simulate", "current", "--yes", "update", "--no-log"}, "err"},
        {{"--simulate", "--yes", "update", "--all", "--no-log"}, "out"},
    };
    // The runs go at once (each mostly waits on its simulated fixtures); checked in order.
    const unsigned short widths[] = {60, 80, 120};
    // Three widths and two commands make six runs. The threads refer to the elements of runs,
    // which is declared earlier and so outlives these futures; the futures wait for their threads
    // when destroyed, even if the test ends early.
    std::vector<std::future<STwoTerminalRun>> started;
    for (const unsigned short columns : widths)
        for (const SCase& c : runs)
            started.push_back(std::async(std::launch::async, [&c, columns] {
                return QuantarOnTwoTerminals(c.arguments, columns);
            }));
    // The results are taken in the order the runs were started, so the two loops below must nest
    // in the same way as those above.
    auto next = started.begin();
    for (const unsigned short columns : widths) {
        for (const SCase& c : runs) {
            SCOPED_TRACE(
                QString("%1 columns: %2").arg(columns).arg(c.arguments.join(' ')).toStdString());
            const STwoTerminalRun run = (next++)->get();
            const QStringList out = Rows(run.out);
            // A single fixture's bar is drawn on standard error, the lines of a whole batch on
            // standard output. The comparison goes through std::string, as comparing the two
            // pointers would not compare the text.
            const QStringList live = c.live == std::string("out") ? out : Rows(run.err);
            // Without this the width check would pass on an empty list, with nothing drawn at all.
            EXPECT_FALSE(live.filter("total").isEmpty()) << "progress was drawn";
            // Strictly less: at 60 columns a row may have 59 characters at most, so that the last
            // column stays free.
            for (const QString& row : live.filter("total"))
                EXPECT_LT(row.size(), columns) << row.toStdString();
            for (const QString& row : out)
                EXPECT_LT(row.size(), columns) << row.toStdString();
            // Each fixture's result, word by word, whatever the width.
            const QStringList words =
                QString::fromUtf8(run.out).split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts);
            // Where the table wraps depends on the width, so single words are looked up and not
            // phrases. A word broken by wrapping would be in two pieces and not be found.
            for (const char* word : {"finished", "(updated)", "QW25030001"})
                EXPECT_TRUE(words.contains(word)) << word << "\n" << run.out.toStdString();
            if (c.live == std::string("out")) {
                for (const char* word : {"left", "out", "bootloaders:", "PWM"})
                    EXPECT_TRUE(words.contains(word)) << word << "\n" << run.out.toStdString();
            }
        }
    }
}

namespace {
// The current fixture whose main program's programming fails.
void MainProgrammingFails(QJsonObject& scenario) {
    // Only the program with the id 0x9083, the main program, reports status 1; no fault is set for
    // the others.
    scenario["faults"] = QJsonObject{{"programmingStatus", QJsonObject{{"0x9083", 1}}}};
}

// The distinct requests of a trace, without their times.
QSet<QString> Requests(const QString& tracePath) {
    QFile trace(tracePath);
    EXPECT_TRUE(trace.open(QIODevice::ReadOnly)) << tracePath.toStdString();
    // A set drops order and repetition, so two traces can be compared by what was sent, however
    // often and whenever it was sent.
    QSet<QString> requests;
    for (const QString& line : QString::fromUtf8(trace.readAll()).split('\n'))
        if (const qsizetype at = line.indexOf("Snd: "); at >= 0)
            requests.insert(line.mid(at).trimmed());
    return requests;
}
}  // namespace

// One fixture a wave, each wave once the one before ended; after two failed updates no wave
// starts, and the fixtures it would have held are listed as not started.
TEST(Fleet, WavesStopStartingOnceTheFailuresAreReached) {
    QTemporaryDir dir;
    // A good fixture stands between the two failing ones, so the limit of 2 is reached only if
    // failures are counted over the whole batch and not in a row.
    const QStringList scenarios{Scenario(dir, "current", "QFAIL001", MainProgrammingFails),
                                Scenario(dir, "current", "QGOOD001"),
                                Scenario(dir, "current", "QFAIL002", MainProgrammingFails),
                                Scenario(dir, "current", "QLATER01")};
    const SRun run = Quantar(Simulate(scenarios) + QStringList{"--events", "--yes", "update",
                                                               "--all", "--wave-size", "1",
                                                               "--max-failures", "2", "--no-log"});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const std::vector<QJsonObject> events = Events(run.out);
    std::map<QString, QJsonObject> results;
    for (const QJsonObject& e : Named(events, "result"))
        results[e["serial"].toString()] = e;
    ASSERT_EQ(results.size(), 4u) << run.out.toStdString();
    const struct {
        const char* serial;
        const char* status;
        int wave;  // 0: none
    } expected[] = {{"QFAIL001", "failed", 1},
                    {"QGOOD001", "updated", 2},
                    {"QFAIL002", "failed", 3},
                    {"QLATER01", "not started", 0}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.serial);
        const QJsonObject& r = results[e.serial];
        EXPECT_EQ(r["status"].toString(), e.status);
        // toInt() gives 0 for a missing key as well, so the fixture that was not started may carry
        // wave 0 or no wave at all.
        EXPECT_EQ(r["wave"].toInt(), e.wave);
    }
    EXPECT_EQ(results["QLATER01"]["text"].toString(),
              "not started: 2 updates failed before (--max-failures 2)");
    EXPECT_TRUE(run.err.contains("1 fixture not started: 2 updates failed before"))
        << run.err.toStdString();

    // Each progress event names its wave, and no wave moves before the one before ended.
    int lastWave = 0;
    for (const QJsonObject& e : Named(events, "progress")) {
        const int wave = e["wave"].toInt();
        // The events are in the order they were written. With one fixture a wave, a number lower
        // than the last one would mean two waves were running at the same time.
        EXPECT_GE(wave, lastWave) << "a wave moved after the next one started";
        lastWave = wave;
        EXPECT_EQ(results[e["serial"].toString()]["wave"].toInt(), wave);
    }
    // The last progress belongs to the wave of the second failure; a 4 here would mean that the
    // fourth fixture had been started after all.
    EXPECT_EQ(lastWave, 3);
}

// A batch report taken again: a fixture it lists as finished, or does not list, is skipped and
// only read; one that failed there is updated.
TEST(Fleet, ARetryOfABatchUpdatesOnlyTheFixturesThatDidNotFinish) {
    QTemporaryDir dir;
    const QString done = Scenario(dir, "current", "QDONE001");
    const SRun first =
        Quantar(Simulate({done, Scenario(dir, "current", "QFAIL001", MainProgrammingFails)}) +
                QStringList{"--yes", "update", "--all", "--log-folder", dir.filePath("logs")});
    // The failure gives exit code 1, but the batch report is written all the same, and the retry
    // depends on it.
    EXPECT_EQ(first.exitCode, 1) << first.err.toStdString();
    const QStringList reports = QDir(dir.filePath("logs")).entryList({"UpdateBatch_*.csv"});
    ASSERT_EQ(reports.size(), 1);
    const QString report = dir.filePath("logs/" + reports[0]);

    // The failed one is sound now: the retry updates it and leaves the other alone.
    QTemporaryDir other;
    // The same serial with a sound scenario, from the second directory. The report knows fixtures
    // by their serial, so QFAIL001 is matched although its file is another one.
    const SRun retry = Quantar(
        Simulate({done, Scenario(other, "current", "QFAIL001"),
                  Scenario(other, "current", "QNEW0001")}) +
        QStringList{"--json", "--yes", "update", "--all", "--retry-failed", report, "--no-log"});
    // Skipped fixtures do not count as failures, so the retry ends with 0 once its single update
    // has worked.
    EXPECT_EQ(retry.exitCode, 0) << retry.err.toStdString();
    const std::map<QString, QJsonObject> results =
        BySerial(QJsonDocument::fromJson(retry.out.toUtf8()).array());
    ASSERT_EQ(results.size(), 3u) << retry.out.toStdString();
    EXPECT_EQ(results.at("QDONE001")["status"].toString(), "skipped");
    EXPECT_EQ(results.at("QDONE001")["text"].toString(), "skipped: finished in the batch report");
    EXPECT_EQ(results.at("QNEW0001")["text"].toString(), "skipped: not in the batch report");
    EXPECT_EQ(results.at("QFAIL001")["status"].toString(), "updated");

    // What a skipped fixture is sent: its read, as for info, and nothing of an update.
    const QString retried = dir.filePath("retry.trc"), read = dir.filePath("info.trc");
    EXPECT_EQ(Quantar({"--simulate", done, "--trace", retried, "--yes", "update", "--all",
                       "--retry-failed", report, "--no-log"})
                  .exitCode,
              0);
    EXPECT_EQ(Quantar({"--simulate", done, "--trace", read, "info"}).exitCode, 0);
    const QSet<QString> requests = Requests(retried);
    // The empty set is contained in every set, so the comparison below would prove nothing if no
    // request had been traced.
    EXPECT_FALSE(requests.isEmpty());
    // True if each request of the skipped fixture also occurs in an info run. On failure the
    // requests that go beyond it are listed.
    EXPECT_TRUE(Requests(read).contains(requests))
        << QStringList((requests - Requests(read)).values()).join('\n').toStdString();

    // A file that is no batch report is said, before anything is updated.
    QFile notAReport(dir.filePath("notes.csv"));
    ASSERT_TRUE(notAReport.open(QIODevice::WriteOnly));
    // Well-formed CSV with the right line ends, so it is the columns and not the format that give
    // the file away.
    notAReport.write("\"Name\",\"Comment\"\r\n\"a\",\"b\"\r\n");
    notAReport.close();
    const SRun refused = Quantar({"--simulate", done, "--yes", "update", "--all", "--retry-failed",
                                  notAReport.fileName(), "--no-log"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("cannot be used: it is no batch report"))
        << refused.err.toStdString();
}
