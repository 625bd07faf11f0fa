#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/cli/QuantarProcess.h"

namespace {}  // namespace

TEST(CommandLineUpdate, CheckListsTheExampleFilesAgainstTheInstalledVersions) {
    const SRun run = Quantar({"--simulate", "current", "--json", "check"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray list = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 5) << run.out.toStdString();
    const QJsonObject primary = list[0].toObject();
    EXPECT_EQ(primary["pgmId"].toString(), "0x9081");
    EXPECT_EQ(primary["installedVersion"].toString(), "3.06.02");
    EXPECT_EQ(primary["state"].toString(), "installed");
    EXPECT_FALSE(primary["newer"].toBool()) << "up to date";
    const QJsonObject main = list[2].toObject();
    EXPECT_EQ(main["component"].toString(), "Main program");
    EXPECT_EQ(main["file"].toString(), "QL_Main_1.75.00.hey");
    EXPECT_EQ(main["updateVersion"].toString(), "1.75.00");
    EXPECT_TRUE(main["newer"].toBool());
    EXPECT_TRUE(list[4].toObject()["optional"].toBool());
}

TEST(CommandLineUpdate, CheckShowsNotAvailableForOldBootloaders) {
    QTemporaryDir dir;
    QFile scenario(dir.filePath("old-main.json"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    // Main program 1.65 cannot tell its versions; bootloaders 1.x cannot tell the PWM's.
    scenario.write(R"({"ftdiSerial": "QOLD0001", "ftdiDescription": "Quantar QL-Wash",
        "versions": {"primaryBootloader": {"major": 1, "minor": 20},
                     "secondaryBootloader": {"major": 1, "minor": 5},
                     "mainProgram": {"major": 1, "minor": 65, "build": 4},
                     "pwm": {"major": 2, "minor": 0}}})");
    scenario.close();
    const SRun run = Quantar({"--simulate", scenario.fileName(), "check"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QRegularExpression("PWM processor +not available!")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QRegularExpression("Control panel +not available!")));
    EXPECT_TRUE(run.out.contains(QRegularExpression("Main program +1.65.04 +1.75.00")));
}

TEST(CommandLineUpdate, UpdateWithYesFinishesAndWritesTheLog) {
    QTemporaryDir logs;
    const SRun run = Quantar(
        {"--simulate", "current", "--json", "--yes", "update", "--log-folder", logs.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::string err = run.err.toStdString();
    EXPECT_TRUE(run.err.contains("The update process of QL-Wash (QLW-250314-0001) will start"));
    EXPECT_TRUE(run.err.contains("+++ Programming Main program +++")) << err;
    EXPECT_FALSE(run.err.contains("+++ Programming Primary Bootloader +++")) << "up to date";
    EXPECT_TRUE(run.err.contains("total 100%")) << err;
    EXPECT_TRUE(run.err.contains("Update process finished successfully!")) << err;
    const QJsonArray result = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(result.size(), 1) << run.out.toStdString();
    EXPECT_EQ(result[0].toObject()["result"].toInt(), 0);
    EXPECT_EQ(result[0].toObject()["mainVersion"].toString(), "1.75.00") << "read again";

    const QStringList files = QDir(logs.path()).entryList({"*_QLW-250314-0001_Update.log"});
    ASSERT_EQ(files.size(), 1);
    QFile log(logs.filePath(files[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.startsWith("+++ Initializing update process +++\r\n"));
    EXPECT_TRUE(text.endsWith("Update process finished successfully!\r\n"));
}

TEST(CommandLineUpdate, TheLogGoesToTheWindowsUpdateLogFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath("config/ZORuviziv"));
    QFile settings(home.filePath("config/ZORuviziv/ZORuviziv.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(("[Settings]\nUpdateLogPath=" + home.filePath("update logs") + "\n").toUtf8());
    settings.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    const SRun run = Quantar({"--simulate", "current", "--yes", "update"}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(home.filePath("update logs")).entryList({"*_Update.log"}).size(), 1)
        << run.err.toStdString();
}

TEST(CommandLineUpdate, WithoutAnAnswerNothingStarts) {
    QTemporaryDir logs;
    const SRun run = Quantar({"--simulate", "current", "update", "--log-folder", logs.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Please note: The update process must not be interrupted!"));
    EXPECT_TRUE(run.err.contains("Update not started."));
    EXPECT_FALSE(run.err.contains("Initializing update process"));
    EXPECT_TRUE(QDir(logs.path()).entryList(QDir::Files).isEmpty());
}

TEST(CommandLineUpdate, TickingAnUpToDateComponentAsksFirst) {
    const SRun refused = Quantar({"--simulate", "current", "update", "--select", "9081"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(
        refused.err.contains("Installed version is up-to-date!\n\nThe currently installed "
                             "version 3.06.02 (Nov 04 2024 09:12:40) of the Primary "
                             "Bootloader is up-to-date!"))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("Nothing selected for the update"));

    const SRun bad = Quantar({"--simulate", "current", "update", "--select", "main"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains("--select takes"));
}

TEST(CommandLineUpdate, AllUpdatesEveryFixtureAndReportsPerSerial) {
    const SRun run = Quantar({"--simulate", "--yes", "update", "--all", "--no-log"});
    EXPECT_EQ(run.exitCode, 1) << "the old fixture's bootloaders refuse";
    const std::string out = run.out.toStdString();
    EXPECT_TRUE(run.out.contains("QW25030001: finished")) << out;
    EXPECT_TRUE(run.out.contains("QW24080007: finished")) << out;
    EXPECT_TRUE(run.out.contains("QW19110042: error -300: Update not permitted")) << out;
    EXPECT_TRUE(
        run.err.contains("[QW19110042] Not possible to update Primary Bootloader "
                         "directly to 3.06.02!"))
        << run.err.toStdString();
}

// The current fixture with a component whose programming ends with the given status.
QString FailingScenario(QTemporaryDir& dir, const char* pgmId, int status) {
    QFile current(QUANTAR_SCENARIOS "/current.json");
    EXPECT_TRUE(current.open(QIODevice::ReadOnly));
    QJsonObject scenario = QJsonDocument::fromJson(current.readAll()).object();
    QJsonObject faults = scenario["faults"].toObject();
    faults["programmingStatus"] = QJsonObject{{pgmId, status}};
    scenario["faults"] = faults;
    QFile file(dir.filePath("failing.json"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(scenario).toJson());
    return file.fileName();
}

TEST(CommandLineUpdate, OnlyAFailedOptionalComponentIsTakenLightly) {
    struct SCase {
        const char* pgmId;
        const char* select;
        int exitCode;
        const char* said;
    } cases[] = {
        {"0x9103", "9090,9103", 0, "failed for an optional component! Error -35"},
        {"0x9083", "9083", 1, "Firmware update of QL-Wash (QLW-250314-0001) failed! Error -35"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pgmId);
        QTemporaryDir dir;
        const SRun run = Quantar({"--simulate", FailingScenario(dir, c.pgmId, 1), "--yes", "update",
                                  "--select", c.select, "--log-folder", dir.path()});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
    }
}
