/*
 * Starts the command line program as a process of its own against simulated fixtures and checks
 * what a user gets back: exit code, standard output and standard error. Arguments go to Quantar,
 * which returns the three in an SRun; JSON answers are then parsed, single objects through Json. A
 * scenario is either a named one, such as current or old, or a JSON file the test writes into a
 * temporary folder. Where it matters which telegrams went out, the run also writes a trace that is
 * searched once the run has ended.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/cli/QuantarProcess.h"

namespace {
// Expects an object at the top level. Text that is no JSON, or an array as list prints, gives an
// empty object, so later lookups yield empty values and their checks fail without a crash.
QJsonObject Json(const SRun& run) {
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}
}  // namespace

TEST(CommandLine, InfoAsJson) {
    const SRun run = Quantar({"--simulate", "current", "info", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject info = Json(run);
    EXPECT_EQ(info["ftdiSerial"].toString(), "QW25030001");
    EXPECT_EQ(info["name"].toString(), "QL-Wash (QLW-250314-0001)");
    EXPECT_EQ(info["type"].toString(), "QL-Wash");
    EXPECT_EQ(info["serials"].toArray().size(), 6);
    // The id is a JSON number here, decimal 36995 for 0x9083, while the check command gives its
    // ids as text such as "0x9081".
    EXPECT_EQ(info["pgmId"].toInt(), 0x9083);
    EXPECT_EQ(info["firmwareVersion"].toString(), "1.74.05");
    EXPECT_TRUE(info["controlPanel"].toBool());
    EXPECT_TRUE(info["capabilities"].toObject()["signalLossModes"].toBool());
}

// Without its main program a fixture tells no identity: info says so and shows the versions
// its bootloader tells, as check does, instead of zeros.
TEST(CommandLine, InfoOnAFixtureInItsBootloaderShowsWhatTheBootloaderTells) {
    // The lines are pieces of a regular expression: literal brackets are escaped and " +" takes up
    // padding of whatever width.
    const struct SCase {
        const char* scenario;
        QStringList lines;  // each on a line of its own, after the caption's padding
    } cases[] = {
        {"bootloader",
         {"Running Program: +0x9081 \\(Primary Bootloader\\): the main program does not run",
          "Primary Bootloader: +3.06.02", "Secondary Bootloader: +3.08.01",
          "Main program: +1.72.00", "PWM processor: +2.01.00", "Control panel: +not installed"}},
        // An update cut off: the main program is gone.
        {"interrupted", {"Main program: +not installed", "Control panel: +1.12.03"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.scenario);
        QTemporaryDir dir;
        const QString trace = dir.filePath("trace.txt");
        const SRun run = Quantar({"--simulate", c.scenario, "--trace", trace, "info"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The pattern is tied to a line start and a line end, so further text behind a version
        // makes the check fail.
        for (const QString& line : c.lines)
            EXPECT_TRUE(run.out.contains(QRegularExpression("(^|\n)" + line + "\n")))
                << line.toStdString() << "\n"
                << run.out.toStdString();
        // The search is case-sensitive: "Control Panel:" must be absent, while "Control panel:"
        // from the bootloader's versions is expected above.
        for (const char* zero : {"Firmware Version:", "Hardware Version:", "Control Panel:"})
            EXPECT_FALSE(run.out.contains(zero)) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("Only the main program tells the type"));
        // Read where it stands: no jump to another program.
        QFile file(trace);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString sent = QString::fromUtf8(file.readAll());
        // The hex text is put in brackets, so that alternatives such as 77|73|74 apply to the
        // first data byte only and not to the whole pattern.
        const auto subCommand = [](const char* hex) {
            return QRegularExpression(
                QString("Snd: # C: C1 L: [0-9A-F]{2} T: [0-9A-F]{2} +D: (%1)").arg(hex));
        };
        EXPECT_TRUE(sent.contains(subCommand("25"))) << "the versions asked";
        EXPECT_FALSE(sent.contains(subCommand("77|73|74"))) << sent.toStdString();
    }
}

TEST(CommandLine, ListShowsEveryBridge) {
    // Without a scenario name --simulate brings a set of three fixtures. The answer is an array,
    // so Json cannot read it.
    const SRun run = Quantar({"--simulate", "--json", "list"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray list = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list[0].toObject()["supported"].toBool());
}

// The same scenario again is another fixture: the first keeps its serials, the next ones end
// in -2, -3.
TEST(CommandLine, ASimulatedScenarioGivenAgainIsAnotherFixture) {
    const SRun list = Quantar({"--simulate", "current", "--simulate", "current", "--simulate",
                               "current", "--simulate", "old", "--json", "list"});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    QStringList serials;
    for (const auto& bridge : QJsonDocument::fromJson(list.out.toUtf8()).array())
        serials << bridge.toObject()["ftdiSerial"].toString();
    // The whole list is compared, so its order counts too. The old fixture is given once and keeps
    // its serial unchanged.
    EXPECT_EQ(serials, QStringList({"QW25030001", "QW25030001-2", "QW25030001-3", "QW19110042"}));

    // The suffix must work as a --device choice and also reach the fixture's own serial and name,
    // or two equal scenarios could not be told apart after the connection.
    const SRun info = Quantar({"--simulate", "current", "--simulate", "current", "--device",
                               "QW25030001-2", "info", "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_EQ(Json(info)["name"].toString(), "QL-Wash (QLW-250314-0001-2)");
    EXPECT_EQ(Json(info)["serials"].toArray()[0].toString(), "QLW-250314-0001-2");
}

TEST(CommandLine, DmxSetThenShow) {
    // One run writes the settings and prints them. The message about the write goes to standard
    // error, which keeps standard output parseable as JSON.
    const SRun run =
        Quantar({"--simulate", "current", "--json", "dmx", "--address", "100", "--mode", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject dmx = Json(run);
    EXPECT_EQ(dmx["address"].toInt(), 100);
    EXPECT_EQ(dmx["mode"].toInt(), 3);
    EXPECT_TRUE(
        run.err.contains("Write DMX settings to QL-Wash (QLW-250314-0001). DMX address: 100, DMX "
                         "mode:  3 - Basic."));
}

TEST(CommandLine, BadInputIsRefusedWithAReason) {
    // The cases fail at different stages: choosing the fixture, checking a value, asking for a
    // command the fixture lacks, and missing consent. The limit 497 belongs to the DMX mode the
    // current scenario is set to, so another mode there changes that text.
    struct Case {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"--simulate", "--device", "NOPE", "info"}, "No fixture with FTDI serial 'NOPE' found."},
        {{"--simulate", "info"}, "Several fixtures found"},
        {{"--simulate", "current", "dmx", "--address", "600"},
         "DMX address 600 is not possible with this DMX mode; choose 1 to 497."},
        {{"--simulate", "current", "dmx", "--mode", "9"}, "DMX mode 9 does not exist"},
        {{"--simulate", "old", "fan"}, "provides no FAN Mode commands!"},
        {{"--simulate", "current", "factory-reset"}, "give --yes to answer Yes"},
    };
    for (const auto& c : cases) {
        const SRun run = Quantar(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message))
            << c.arguments.join(' ').toStdString() << ": " << run.err.toStdString();
    }
}

TEST(CommandLine, FixtureThatDoesNotAnswer) {
    QTemporaryDir dir;
    const QString scenario = dir.filePath("silent.json");
    QFile file(scenario);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The FTDI fields are enough for the fixture to be found. The silent fault then leaves it
    // without an answer, so the run gets as far as the init and fails there with -15.
    file.write(R"({"ftdiSerial": "QSILENT1", "ftdiDescription": "Quantar QL-Wash",
                   "faults": {"silent": true}})");
    // QFile buffers what is written, so the file must be closed before the program reads it.
    file.close();
    const SRun run = Quantar({"--simulate", scenario, "info"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.contains("Init of Quantar (QSILENT1) failed! Error -15: Timeout while "
                         "read/write to interface port."))
        << run.err.toStdString();
}

TEST(CommandLine, ActionsOnTheShippedFixture) {
    for (const QStringList& command :
         {QStringList{"factory-reset", "--yes"}, QStringList{"identify"}, QStringList{"restart"},
          QStringList{"log", "service"}}) {
        const SRun run = Quantar(QStringList{"--simulate", "current"} + command);
        EXPECT_EQ(run.exitCode, 0) << command.join(' ').toStdString() << run.err.toStdString();
    }
    // Looking at the very start shows that nothing is printed ahead of the log and that its CR LF
    // line ends are kept.
    const SRun log = Quantar({"--simulate", "current", "log", "service"});
    EXPECT_TRUE(log.out.startsWith("Operating hours: 1234\r\n")) << log.out.toStdString();
}

TEST(CommandLine, FactoryResetRefusedForOtherGuardWords) {
    QTemporaryDir dir;
    const QString scenario = dir.filePath("guarded.json");
    QFile file(scenario);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Start program, versions and serial let the fixture identify itself as QL-Wash (QLW-1), so
    // the run gets past the connection. The guard words differ from those the program sends, which
    // is what the fixture refuses.
    file.write(R"({"ftdiSerial": "QGUARD01", "ftdiDescription": "Quantar QL-Wash",
                   "startProgram": "$9083",
                   "versions": {"mainProgram": {"major": 1, "minor": 74, "build": 5}},
                   "serials": {"fixture": "QLW-1"},
                   "factoryResetGuardWords": ["$1111", "$2222"]})");
    file.close();
    // With --yes the question is already answered, so exit code 1 comes from the fixture's refusal
    // and not from missing consent.
    const SRun run = Quantar({"--simulate", scenario, "--yes", "factory-reset"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        "Reset factory settings of QL-Wash (QLW-1) refused by the fixture (error -56: Invalid "
        "password (magic id)). Check the factory reset guard words (Factory_Reset_Guard_Word_1 "
        "and Factory_Reset_Guard_Word_2) in the program settings file ZORuviziv.ini;"))
        << run.err.toStdString();
}

int main(int argc, char** argv) {
    // A main of our own, in place of the one gtest offers, keeps a QCoreApplication alive while
    // the tests run, as Qt's process handling expects.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
