/*
 * Runs the command-line tool with --json for the commands in its table and checks that each prints
 * a single JSON value. The test holds a list of cases with arguments, an exit code and a check on
 * the parsed value, and first compares this list with CliCommands, so that a command cannot be
 * left out. QuantarAll then starts all the lines together and returns the results in the order
 * given, which is how the test matches a result to its case. Commands without JSON output are run
 * in the same batch and must refuse the option.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <set>

#include "cli/CliCommandTable.h"
#include "tests/cli/QuantarProcess.h"

namespace {
// Runs each line at once, as the runs wait mostly on their simulated fixtures.
std::vector<SRun> QuantarAll(const std::vector<QStringList>& lines) {
    // QProcess cannot be copied or moved, so the vector holds pointers. The first loop starts
    // every process before the second waits for any.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& arguments : lines) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->setStandardInputFile(QProcess::nullDevice());
        processes.back()->start(QUANTAR_CLI, arguments);
    }
    // Sized in advance, so that runs[i] belongs to lines[i] even when a run before it timed out.
    std::vector<SRun> runs(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QProcess& process = *processes[i];
        if (!process.waitForFinished(120000))
            continue;
        // After a crash exitCode() has no meaning, so -1 stands for it and cannot match an
        // expected code.
        runs[i].exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        runs[i].out = QString::fromUtf8(process.readAllStandardOutput());
        runs[i].err = QString::fromUtf8(process.readAllStandardError());
        // A marked line on standard error fails the test even when the exit code and the JSON are
        // as expected. The message names the arguments, since many runs share this loop.
        for (const QString& line : runs[i].err.split('\n'))
            if (line.startsWith(simprotocol::kMarker))
                ADD_FAILURE() << lines[i].join(' ').toStdString() << ": " << line.toStdString();
    }
    return runs;
}

// A missing or empty value gives an invalid date and so returns false.
bool IsoTime(const QJsonValue& value) {
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs).isValid();
}

// A mode's name as the fixture told it, without the number the device keeps before it.
void ExpectModes(const QJsonArray& modes, int first, const QStringList& names) {
    // Stops this helper when the sizes differ, before names[i] could go out of range. The number
    // of a mode is its position plus first: signal loss modes count from 1, fan modes from 0.
    ASSERT_EQ(modes.size(), names.size());
    for (int i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].toObject()["index"].toInt(), first + i);
        EXPECT_EQ(modes[i].toObject()["name"].toString(), names[i]);
    }
}

void ExpectAction(const QJsonValue& value, const char* action) {
    const QJsonObject object = value.toObject();
    EXPECT_EQ(object["action"].toString(), action);
    EXPECT_EQ(object["ftdiSerial"].toString(), "QW25030001");
    EXPECT_EQ(object["name"].toString(), "QL-Wash (QLW-250314-0001)");
    EXPECT_EQ(object["status"].toString(), "done");
    // With -1 as the default, a missing or null error does not pass for 0, which is the value for
    // success.
    EXPECT_EQ(object["error"].toInt(-1), 0);
}
}  // namespace

// Every command that takes --json prints one JSON value on standard output, on simulated
// fixtures; a command that prints none refuses --json as a usage error.
TEST(CommandLineJson, EveryCommandPrintsOneJsonValue) {
    QTemporaryDir dir;
    const QString history = dir.filePath("history.sqlite");
    const QString logFile = dir.filePath("error-log.txt");
    const QString bundle = dir.filePath("bundle.tar.gz");
    // These runs share one history file and go on at the same time, so the order in which their
    // events arrive is open. For that reason the history and fleet cases below check only that an
    // array comes back.
    const QStringList current{"--simulate", "current", "--json", "--history", history};
    // An exitCode of -1 means that the code is not checked, as for doctor; the output must still
    // be valid JSON.
    struct SCase {
        QString command;  // as the table names it
        QStringList arguments;
        int exitCode;
        std::function<void(const QJsonValue&)> check;
    };
    const std::vector<SCase> cases = {
        {"list",
         {"--simulate", "--json", "list"},
         0,
         [](const QJsonValue& v) { EXPECT_EQ(v.toArray().size(), 3); }},
        {"info", current + QStringList{"info"}, 0,
         [](const QJsonValue& v) {
             const QJsonObject info = v.toObject();
             const QJsonObject serials = info["serialNumbers"].toObject();
             EXPECT_EQ(serials["fixture"].toString(), "QLW-250314-0001");
             // The array stays beside it, in the same order.
             const QJsonArray byPosition = info["serials"].toArray();
             // The names in parts follow the order of the array: position 0 is the fixture and
             // position 5 the fan. The size is asserted first because the loop reads six entries.
             ASSERT_EQ(byPosition.size(), 6);
             const char* parts[] = {"fixture",     "controller", "controlPanel",
                                    "powerSupply", "ledEngine",  "fan"};
             for (int i = 0; i < 6; ++i)
                 EXPECT_EQ(serials[parts[i]], byPosition[i]) << parts[i];
             EXPECT_TRUE(
                 QDateTime::fromString(info["calibrationDate"].toString(), Qt::ISODate).isValid())
                 << info["calibrationDate"].toString().toStdString();
         }},
        // Only the main program tells the calibration date: none, not a made-up one.
        {"info",
         {"--simulate", "bootloader", "--json", "--no-history", "info"},
         0,
         [](const QJsonValue& v) { EXPECT_EQ(v.toObject()["calibrationDate"].toString(), ""); }},
        {"dmx", current + QStringList{"dmx"}, 0,
         [](const QJsonValue& v) {
             const QJsonObject dmx = v.toObject();
             const QJsonArray modes = dmx["modes"].toArray();
             // The modes are numbered from 1, so the entry at position 2 has index 3.
             ASSERT_GE(modes.size(), 3);
             EXPECT_EQ(modes[2].toObject()["index"].toInt(), 3);
             EXPECT_EQ(modes[2].toObject()["name"].toString(), "Basic");
             ExpectModes(dmx["signalLossModes"].toArray(), 1,
                         {"Hold last", "Blackout", "Fade out"});
         }},
        {"fan", current + QStringList{"fan"}, 0,
         [](const QJsonValue& v) {
             ExpectModes(v.toObject()["modes"].toArray(), 0, {"Auto", "Silent", "Full speed"});
         }},
        {"log", current + QStringList{"log", "service"}, 0,
         [](const QJsonValue& v) {
             const QJsonObject log = v.toObject();
             EXPECT_EQ(log["kind"].toString(), "service");
             EXPECT_EQ(log["lines"].toArray().first().toString(), "Operating hours: 1234");
             EXPECT_TRUE(IsoTime(log["readTime"])) << log["readTime"].toString().toStdString();
         }},
        {"log", current + QStringList{"log", "error", "--output", logFile}, 0,
         [logFile](const QJsonValue& v) {
             // With --output the log goes to the file and its lines are still in the JSON.
             EXPECT_EQ(v.toObject()["file"].toString(), logFile);
             EXPECT_TRUE(QFile::exists(logFile));
             EXPECT_FALSE(v.toObject()["lines"].toArray().isEmpty());
         }},
        {"identify", current + QStringList{"identify"}, 0,
         [](const QJsonValue& v) { ExpectAction(v, "identify"); }},
        {"restart", current + QStringList{"restart"}, 0,
         [](const QJsonValue& v) { ExpectAction(v, "restart"); }},
        {"reconnect", current + QStringList{"reconnect"}, 0,
         [](const QJsonValue& v) { ExpectAction(v, "reconnect"); }},
        {"factory-reset", current + QStringList{"--yes", "factory-reset"}, 0,
         [](const QJsonValue& v) { ExpectAction(v, "factory-reset"); }},
        // Not answered Yes: nothing was reset, and the result says so.
        {"factory-reset", current + QStringList{"factory-reset"}, 1,
         [](const QJsonValue& v) {
             // Without --yes the command has to ask, and the null device gives no answer. The null
             // error differs from 0, which would mean that the reset was done.
             EXPECT_EQ(v.toObject()["status"].toString(), "cancelled");
             EXPECT_TRUE(v.toObject()["error"].isNull());
         }},
        {"check", current + QStringList{"check"}, 0,
         [](const QJsonValue& v) { EXPECT_FALSE(v.toArray().isEmpty()); }},
        {"update", current + QStringList{"--yes", "update", "--no-log"}, 0,
         [](const QJsonValue& v) { EXPECT_FALSE(v.isNull()); }},
        {"doctor", current + QStringList{"doctor"}, -1,
         [](const QJsonValue& v) { EXPECT_FALSE(v.toArray().isEmpty()); }},
        {"doctor",
         {"--json", "doctor", "--udev-rule"},
         0,
         [](const QJsonValue& v) {
             EXPECT_TRUE(v.toObject()["rule"].toString().contains("0403"));
         }},
        {"support-bundle", current + QStringList{"support-bundle", "--output", bundle}, 0,
         [bundle](const QJsonValue& v) {
             EXPECT_EQ(v.toObject()["archive"].toString(), bundle);
             EXPECT_EQ(v.toObject()["fixtures"].toInt(), 1);
         }},
        {"history",
         {"--json", "--history", history, "history"},
         0,
         [](const QJsonValue& v) { EXPECT_TRUE(v.isArray()); }},
        {"fleet",
         {"--json", "--history", history, "fleet"},
         0,
         [](const QJsonValue& v) { EXPECT_TRUE(v.isArray()); }},
    };
    const QStringList refused = {"monitor"};

    // The table covers every command: a new one is either here or refuses --json.
    std::set<QString> covered;
    // A set, because info, log, factory-reset and doctor each have two cases.
    for (const SCase& c : cases)
        covered.insert(c.command);
    for (const SCliCommand& command : CliCommands()) {
        const QString name = QString::fromStdString(command.name);
        // Both comparisons are needed. A new command that prints JSON but has no case fails the
        // first, and one that prints none and is not in refused fails the second.
        EXPECT_EQ(covered.count(name) == 1, command.printsJson) << command.name;
        EXPECT_EQ(refused.contains(name), !command.printsJson) << command.name;
    }

    // The cases come first and the refused commands after them; the loops below rely on this
    // order. With 19 cases, the run of monitor is at index 19.
    std::vector<QStringList> lines;
    for (const SCase& c : cases)
        lines.push_back(c.arguments);
    for (const QString& command : refused)
        lines.push_back({"--simulate", "current", "--json", command});
    const std::vector<SRun> runs = QuantarAll(lines);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SCase& c = cases[i];
        const SRun& run = runs[i];
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        if (c.exitCode >= 0) {
            EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
        // The whole of standard output is parsed, so text before the value or a second value after
        // it is an error. The assertion keeps check from running on an empty document.
        ASSERT_EQ(error.error, QJsonParseError::NoError)
            << error.errorString().toStdString() << "\n"
            << run.out.toStdString() << run.err.toStdString();
        // A document holds either an array or an object; wrapping it in a QJsonValue lets all the
        // checks have one signature.
        c.check(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
    }
    for (qsizetype i = 0; i < refused.size(); ++i) {
        // Skips the results of the cases to reach those of the refused commands.
        const SRun& run = runs[cases.size() + static_cast<std::size_t>(i)];
        EXPECT_EQ(run.exitCode, 2) << refused[i].toStdString();
        // A script that reads standard output must find nothing there, not half a value; the
        // reason is on standard error.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.startsWith("quantar: " + refused[i] + " prints no JSON"))
            << run.err.toStdString();
    }
}
