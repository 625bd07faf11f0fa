// quantar doctor and quantar support-bundle, run as a user runs them.
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

#include "tests/cli/QuantarProcess.h"
#include "tests/support/ArchiveReading.h"

namespace {
// Checks the JSON array of doctor --json; the statuses found.
QStringList DoctorStatuses(const QByteArray& json, QStringList* names = nullptr) {
    // Both lists grow in the same pass, so names[i] belongs to the returned statuses[i]. The
    // checks here don't stop the function: JSON that cannot be parsed marks the test failed and
    // gives an empty list.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    EXPECT_TRUE(document.isArray());
    QStringList statuses;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject check = value.toObject();
        // keys() comes back sorted, so the expected list is alphabetical, and a field added to
        // doctor's output fails here until it is named.
        EXPECT_EQ(check.keys(), (QStringList{"detail", "fix", "name", "status"}));
        const QString status = check["status"].toString();
        EXPECT_TRUE(status == "ok" || status == "warning" || status == "failure")
            << status.toStdString();
        EXPECT_EQ(check["fix"].toString().isEmpty(), status == "ok")
            << check["name"].toString().toStdString() << ": a fix exactly where not ok";
        statuses << status;
        if (names)
            *names << check["name"].toString();
    }
    return statuses;
}

TEST(Doctor, JsonOnThisMachineIsAnArrayAndTheExitStatusFollowsIt) {
    const SRun run = Quantar({"doctor", "--json"});
    const QStringList statuses = DoctorStatuses(run.out.toUtf8());
    // Without this an empty array would pass: it holds no "failure", so the line below would just
    // expect exit status 0.
    ASSERT_FALSE(statuses.isEmpty());
    // What doctor finds depends on the machine, so the exit status is held against the run's own
    // report. Warnings alone still mean 0.
    EXPECT_EQ(run.exitCode, statuses.contains("failure") ? 1 : 0) << run.err.toStdString();
}

TEST(Doctor, SimulatedFixturesEachGetATimedExchange) {
    QStringList names;
    // The value of --simulate is optional and "doctor" is a command, so no scenario is named here
    // and the three built-in serials below are expected.
    const SRun run = Quantar({"--simulate", "doctor", "--json"});
    const QStringList statuses = DoctorStatuses(run.out.toUtf8(), &names);
    for (const char* serial : {"QW25030001", "QW19110042", "QW24080007"}) {
        const int index = names.indexOf(QString("exchange:") + serial);
        // indexOf gives -1 for a missing check, so this has to stop the test before statuses is
        // indexed with it.
        ASSERT_GE(index, 0) << serial << " in " << names.join(' ').toStdString();
        EXPECT_NE(statuses[index], "failure") << run.out.toStdString();
    }
    EXPECT_TRUE(names.contains("udev-rule"));
}

TEST(Doctor, TextNamesEachCheckAndItsFix) {
    QTemporaryDir folder;
    QFile scenario(folder.filePath("silent.json"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"ftdiSerial": "QSILENT1", "faults": {"silent": true}})");
    // Closed before the run, because the text may still sit in the QFile buffer while another
    // process reads the file.
    scenario.close();
    const SRun silent = Quantar({"--simulate", scenario.fileName(), "doctor"});
    EXPECT_EQ(silent.exitCode, 1) << "a fixture that does not answer fails the doctor";
    EXPECT_TRUE(
        silent.out.contains("failure exchange:QSILENT1: Quantar QL-Wash (QSILENT1) did "
                            "not answer which program runs: error -15"))
        << silent.out.toStdString();
    EXPECT_TRUE(silent.out.contains("        fix: Check the fixture's power and cable"))
        << silent.out.toStdString();
}

TEST(Doctor, PrintsTheShippedUdevRule) {
    QFile shipped(QUANTAR_UDEV_RULE);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const SRun run = Quantar({"doctor", "--udev-rule"});
    EXPECT_EQ(run.exitCode, 0);
    // The whole output is compared, so a heading or an extra newline around the rule would fail.
    EXPECT_EQ(run.out.toUtf8(), shipped.readAll());
}

// Gives each test a home folder of its own with settings, logs and state, which goes away with the
// QTemporaryDir. Only a run that is given environment uses it.
class SupportBundle : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(home.path()).mkpath("config/ZORuviziv"));
        ASSERT_TRUE(QDir(home.path()).mkpath("logs"));
        ASSERT_TRUE(QDir(home.path()).mkpath("state/quantar-manager"));
        QFile settings(home.filePath("config/ZORuviziv/ZORuviziv.ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        // The settings name the log folder, so the update logs are found through UpdateLogPath and
        // not at a default place.
        settings.write(("[Settings]\nUpdateLogPath=" + home.filePath("logs") + "/\n").toUtf8());
        settings.close();
        // Seven update logs, a day apart, and a system-messages file where the window keeps
        // them by default, in the state folder.
        const QDateTime first = QDateTime::currentDateTime().addDays(-10);
        // Day 0 makes the log named 2026-01-01, set to ten days ago, and day 6 the one named
        // 2026-01-07, set to four days ago. Names and file times rise together, so the newest five
        // are 03 to 07 by either order.
        for (int day = 0; day < 7; ++day)
            Touch(QString("logs/2026-01-0%1_10-00-00_QW1_Update.log").arg(day + 1),
                  first.addDays(day));
        Touch("state/quantar-manager/2026-01-09_10-00-00_SysMsg.log", first);
        Touch("logs/notes.txt", first);
        environment.insert("HOME", home.path());
        // The XDG variables take precedence over the defaults under HOME. With HOME alone, a
        // tester's own XDG_CONFIG_HOME would bring their real settings into the run.
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_STATE_HOME", home.filePath("state"));
    }

    // Makes a file under home that holds its own name, with the given modification time. A failed
    // ASSERT leaves only this helper, not SetUp.
    void Touch(const QString& name, const QDateTime& time) {
        QFile file(home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
        file.flush();  // a later write would set the time anew
        file.setFileTime(time, QFileDevice::FileModificationTime);
    }

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(SupportBundle, SimulatedFixturesGiveDoctorVersionsInfoAndTracePerFixture) {
    const QString output = home.filePath("b.tar.gz");
    const SRun run = Quantar({"--simulate", "support-bundle", "--output", output}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("Support bundle written to " + output)) << run.out.toStdString();
    const auto files = ReadArchive(output);
    QStringList names;
    for (const auto& [name, bytes] : files)
        names << name;
    for (const char* name :
         {"doctor.json", "versions.txt", "files.txt", "settings/user-ZORuviziv.ini",
          "settings/program-ZORuviziv.ini", "system-messages/2026-01-09_10-00-00_SysMsg.log"})
        EXPECT_TRUE(names.contains(name)) << name << " in " << names.join(' ').toStdString();
    // The bundled report must have the same shape as doctor --json. The statuses are not looked
    // at, since they depend on the machine.
    DoctorStatuses(files.at("doctor.json"));
    const QString versions = QString::fromUtf8(files.at("versions.txt"));
    // Only the major versions are fixed, so a minor update of a library does not break the test.
    for (const char* part : {"quantar ", "Qt 6.", "libftdi1 1.", "libusb 1.", "kernel Linux"})
        EXPECT_TRUE(versions.contains(part)) << part << " in " << versions.toStdString();

    // The newest five update logs, not the older two.
    EXPECT_EQ(names.filter(QRegularExpression("^update-logs/.*_Update\\.log$")).size(), 5);
    // Of the seven logs 01 and 02 must be left out. With the count of five, the newest being there
    // and 02, the newer of the two dropped, being absent show that the cut is at the right end.
    EXPECT_TRUE(names.contains("update-logs/2026-01-07_10-00-00_QW1_Update.log"));
    EXPECT_FALSE(names.contains("update-logs/2026-01-02_10-00-00_QW1_Update.log"));

    for (const char* serial : {"QW25030001", "QW19110042", "QW24080007"}) {
        const QString info = QString("info-%1.json").arg(serial);
        ASSERT_TRUE(files.count(info)) << info.toStdString();
        // The same as `info --json` of that fixture.
        const SRun alone = Quantar({"--simulate", "--device", serial, "info", "--json"});
        // Parsed documents are compared, so indentation and the order of keys may differ between
        // the two.
        EXPECT_EQ(QJsonDocument::fromJson(files.at(info)),
                  QJsonDocument::fromJson(alone.out.toUtf8()))
            << serial;
        const QString trace = QString::fromUtf8(files.at(QString("connect-%1.trc").arg(serial)));
        // The trace must hold both directions: what was sent to the fixture and what came back.
        EXPECT_TRUE(trace.contains("  Snd: # C: ")) << serial;
        EXPECT_TRUE(trace.contains("  Rcv: ")) << serial;
    }
}

TEST_F(SupportBundle, SerialsAreSanitisedAndKeptApart) {
    QTemporaryDir folder;
    for (const char* name : {"a.json", "b.json"}) {
        QFile scenario(folder.filePath(name));
        ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
        // a.json gets the serial "../QW/1" and b.json "../QW/1!". They differ, but without the
        // dots, slashes and exclamation mark both become QW1, so the file names would collide.
        scenario.write(QByteArray(R"({"ftdiSerial": "../QW/1)") + (name[0] == 'a' ? "" : "!") +
                       R"("})");
    }
    const QString output = home.filePath("b.tar.gz");
    const SRun run = Quantar({"--simulate", folder.filePath("a.json"), "--simulate",
                              folder.filePath("b.json"), "support-bundle", "--output", output},
                             environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto files = ReadArchive(output);
    // The first fixture keeps the plain name and the second gets "-2", on its info and its trace
    // alike, so the two files of one fixture can be matched.
    EXPECT_TRUE(files.count("info-QW1.json"));
    EXPECT_TRUE(files.count("info-QW1-2.json"));
    EXPECT_TRUE(files.count("connect-QW1-2.trc"));
    for (const auto& [name, bytes] : files)
        EXPECT_FALSE(name.contains("..")) << name.toStdString();
}

TEST_F(SupportBundle, AFixtureThatDoesNotAnswerIsSaidSoInItsInfo) {
    QTemporaryDir folder;
    QFile scenario(folder.filePath("silent.json"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"ftdiSerial": "QSILENT1", "faults": {"silent": true}})");
    scenario.close();
    const QString output = home.filePath("b.tar.gz");
    const SRun run = Quantar(
        {"--simulate", scenario.fileName(), "support-bundle", "--output", output}, environment);
    // A silent fixture makes doctor exit with 1, but the bundle was written, so its status stays 0
    // and the failed check is only mentioned in the output.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("a doctor check failed, see doctor.json"))
        << run.out.toStdString();
    const auto files = ReadArchive(output);
    ASSERT_TRUE(files.count("info-QSILENT1.json"));
    const QJsonObject info = QJsonDocument::fromJson(files.at("info-QSILENT1.json")).object();
    EXPECT_EQ(info["ftdiSerial"].toString(), "QSILENT1");
    EXPECT_TRUE(info["readError"].toString().startsWith("Init failed: error -15"))
        << info["readError"].toString().toStdString();
    EXPECT_TRUE(DoctorStatuses(files.at("doctor.json")).contains("failure"));
}

// A FIFO (or a link to one) as the output is left as it is: the bundle used to be renamed over
// it, and run as root over a device such as /dev/null.
TEST_F(SupportBundle, OutputThatCannotBeWrittenLeavesNothing) {
    ASSERT_TRUE(QDir(home.path()).mkpath("out/existing-folder.tar.gz"));
    const QByteArray fifo = QFile::encodeName(home.filePath("out/fifo.tar.gz"));
    // Nothing reads this FIFO, so a run that simply opened it for writing would block until a
    // reader came.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.constData(),
                        QFile::encodeName(home.filePath("out/link.tar.gz")).constData()),
              0);
    // System is needed for the FIFO to be listed at all, and Hidden shows a temporary file whose
    // name starts with a dot. The "." and ".." entries are in both listings and cancel out.
    const auto listing = QDir::AllEntries | QDir::Hidden | QDir::System;
    const QStringList before = QDir(home.filePath("out")).entryList(listing);
    for (const QString& output :
         {home.filePath("out/missing/b.tar.gz"), home.filePath("out/existing-folder.tar.gz"),
          home.filePath("out/fifo.tar.gz"), home.filePath("out/link.tar.gz")}) {
        const SRun run =
            Quantar({"--simulate", "current", "support-bundle", "--output", output}, environment);
        EXPECT_EQ(run.exitCode, 1) << output.toStdString();
        EXPECT_TRUE(run.err.contains("Cannot write the support bundle " + output))
            << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("written")) << run.out.toStdString();
        EXPECT_EQ(QDir(home.filePath("out")).entryList(listing), before) << "no partial file";
    }
    struct stat node {};
    ASSERT_EQ(::stat(fifo.constData(), &node), 0);
    EXPECT_TRUE(S_ISFIFO(node.st_mode)) << "the FIFO is left as it is";
    // isSymLink looks at the link itself, so this fails if a regular file has taken the link's
    // place.
    EXPECT_TRUE(QFileInfo(home.filePath("out/link.tar.gz")).isSymLink());
}
// A write that fails halfway (here the file size limit) leaves neither a partial archive nor
// a temporary file behind.
TEST_F(SupportBundle, AWriteThatFailsHalfwayLeavesNothing) {
    ASSERT_TRUE(QDir(home.path()).mkpath("out"));
    const QString output = home.filePath("out/b.tar.gz");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    // Going over the file size limit normally kills a process with SIGXFSZ. An ignored signal
    // stays ignored across exec, so the write in quantar fails with an error it can report
    // instead. bash counts the limit in blocks of 1024 bytes, so 1 is less than the archive needs.
    // The first argument after the script becomes $0, here the program, and the rest become "$@".
    process.start("/bin/bash", {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"", QUANTAR_CLI,
                                "--simulate", "support-bundle", "--output", output});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("Cannot write the support bundle " + output)) << err.toStdString();
    // The folder must be empty here, so "." and ".." are left out, unlike in the before and after
    // comparison above.
    EXPECT_TRUE(QDir(home.filePath("out"))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}
}  // namespace
