/*
 * Runs the command line tool, the simulator and the window as child processes on hostile, wrong or
 * damaged input, and judges them by exit code and printed text. Fixtures are written as JSON into
 * a temporary folder, or a pseudo-terminal takes the place of a serial port, and the path goes to
 * the child as an argument. Several tests are tables whose rows run in a loop. Exit code 2 is
 * expected for wrong usage, 1 for a run that failed and 0 for success. Folders and terminals must
 * outlive the child, which reaches them by path.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/cli/QuantarProcess.h"

namespace {
// Reads the scenario afresh on each call, so a test can change its copy freely. The check is an
// EXPECT because ASSERT needs a function returning void; after a failed open the result is an
// empty object and the test goes on.
QJsonObject CurrentScenario() {
    QFile file(QUANTAR_SCENARIOS "/current.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Returns the full path, ready to be an argument. The file is closed, and so flushed, when the
// local QFile goes out of scope, so a child started afterwards reads the whole content.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return file.fileName();
}

// A fixture whose texts would retitle the terminal (ESC ] ... BEL), colour it and clear it.
QString HostileScenario(const QTemporaryDir& dir) {
    QJsonObject scenario = CurrentScenario();
    scenario["ftdiSerial"] = "QW\x1b[1m0001";
    // toObject() returns a copy, so the changed object has to be stored back into the scenario;
    // without that the fixture would keep its harmless texts. The same holds for dmx and logs
    // below.
    QJsonObject serials = scenario["serials"].toObject();
    serials["fixture"] = "QLW\x1b]0;pwned\x07-0001";
    scenario["serials"] = serials;
    // The bytes C2 9B are UTF-8 for U+009B, the one-character form of ESC [, so together with 2J
    // they clear the screen without any ESC. The literal is split there because a hex escape takes
    // in the hex digits that follow it: the 2 would become part of \x9b.
    scenario["description"] = QString::fromUtf8(
        "QL\x1b[31mWash\xc2\x9b"
        "2J light");
    QJsonObject dmx = scenario["dmx"].toObject();
    dmx["modes"] = QJsonArray{QJsonObject{{"name", "Std\x1b[2J"}, {"footprint", 16}}};
    dmx["mode"] = 1;
    scenario["dmx"] = dmx;
    QJsonObject logs = scenario["logs"].toObject();
    logs["service"] = QJsonArray{"Operating hours: 1234\x1b[8m"};
    scenario["logs"] = logs;
    return Write(dir, "hostile.json", QJsonDocument(scenario).toJson());
}

// Lets a test demand an exact number of occurrences, where contains() would also accept a line
// printed twice. The cast gives an int to compare with plain literals.
int Count(const QString& text, const QString& part) {
    return static_cast<int>(text.count(part));
}

// Runs any of the programs with Qt's offscreen platform, so that the window needs no display. The
// rest of the environment is inherited from the test.
SRun Program(const char* program, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return RunProgram(program, arguments, environment);
}
}  // namespace

TEST(CommandLineOutsideInput, FixtureTextsReachTheTerminalAsVisibleEscapes) {
    QTemporaryDir dir;
    const QString scenario = HostileScenario(dir);
    // The commands print different parts of the fixture: its names, the DMX modes and the service
    // log each carry a control sequence of their own.
    const QStringList commands[] = {
        {"--messages", "info"}, {"dmx"}, {"log", "service"}, {"list"}, {"check"}};
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const SRun run = Quantar(QStringList{"--simulate", scenario} + command);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Both streams can end up on the terminal, so neither may hold a raw control character.
        // U+009B needs its own check, as a search for ESC does not find it.
        for (const QString& stream : {run.out, run.err}) {
            EXPECT_FALSE(stream.contains('\x1b')) << stream.toStdString();
            EXPECT_FALSE(stream.contains('\x07')) << stream.toStdString();
            EXPECT_FALSE(stream.contains(QChar(0x9b))) << stream.toStdString();
        }
    }
    const SRun info = Quantar({"--simulate", scenario, "--messages", "info"});
    EXPECT_TRUE(info.out.contains("QLW\\x1b]0;pwned\\x07-0001")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("QL\\x1b[31mWash\\u009b2J")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("QW\\x1b[1m0001")) << info.out.toStdString();
    EXPECT_TRUE(
        info.err.contains("Connected: QL\\x1b[31mWash\\u009b2J (QLW\\x1b]0;pwned\\x07-0001)."))
        << info.err.toStdString();
    EXPECT_TRUE(info.err.contains("FTDI serial 'QW\\x1b[1m0001'")) << info.err.toStdString();

    // JSON escapes by itself and keeps the texts as the fixture sent them.
    const SRun json = Quantar({"--simulate", scenario, "info", "--json"});
    EXPECT_FALSE(json.out.contains('\x1b') || json.out.contains(QChar(0x9b)))
        << json.out.toStdString();
    // Parsing the output undoes the JSON escapes, so the comparison is with the raw characters
    // again. The expected type ends at 2J, although the fixture's description goes on with "
    // light".
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(object["serials"].toArray()[0].toString(), "QLW\x1b]0;pwned\x07-0001");
    EXPECT_EQ(object["type"].toString(), QString::fromUtf8("QL\x1b[31mWash\xc2\x9b"
                                                           "2J"));
}

// Pins down where wrong usage ends and failure begins. An unknown scenario name such as nosuch is
// wrong usage and exits 2, while a path to a missing scenario file exits 1 with the system's
// reason.
TEST(CommandLineOutsideInput, UsageErrorsExitTwoAndFailuresOne) {
    QTemporaryDir dir;
    // An ordinary file that exists and can be opened, so the run gets past "No such file" and has
    // to find out that it is no serial port.
    const QString plainFile = Write(dir, "not-a-port", "x");
    // The length rows sit right at the limits: QW25030001ABCDEF has 16 characters and is refused
    // with 2, while QW25030001ABCDE has 15 and, with a description of 63, gets as far as the
    // missing port and exits 1. A description of 64 is refused again.
    struct SCase {
        QStringList arguments;
        int exitCode;
        QString said;  // on stderr
    } cases[] = {
        {{"--bogus"}, 2, "The following argument was not expected: --bogus"},
        {{}, 2, "A command is required"},
        {{"--simulate", "current", "info", "--bogus"}, 2, "not expected: --bogus"},
        {{"--simulate", "current", "dmx", "--address", "x"}, 2, "Could not convert"},
        {{"--driver", "usb", "list"}, 2, "--driver"},
        {{"--simulate", "--driver", "tty", "list"}, 2, "--simulate works only with the sim driver"},
        {{"--simulate", "nosuch", "info"}, 2, "Scenario 'nosuch': no such file, and no built-in"},
        {{"--tty", ",SER1", "info"}, 2, "expected PATH[,SERIAL[,DESCRIPTION]]"},
        // A bridge holds 15 characters of serial and 63 of description: longer is no value,
        // refused before any port is opened; the longest that fits goes on to the port.
        {{"--tty", "/dev/null,QW25030001ABCDEF", "info"},
         2,
         "a serial of at most 15 and a description of at most 63 characters"},
        {{"--tty", "/dev/null,QW1," + QString(64, 'D'), "info"}, 2, "a description of at most 63"},
        {{"--tty", "/dev/nonexistent,QW25030001ABCDE," + QString(63, 'D'), "info"},
         1,
         "Cannot use the --tty port /dev/nonexistent"},
        {{"--simulate", "current", "update", "--select", "9083x"},
         2,
         "--select: takes \"newer\" or PgmIds such as 9083,9090, not '9083x'"},
        {{"--simulate", "current", "update", "--select", ""}, 2, "--select: takes \"newer\""},
        {{"--simulate", "current", "update", "--select", "10000"}, 2, "--select: takes"},
        {{"--simulate", "/nonexistent.json", "info"},
         1,
         "Scenario '/nonexistent.json': cannot open /nonexistent.json: No such file or directory"},
        {{"--tty", "/dev/nonexistent,SER1,Quantar QL-Wash", "info"},
         1,
         "Cannot use the --tty port /dev/nonexistent: No such file or directory."},
        {{"--tty", plainFile + ",SER1,Quantar QL-Wash", "info"},
         1,
         "port " + plainFile + ": not a serial port."},
        {{"--simulate", "current", "check", "--folder", "/nonexistent/dir"},
         1,
         "Cannot read the update folder /nonexistent/dir/: No such file or directory."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const SRun run = Quantar(c.arguments);
        // EXPECT rather than ASSERT, so that one failing row does not keep the later ones from
        // running.
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
    }
    // Help that was asked for is a success, even with no command given; the bare call in the
    // table, which lacks a command too, exits 2.
    EXPECT_EQ(Quantar({"--help"}).exitCode, 0);
    EXPECT_EQ(Quantar({"update", "--help"}).exitCode, 0);
}

// The other two programs must draw the same line as the command line tool: an unknown scenario
// name or option exits 2, a scenario file that cannot be opened exits 1.
TEST(CommandLineOutsideInput, TheSimulatorAndTheWindowExitAlike) {
    struct SCase {
        const char* program;
        QStringList arguments;
        int exitCode;
        const char* said;
    } cases[] = {
        {QUANTAR_SIM, {"--bogus"}, 2, ""},
        {QUANTAR_SIM, {"--pty", "--scenario", "nosuch"}, 2, "no built-in scenario"},
        {QUANTAR_SIM,
         {"--pty", "--scenario", "/nonexistent.json"},
         1,
         "cannot open /nonexistent.json: No such file or directory"},
        {QUANTAR_MANAGER, {"--bogus"}, 2, "--bogus"},
        {QUANTAR_MANAGER, {"--simulate", "nosuch"}, 2, "no built-in scenario"},
        {QUANTAR_MANAGER, {"--simulate", "/nonexistent.json"}, 1, "cannot open /nonexistent.json"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE((QString(c.program) + " " + c.arguments.join(' ')).toStdString());
        const SRun run = Program(c.program, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
    }
}

// A garbage description file beside the example updates: the list would come out empty.
TEST(CommandLineOutsideInput, ADamagedDescriptionFileIsNamed) {
    QTemporaryDir dir;
    for (const QString& name : QDir(QUANTAR_EXAMPLES).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(QUANTAR_EXAMPLES "/" + name, dir.filePath(name)));
    const QString description = dir.filePath("Update_Quantar QL.ini");
    // QFile::copy carries over the permissions of the source, so the copy of a read-only example
    // could not be opened for writing. Removing it first lets Write create a new file.
    QFile::remove(description);
    // The length is given because the data holds a NUL byte: without it QByteArray would stop
    // after 7 of the 17 bytes. The literal is split after \x7f because the E of ELF is a hex digit
    // and would join the escape.
    Write(dir, "Update_Quantar QL.ini",
          QByteArray("\x7f"
                     "ELF\x02\x01\x01\0garbage\n[",
                     17));
    // Both commands read the folder, and both must fail with the file's name instead of reporting
    // that there is nothing to update.
    for (const char* command : {"check", "update"}) {
        SCOPED_TRACE(command);
        const SRun run =
            Quantar({"--simulate", "current", "--yes", command, "--folder", dir.path()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("The update description file " + description +
                                     " names no component in [Update_Quantar QL]"))
            << run.err.toStdString();
    }
}

// The port is there but held by another program: the init gives up after its attempts, says
// why once, and names the fixture by the bridge it was given.
TEST(CommandLineOutsideInput, APortThatCannotBeOpenedIsNamedWithTheReason) {
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test. The other end can
    // be opened only after grantpt and unlockpt, hence the order.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // ptsname returns a static buffer that a later call may overwrite, so the path is copied at
    // once.
    const std::string path = ptsname(master);
    const int held = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    // An flock lock belongs to the open file description, so it conflicts with a lock attempted
    // through any separate open of the path. LOCK_NB makes the test fail at once, rather than
    // wait, if the lock is taken.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    const QString port = QString::fromStdString(path);
    const SRun run = Quantar({"--tty", port + ",SER1,Quantar QL-Wash", "info"});
    // The lock has to last for the whole run; it goes with this descriptor, which is therefore
    // closed only now.
    close(held);
    close(master);
    EXPECT_EQ(run.exitCode, 1);
    const std::string err = run.err.toStdString();
    EXPECT_EQ(Count(run.err, "tty driver: cannot open " + port + ": in use by another program"), 1)
        << err;
    EXPECT_EQ(Count(run.err, "Init of Quantar (SER1) failed! Error -10: "), 1) << err;
    EXPECT_FALSE(run.err.contains("is not running")) << "the fixture was never read: " << err;
}

// One event, one line: the box of a failed init repeats its log line, and the fixture found
// again after a reconnect is a system message already.
TEST(CommandLineOutsideInput, EveryLineIsPrintedOnce) {
    QTemporaryDir dir;
    // This fixture answers nothing, so its own serial number stays unknown and the message can
    // name it only by the ftdiSerial, QSILENT1.
    const QString silent = Write(dir, "silent.json",
                                 R"({"ftdiSerial": "QSILENT1", "ftdiDescription": "Quantar QL-Wash",
                                     "faults": {"silent": true}})");
    const SRun failed = Quantar({"--simulate", silent, "info"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(Count(failed.err, "Init of Quantar (QSILENT1) failed!"), 1)
        << failed.err.toStdString();

    const QString connected = "Connected: QL-Wash (QLW-250314-0001).";
    const SRun messages = Quantar({"--simulate", "current", "--messages", "reconnect"});
    ASSERT_EQ(messages.exitCode, 0) << messages.err.toStdString();
    // With --messages the reconnect gives the line twice, for the first find and for the second.
    // Without the option, as in the next run, a single one remains.
    EXPECT_EQ(Count(messages.err, connected), 2)
        << "found, and found again: " << messages.err.toStdString();
    const SRun quiet = Quantar({"--simulate", "current", "reconnect"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_EQ(Count(quiet.err, connected), 1) << quiet.err.toStdString();
}

TEST(CommandLineOutsideInput, UpdateHelpNamesTheRealLogFolder) {
    const SRun help = Quantar({"update", "--help"});
    // Its own options; the global ones below them name the history's data folder.
    const QString own = help.out.left(help.out.indexOf("Global options:"));
    // Were the heading "Global options:" missing, indexOf would give -1 and left(-1) the whole
    // text, so the checks would then cover the global options as well.
    EXPECT_TRUE(own.contains("UpdateLogPath")) << help.out.toStdString();
    EXPECT_FALSE(own.contains(".local/share")) << help.out.toStdString();
}

// A --tty port names no model unless its value does: the tool says why it takes no fixture
// there and how to name one, instead of a bare "No fixture found.".
TEST(CommandLineOutsideInput, ATtyPortOfNoSupportedModelIsToldWithTheReason) {
    // Unlike the held port above, this one is not locked, so the run can go on to judge the model.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString port = QString::fromStdString(ptsname(master));
    const QString hint =
        "a --tty port without a description is \"Serial port\"; name the model, "
        "e.g. --tty PATH,SERIAL,\"Quantar QL-Wash\"";
    struct SCase {
        QString value;
        QStringList command;
        QString out;  // in standard output
        QString err;  // in standard error
        bool hinted;
    };
    // Without a serial in the value the bridge goes by the last part of its path: for /dev/pts/5
    // the output is expected to say "5". With ",SER1,Other Lamp" it goes by SER1.
    const QString base = QFileInfo(port).fileName();
    const QString noFixture = "No fixture found.\nThe bridge " + base +
                              " (Serial port) is not a supported model: " + hint + ".";
    const QString other = port + ",SER1,Other Lamp";
    QTemporaryDir updates;
    const std::vector<SCase> cases = {
        {port, {"list"}, base + "  Serial port  (not a supported model: " + hint + ")", "", true},
        {port, {"info"}, "", noFixture, true},
        {port, {"--yes", "update", "--all", "--folder", updates.path()}, "", noFixture, true},
        {other, {"list"}, "SER1  Other Lamp  (not a supported model)", "", false},
        {other,
         {"info"},
         "",
         "No fixture found.\nThe bridge SER1 (Other Lamp) is not a supported model.",
         false},
    };
    for (const SCase& c : cases) {
        const SRun run = Quantar(QStringList{"--tty", c.value} + c.command);
        // Listing an unsupported bridge is still a successful list and exits 0; the commands that
        // need a fixture exit 1.
        EXPECT_EQ(run.exitCode, c.command.front() == "list" ? 0 : 1) << c.value.toStdString();
        EXPECT_TRUE(run.out.contains(c.out)) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
        // The streams are joined so that the hint is caught in either one. It must be absent for
        // "Other Lamp", where the value already names a model.
        EXPECT_EQ((run.out + run.err).contains("--tty PATH,SERIAL"), c.hinted)
            << c.value.toStdString();
    }
    // The path of the terminal exists only while the master is open, so it is closed after the
    // last run.
    close(master);
}
