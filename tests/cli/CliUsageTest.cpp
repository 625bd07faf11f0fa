/*
 * Checks how the command line talks to its user: wording and exit codes of errors, layout of help,
 * and which stream each kind of text goes to. Most tests start the built program through Quantar
 * and compare its exit code, standard output and standard error; NearestName and NoBridgeText are
 * also called directly with tables of cases. Events turns the JSON lines of --events into objects,
 * while QuantarOnTerminal and WidestLine measure help text as a terminal of a given width receives
 * it. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "cli/CliDoctor.h"
#include "options/UsageError.h"
#include "tests/cli/QuantarProcess.h"
#include "tests/cli/QuantarTerminal.h"

namespace {
// One object for each line that isn't empty. Skipping empty parts matters because the newline
// after the last event would otherwise count as a fourth one. A line that isn't a JSON object
// still adds an empty object, so stray text shows up in the size of the result.
std::vector<QJsonObject> Events(const QString& out) {
    std::vector<QJsonObject> events;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
        events.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
    return events;
}

// quantar's output on a pseudo-terminal of the width given, without carriage returns.
QString QuantarOnTerminal(const QStringList& arguments, unsigned short columns) {
    // A terminal turns each newline into a carriage return and a newline; left in, the carriage
    // return would make WidestLine count one column too many.
    return QString::fromUtf8(QuantarOnATerminal(arguments, columns).output).remove('\r');
}

// Length is counted in QString's UTF-16 units, which equals columns for plain ASCII text. Empty
// text gives 0.
int WidestLine(const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, static_cast<int>(line.size()));
    return widest;
}
}  // namespace

// An empty result means that no name is suggested. The two ways to match are separate: "upd" is
// three letters short of "update" but begins no other name, while "re" begins both "restart" and
// "reconnect" and so decides nothing. The empty word begins every name and gets no suggestion
// either.
TEST(CommandLineUsage, NearestNameTakesASlipOrAnUnambiguousBeginning) {
    const std::vector<std::string> names{"list",   "info",   "restart", "reconnect",
                                         "update", "doctor", "fleet"};
    const struct {
        const char* word;
        const char* nearest;
    } cases[] = {
        {"lst", "list"},       // a letter missing
        {"updat", "update"},   // at the end
        {"dcotor", "doctor"},  // two swapped
        {"fleat", "fleet"},    // one wrong
        {"upd", "update"},     // the beginning of one command only
        {"re", ""},            // of two
        {"xyz", ""},           // near none
        {"lisst", "list"},     // one extra
        {"dctr", ""},          // two edits in a short word are too many
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearestName(c.word, names), c.nearest) << c.word;
}

// A usage error says "quantar: what" on standard error and exits 2; with --events standard
// output holds start, the error as a log line and end, as for an error found later.
TEST(CommandLineUsage, UsageErrorsNameTheProgramAndAreEventsToo) {
    const struct {
        QStringList arguments;
        QString said;  // the first line on standard error
        QString command;
    } cases[] = {
        {{"lst"}, "quantar: unknown command 'lst'; did you mean 'list'?", ""},
        {{"--simulate", "current", "updte"},
         "quantar: unknown command 'updte'; did you mean 'update'?",
         ""},
        {{"xyz"}, "quantar: unknown command 'xyz'", ""},
        {{"--bogus"}, "quantar: The following argument was not expected: --bogus", ""},
        {{"dmx", "--address", "x"}, "quantar: Could not convert: --address = x", "dmx"},
        {{}, "quantar: A command is required; run 'quantar --help' for the commands.", ""},
        {{"--simulate", "nosuch", "info"}, "quantar: Scenario 'nosuch': no such file", "info"},
    };
    // Each case runs twice, without and with --events, so that the two forms of the same error can
    // be compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const SRun plain = Quantar(c.arguments);
        EXPECT_EQ(plain.exitCode, 2);
        EXPECT_TRUE(plain.out.isEmpty()) << plain.out.toStdString();
        // Only the beginning is compared, so the program may add to the line after the words in
        // the table.
        EXPECT_TRUE(plain.err.section('\n', 0, 0).startsWith(c.said)) << plain.err.toStdString();

        const SRun events = Quantar(QStringList{"--events"} + c.arguments);
        EXPECT_EQ(events.exitCode, 2);
        // The events come in addition to the message: standard error must be the same with and
        // without them.
        EXPECT_EQ(events.err, plain.err);
        const std::vector<QJsonObject> stream = Events(events.out);
        // An assertion, since the lines below index the three events.
        ASSERT_EQ(stream.size(), 3u) << events.out.toStdString();
        EXPECT_EQ(stream[0]["event"].toString(), "start");
        // The command is empty when the error came before a command was recognised, as for
        // 'updte'; with "dmx --address x" the command was already known and is named.
        EXPECT_EQ(stream[0]["command"].toString(), c.command);
        EXPECT_EQ(stream[1]["event"].toString(), "log");
        // The log text has no "quantar: " before it, so that is added for the comparison. Twenty
        // characters are enough to tell the message: for "lst" they are "unknown command 'lst".
        EXPECT_TRUE(c.said.startsWith("quantar: " + stream[1]["text"].toString().left(20)))
            << stream[1]["text"].toString().toStdString();
        EXPECT_EQ(stream[2]["event"].toString(), "end");
        EXPECT_EQ(stream[2]["exitCode"].toInt(), 2);
    }
}

// The help fits the terminal (80 columns when it goes elsewhere), shows the command as
// required, names values by what they are, and a command's help shows the global options.
TEST(CommandLineUsage, HelpFitsItsWidthAndNamesItsValues) {
    const SRun help = Quantar({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    EXPECT_LE(WidestLine(help.out), 80) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(" [OPTIONS] COMMAND [COMMAND OPTIONS]\n"))
        << help.out.toStdString();
    const QString narrow = QuantarOnTerminal({"--help"}, 60);
    EXPECT_LE(WidestLine(narrow), 60) << narrow.toStdString();
    EXPECT_GT(narrow.count('\n'), help.out.count('\n'));  // wrapped, not cut

    const SRun helpAll = Quantar({"--help-all"});
    for (const char* value : {"--device SERIAL", "--trace FILE", "--folder DIR", "--output FILE",
                              "--wave-size N", "--address N", "--tty PATH[,SERIAL[,DESCRIPTION]]"})
        EXPECT_TRUE(helpAll.out.contains(value)) << value;
    // The space before TEXT limits the check to a value name standing on its own.
    EXPECT_FALSE(helpAll.out.contains(" TEXT")) << helpAll.out.toStdString();

    const SRun dmx = Quantar({"dmx", "--help"});
    ASSERT_EQ(dmx.exitCode, 0);
    // The newline in front makes the heading start a line. If it is missing, indexOf gives -1,
    // which is greater than no position, so the assertion below stops the test before mid(global)
    // is used.
    const qsizetype global = dmx.out.indexOf("\nGlobal options:\n");
    ASSERT_GT(global, dmx.out.indexOf("--address N")) << dmx.out.toStdString();
    for (const char* option : {"--simulate", "--device SERIAL", "--json", "--events"})
        EXPECT_TRUE(dmx.out.mid(global).contains(option)) << option;
    EXPECT_FALSE(dmx.out.mid(global).contains("--help")) << dmx.out.toStdString();
}

TEST(CommandLineUsage, NoBridgeIsToldWithWhatTheDoctorWouldFind) {
    // The detail and fix are fillers; the expected texts contain neither, only names of checks.
    const auto check = [](const char* name, EDoctorStatus status) {
        return SDoctorCheck{.name = name, .status = status, .detail = "d", .fix = "f"};
    };
    const std::string none = "No USB bridge found.";
    // The doctor is mentioned only when a check gives a reason to. Warnings from "bridges" and
    // "udev-rule" add nothing, nor does an access check that is ok; a failed access check or a
    // warning from "modemmanager" or "brltty" is named, in the order of the checks.
    const struct {
        std::vector<SDoctorCheck> checks;
        std::string said;
    } cases[] = {
        {{check("bridges", EDoctorStatus::kWarning), check("udev-rule", EDoctorStatus::kWarning)},
         none},
        {{check("access:1-4", EDoctorStatus::kOk)}, none},
        {{check("access:1-4", EDoctorStatus::kFailure),
          check("modemmanager", EDoctorStatus::kWarning)},
         none + " 'quantar doctor' finds what may keep them away (access:1-4, modemmanager) and "
                "how to mend it."},
        {{check("brltty", EDoctorStatus::kWarning)},
         none + " 'quantar doctor' finds what may keep them away (brltty) and how to mend it."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoBridgeText(c.checks), c.said);

    // The kernel's ports on this machine: most have no FTDI bridge, and none is no failure.
    const SRun list = Quantar({"--driver", "tty", "list"});
    // A listed bridge makes the rest meaningless here, so it is skipped. The table above has
    // already been checked by then and its failures still count.
    if (!list.out.isEmpty())
        GTEST_SKIP() << "this machine has a bridge: " << list.out.toStdString();
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_TRUE(list.err.contains("No USB bridge found.")) << list.err.toStdString();
}

// The monitor's lines are its result: on standard output, so a pipe into grep sees them.
TEST(CommandLineUsage, MonitorPrintsOnStandardOutput) {
    // Started by hand because Quantar waits for the program to end, and the monitor runs until it
    // is interrupted.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QUANTAR_CLI, {"--simulate", "current", "--no-history", "monitor"});
    const QString found = "found. FTDI serial 'QW25030001'";
    QString out;
    QElapsedTimer clock;
    clock.start();
    // Output is gathered piece by piece, since each read empties the buffer and the awaited words
    // may arrive in parts. The time limit keeps a monitor that never connects from hanging the
    // test.
    while (clock.elapsed() < 60000 && !out.contains("Connected: QL-Wash")) {
        process.waitForReadyRead(100);
        out += QString::fromUtf8(process.readAllStandardOutput());
    }
    // The same signal as Ctrl+C, which must count as a normal end with exit code 0.
    kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(10000));
    // Picks up what was written after the last read in the loop, such as the "Stopped." line that
    // follows the signal.
    out += QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(out.contains(found)) << out.toStdString();
    EXPECT_TRUE(out.contains("DeviceMonitor: Stopped.")) << out.toStdString();
    EXPECT_FALSE(QString::fromUtf8(process.readAllStandardError()).contains(found));
}

// --select takes a component by its name as well as by its PgmId, as completion offers both.
TEST(CommandLineUsage, SelectTakesComponentsByName) {
    // One component is given by name and one by PgmId without the 0x, so 9090 has to be read as
    // hexadecimal to match 0x9090 below.
    const SRun run = Quantar({"--simulate", "current", "--no-history", "--json", "--yes", "update",
                              "--no-log", "--select", "main-program,9090"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList updated;
    for (const QJsonValue& component : QJsonDocument::fromJson(run.out.toUtf8())
                                           .array()
                                           .first()
                                           .toObject()["components"]
                                           .toArray())
        if (component.toObject()["result"].toString() == "updated")
            updated << component.toObject()["pgmId"].toString();
    // The whole list is compared, so a component updated without being selected fails too. Output
    // that can't be parsed leaves the list empty and also fails.
    EXPECT_EQ(updated, QStringList({"0x9083", "0x9090"})) << run.out.toStdString();

    // A near miss is refused as a usage error that lists the names, and isn't taken as
    // main-program.
    const SRun wrong = Quantar({"--simulate", "current", "update", "--select", "main-programme"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.startsWith("quantar: --select: takes \"newer\" or PgmIds"));
    EXPECT_TRUE(wrong.err.contains("main-program, pwm-processor, control-panel"));
}
