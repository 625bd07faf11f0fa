// What `quantar` records in the service history, read back from the file: an update as it
// ended, whether it finished, failed, was cancelled or left the fixture without its main
// program; and the history and fleet commands over that file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "history/CHistoryDatabase.h"
#include "history/HistoryErrors.h"
#include "tests/cli/QuantarProcess.h"
#include "tests/cli/QuantarRuns.h"
#include "tests/support/ArchiveReading.h"

namespace {
// A run that gets Ctrl-C once its messages hold after; an empty after: never.
SRun QuantarInterruptedAfter(const QStringList& arguments, const QString& after) {
    if (after.isEmpty())
        return Quantar(arguments);
    // An exit code of -1 is reported here, but the run is still returned, so the caller has to
    // check it again before it reads the history.
    const SRun run = InterruptedQuantar(arguments, after);
    EXPECT_NE(run.exitCode, -1) << "interrupted where asked, and ended by itself";
    return run;
}

// Reads the events of one kind from a history file. The function returns a value, so it can use
// only EXPECT, not ASSERT. If opening or reading fails, the failure is noted and the caller's
// check on the number of events stops the test.
std::vector<SHistoryEvent> EventsOf(const QString& path, const QString& kind) {
    CHistoryDatabase db;
    std::vector<SHistoryEvent> events;
    SHistoryFilter filter;
    filter.kinds = {kind};
    EXPECT_EQ(db.OpenForReading(path), history::kOk);
    EXPECT_EQ(db.Events(filter, events), history::kOk);
    return events;
}

// Finds the record of one component by its pgmId, or null when there is none. The pointer leads
// into the given vector and is valid only as long as that vector lives unchanged.
const QJsonObject* ComponentOf(const std::vector<SHistoryEvent>& components, int pgmId) {
    for (const auto& component : components)
        if (component.data["pgmId"].toInt() == pgmId)
            return &component.data;
    return nullptr;
}

TEST(CommandLineHistory, AnUpdateIsRecordedAsItEnded) {
    // Each case changes the simulated scenario, picks the components and may name the message that
    // triggers Ctrl-C. A cancelled update has result 0, just like a finished one, so the result
    // alone does not tell them apart; cancelled and leftWithoutMainProgram have to be read with
    // it.
    const struct {
        const char* name;
        std::function<void(QJsonObject&)> scenario;
        const char* select;
        const char* interruptAfter;
        int result;  // of the update
        bool cancelled;
        bool leftWithoutMainProgram;
        int mainResult;  // of the main program's component, when it was begun
    } cases[] = {
        {"finished", [](QJsonObject&) {}, "newer", "", 0, false, false, 0},
        {"failed",
         [](QJsonObject& s) {
             // QJsonObject is a value: the copy is changed and put back, which keeps other faults
             // the scenario may have. The fault is keyed by 0x9083, the component that this case
             // selects, and its code -35 is expected both for the update and for the component.
             QJsonObject faults = s["faults"].toObject();
             faults["programmingStatus"] = QJsonObject{{"0x9083", 1}};
             s["faults"] = faults;
         },
         "9083", "", -35, false, true, -35},
        {"cancelled before the main program",
         [](QJsonObject& s) {
             // Slow block writes leave time for Ctrl-C to arrive during the transfer. Only the
             // control panel is selected here, so the main program is untouched and the fixture
             // keeps it.
             s["timing"] = QJsonObject{{"blockWriteMs", 200}};
         },
         "9103",
         "+++ Programming Control Panel +++\nOpen file QL_Panel_1.13.00.hey\nErasing Flash... "
         "done!\n",
         0, true, false, 0},
        {"cancelled in the main program's transfer",
         [](QJsonObject& s) {
             // The same delay, but the awaited message ends with the erased flash of the main
             // program. When Ctrl-C arrives the old program is gone and the new one incomplete, so
             // the fixture is left without one.
             s["timing"] = QJsonObject{{"blockWriteMs", 200}};
         },
         "9083",
         "+++ Programming Main program +++\nOpen file QL_Main_1.75.00.hey\nErasing Flash... "
         "done!\n",
         0, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that its history holds exactly one update.
        QTemporaryDir dir;
        const QString history = dir.filePath("history.sqlite");
        const SRun run = QuantarInterruptedAfter(
            {"--simulate", CurrentScenarioWith(dir, c.scenario), "--history", history, "--yes",
             "update", "--select", c.select, "--no-log"},
            c.interruptAfter);
        ASSERT_NE(run.exitCode, -1) << run.err.toStdString();

        const auto updates = EventsOf(history, "update");
        ASSERT_EQ(updates.size(), 1u) << run.err.toStdString();
        const QJsonObject& update = updates[0].data;
        EXPECT_EQ(update["result"].toInt(), c.result);
        EXPECT_EQ(update["cancelled"].toBool(), c.cancelled);
        EXPECT_EQ(update["leftWithoutMainProgram"].toBool(), c.leftWithoutMainProgram);
        EXPECT_GT(update["durationMs"].toInt(), 0);
        EXPECT_EQ(run.err.contains("Run the update again to complete it"), c.leftWithoutMainProgram)
            << "the record says what the messages said";

        const auto components = EventsOf(history, "update-component");
        // The update's own count must match the component records written for it, including when
        // it failed or was cancelled.
        ASSERT_EQ(static_cast<int>(components.size()), update["components"].toInt());
        for (const auto& component : components) {
            // The component records are separate events, tied to their update only by this UUID.
            EXPECT_EQ(component.data["updateUuid"].toString(), updates[0].uuid);
            EXPECT_TRUE(component.data["file"].toString().endsWith(".hey"));
            // A SHA-256 digest written in hexadecimal has 64 digits.
            EXPECT_EQ(component.data["fileSha256"].toString().size(), 64);
            EXPECT_FALSE(component.data["versionBefore"].toString().isEmpty());
        }
        const QJsonObject* main = ComponentOf(components, 0x9083);
        // The case that selects only the control panel has no record for the main program; the
        // checks below do not apply to it.
        if (!main)
            continue;
        EXPECT_EQ(main->value("result").toInt(), c.mainResult);
        EXPECT_EQ(main->value("cancelled").toBool(), c.cancelled);
        // Result 0 counts as written only without a cancel. The finished case gives true and
        // expects version 1.75.00 and more than 30 blocks. The failed case (-35) and the one
        // cancelled in the transfer (0, but cancelled) give false: no version afterwards, yet at
        // least one block sent.
        const bool written = c.mainResult == 0 && !c.cancelled;
        EXPECT_EQ(main->value("versionAfter").toString(), written ? "1.75.00" : "");
        EXPECT_GT(main->value("blocksSent").toInt(), written ? 30 : 0);
        EXPECT_EQ(main->value("leftWithoutMainProgram").toBool(), c.leftWithoutMainProgram);
    }
}

TEST(CommandLineHistory, HistoryAndFleetReadWhatTheCommandsRecorded) {
    QTemporaryDir dir;
    const QString history = dir.filePath("history.sqlite");
    // The two commands are separate processes that share nothing but the history file, so what is
    // read below must have been stored there.
    ASSERT_EQ(
        Quantar({"--simulate", "current", "--history", history, "dmx", "--address", "9"}).exitCode,
        0);
    ASSERT_EQ(Quantar({"--simulate", "current", "--history", history, "log", "service"}).exitCode,
              0);

    const SRun events = Quantar({"--history", history, "--json", "history", "--kind", "settings"});
    ASSERT_EQ(events.exitCode, 0) << events.err.toStdString();
    const QJsonArray settings = QJsonDocument::fromJson(events.out.toUtf8()).array();
    ASSERT_EQ(settings.size(), 1) << events.out.toStdString();
    // The value after the change is an object keyed by the setting's name, not a bare number.
    EXPECT_EQ(settings[0]["data"]["after"]["dmxAddress"].toInt(), 9);
    EXPECT_TRUE(settings[0]["data"]["readBackMatched"].toBool());
    EXPECT_EQ(settings[0]["frontEnd"].toString(), "quantar");

    const SRun fleet = Quantar({"--history", history, "--json", "fleet"});
    ASSERT_EQ(fleet.exitCode, 0) << fleet.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(fleet.out.toUtf8()).array();
    // The fleet has a row for each fixture, not for each run: both commands met the same serial
    // number.
    ASSERT_EQ(rows.size(), 1) << "one fixture, read twice";
    EXPECT_EQ(rows[0]["fixtureSerial"].toString(), "QLW-250314-0001");

    const SRun off = Quantar({"--simulate", "current", "--no-history", "info"});
    EXPECT_EQ(off.exitCode, 0);
    // Counts the key in the raw JSON, where it stands once in each event. Two runs gave three
    // events, so the second meeting with the unchanged fixture added no second seen event.
    EXPECT_EQ(Quantar({"--history", history, "--json", "history"}).out.count("\"kind\""), 3)
        << "seen, settings, log-read; --no-history recorded nothing";
}

TEST(CommandLineHistory, TheFleetNamesTheComponentsOlderThanAnUpdateFolder) {
    QTemporaryDir dir;
    const QString history = dir.filePath("history.sqlite");
    // The update files are looked for beside the tested program, wherever the build put it.
    const QString examples = QFileInfo(QUANTAR_CLI).absolutePath() + "/updates";
    // Runs fleet against the folder and returns the olderThanFolder list of the first row. The
    // history holds a single fixture, so that row is the one meant.
    const auto olderThanFolder = [&] {
        const SRun fleet = Quantar({"--history", history, "--json", "fleet", "--folder", examples});
        EXPECT_EQ(fleet.exitCode, 0) << fleet.err.toStdString();
        QStringList older;
        const QJsonObject row =
            QJsonDocument::fromJson(fleet.out.toUtf8()).array().first().toObject();
        for (const QJsonValue& name : row["olderThanFolder"].toArray())
            older << name.toString();
        return older;
    };
    // fleet is called without --simulate and knows only what the history holds, so check has to
    // run first to record the versions of the fixture.
    const SRun check =
        Quantar({"--simulate", "current", "--history", history, "check", "--folder", examples});
    ASSERT_EQ(check.exitCode, 0) << check.err.toStdString();
    const QStringList before = olderThanFolder();
    // An entry gives the name, the recorded version and the version in the folder. The order
    // matters, as the lists are compared item by item.
    EXPECT_EQ(
        before,
        QStringList({"Secondary Bootloader 3.08.01 < 3.09.00", "Main program 1.74.05 < 1.75.00",
                     "PWM processor 2.03.00 < 2.04.00", "Control panel 1.12.03 < 1.13.00"}))
        << "what check calls newer: " << check.out.toStdString();
    // Ties the two commands together: fleet must list as many components as check marks as newer,
    // four here.
    EXPECT_EQ(before.size(), check.out.count(QStringLiteral("(newer)")));
}

TEST(CommandLineHistory, TheSupportBundleHoldsTheHistoryOfItsFixtures) {
    QTemporaryDir dir;
    const QString history = dir.filePath("history.sqlite");
    // Leaves an action event in the history before the bundle is made; without it the check for
    // that kind would have nothing to find.
    ASSERT_EQ(Quantar({"--simulate", "current", "--history", history, "identify"}).exitCode, 0);
    const QString bundle = dir.filePath("bundle.tar.gz");
    const SRun run = Quantar(
        {"--simulate", "current", "--history", history, "support-bundle", "--output", bundle});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto files = ReadArchive(bundle);
    // Has to stop the test when the entry is missing, because at() below would throw.
    ASSERT_EQ(files.count("history.json"), 1u);
    const QJsonArray events = QJsonDocument::fromJson(files.at("history.json")).array();
    QStringList kinds;
    for (const QJsonValue& event : events) {
        // The bundle was made for one fixture, so an event with another FTDI serial number would
        // not belong in it.
        EXPECT_EQ(event["ftdiSerial"].toString(), "QW25030001");
        kinds << event["kind"].toString();
    }
    EXPECT_TRUE(kinds.contains("action")) << kinds.join(' ').toStdString();
    EXPECT_TRUE(kinds.contains("seen")) << kinds.join(' ').toStdString();
}

TEST(CommandLineHistory, AHistoryThatCannotBeWrittenIsToldOnceAndTheUpdateCompletes) {
    // Each case spoils the path in its own way before the update runs. An ASSERT that fails inside
    // make leaves only that function: the test is marked as failed, but the update still runs.
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        const char* told;
    } cases[] = {
        {"a folder in its place", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
         "quantar: The history path is no file: "},
        {"random bytes",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Bytes without the header of an SQLite file, so the path holds a regular file that
             // is no database.
             file.write(QByteArray(8192, '\x5a'));
         },
         "quantar: The history file "},
        {"truncated",
         [](const QString& path) {
             // 3000 events with 300 characters of log text make roughly 900,000 characters, enough
             // to fill many database pages. The history is closed before the file is cut, so that
             // the contents are in it. The first half keeps its header but lacks pages that the
             // header and tables refer to.
             CHistoryDatabase db;
             ASSERT_EQ(db.Open(path), history::kOk);
             std::vector<SHistoryEvent> events;
             for (int n = 0; n < 3000; ++n) {
                 events.push_back(MakeHistoryEvent({"b", "u", "0", "quantar"}, "log-read", "FT",
                                                   QString::number(n)));
                 events.back().logText = QString(300, 'x');
             }
             ASSERT_EQ(db.Append(events), history::kOk);
             db.Close();
             QFile file(path);
             ASSERT_TRUE(file.resize(file.size() / 2));
         },
         "quantar: The history file "},
        {"a newer schema",
         [](const QString& path) {
             {
                 // The block ends the use of the file by CHistoryDatabase before a second
                 // connection changes it.
                 CHistoryDatabase db;
                 ASSERT_EQ(db.Open(path), history::kOk);
             }
             sqlite3* raw = nullptr;
             ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
             // The stored schema version is raised through SQLite's user_version, while the tables
             // stay as they were. The refusal must therefore come from the number alone.
             ASSERT_EQ(SqliteExecute(raw, "PRAGMA user_version=99"), SQLITE_OK);
             sqlite3_close(raw);
         },
         "quantar: The history file was written by a newer version: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString history = dir.filePath("history.sqlite");
        c.make(history);
        const SRun run =
            Quantar({"--simulate", "current", "--history", history, "--yes", "update", "--no-log"});
        // A history that fails must not change the outcome: the update ends with exit code 0 and
        // says that it finished.
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("finished")) << run.err.toStdString();
        // An update records itself and each component, so there are several occasions to complain;
        // the message may appear only once.
        EXPECT_EQ(run.err.count(c.told), 1) << run.err.toStdString();
    }
}

// Root writes any file: as root the command runs as an unprivileged user, for whom the file
// is read-only.
TEST(CommandLineHistory, AReadOnlyHistoryIsToldOnceAndTheUpdateCompletes) {
    QTemporaryDir dir;
    const QString history = dir.filePath("history.sqlite");
    {
        // The file is created as a valid history while it can still be written, so that the
        // missing permission is the only thing wrong with it.
        CHistoryDatabase db;
        ASSERT_EQ(db.Open(history), history::kOk);
    }
    ASSERT_TRUE(
        QFile::setPermissions(history, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                     QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                     QFile::ExeOther;
    // The child may run as another user and needs a home it can write to. Only the history should
    // refuse it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("home"));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("home"), all));
    // QTemporaryDir makes a folder that only its owner can enter. Others now get the right to
    // enter and read it, but not to write, so an unprivileged user reaches the history file
    // without being able to replace it.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), all & ~(QFile::WriteGroup | QFile::WriteOther)));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", dir.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", dir.filePath("home"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    // Asked in the parent and captured by value, as the modifier runs later, in the child.
    const bool root = ::geteuid() == 0;
    process.setChildProcessModifier([root] {
        // Runs in the child between fork and exec. The group has to change first, because after
        // setuid the process no longer has the right to change it. _exit ends the child without
        // running the exit handlers it inherited from the parent.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(125);
    });
    process.start(QUANTAR_CLI,
                  {"--simulate", "current", "--history", history, "--yes", "update", "--no-log"});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitCode() == 126 || process.exitCode() == 127)
        GTEST_SKIP() << "the build cannot be run by an unprivileged user here";
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("finished")) << err.toStdString();
    // Counted over the whole of standard error, so a repeat at any later event of the update would
    // fail the test.
    EXPECT_EQ(err.count("quantar: The history file cannot be written: "), 1) << err.toStdString();
}
}  // namespace
