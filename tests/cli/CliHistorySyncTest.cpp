// Two benches of `quantar` that share their history through a PostgreSQL server started by
// the test: what each shows afterwards, and what a refused server leaves in the output and
// the files.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include "tests/cli/QuantarProcess.h"
#include "tests/support/ArchiveReading.h"
#include "tests/support/CPostgresServer.h"

namespace {
// Unusual enough that finding it in an output or a file can only mean that it leaked.
constexpr const char* kPassword = "Bench-9d2e-never-shown";

// A bench: its own home, user settings (bench name, server) and local history.
struct SBench {
    // Writes the settings before the first run can read them; the local QFile is flushed and
    // closed when the constructor returns. The members are initialised before this body, so home
    // already exists and environment already holds a copy of the system's variables.
    SBench(const QString& name, const QString& server, const QString& passFile) {
        QDir(home.path()).mkpath("config/ZORuviziv");
        QFile settings(home.filePath("config/ZORuviziv/ZORuviziv.ini"));
        settings.open(QIODevice::WriteOnly);
        settings.write(
            ("[Settings]\nBenchName=" + name + "\nHistoryServer=" + server + "\n").toUtf8());
        // These variables keep a run away from the real user's settings and state, and keep two
        // benches apart. PGPASSFILE tells the PostgreSQL client library where to find the
        // password, so the URL need not hold one.
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_STATE_HOME", home.filePath("state"));
        environment.insert("PGPASSFILE", passFile);
        history = home.filePath("history.sqlite");
    }
    SRun Run(const QStringList& arguments) const {
        return Quantar(QStringList{"--history", history} + arguments, environment);
    }
    // Starts a run without waiting, so that two benches can work at once. The caller owns the
    // returned process. Standard input is the null device, so a question meets the end of input
    // instead of blocking the test.
    QProcess* Start(const QStringList& arguments) {
        auto* process = new QProcess;
        process->setProcessEnvironment(environment);
        process->setStandardInputFile(QProcess::nullDevice());
        process->start(QUANTAR_CLI, QStringList{"--history", history} + arguments);
        return process;
    }
    // The UUIDs of the events `history --json` shows; one shown twice fails the test.
    QSet<QString> Shown(QSet<QString>* benches = nullptr) const {
        const SRun run = Run({"--json", "history"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // A set, so that two benches can be compared whatever order they list their events in.
        QSet<QString> uuids;
        const QJsonArray events = QJsonDocument::fromJson(run.out.toUtf8()).array();
        for (const QJsonValue& event : events) {
            uuids.insert(event["uuid"].toString());
            if (benches)
                benches->insert(event["bench"].toString());
        }
        // Ten events of which two share a UUID would leave nine entries in the set and fail here.
        EXPECT_EQ(uuids.size(), events.size());
        return uuids;
    }

    // Declared first and so destroyed last; its destructor removes the settings, state and history
    // of the bench.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString history;
};

// GoogleTest builds a new fixture object for each test, so each test has its own server object and
// neither sees the other's tables. A failed assertion in SetUp keeps the test body from running.
// AddBench fills url_, which the benches are built from.
class CliHistorySync : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
        ASSERT_TRUE(server_.AddBench("bench", kPassword, "history", url_))
            << server_.Error().toStdString();
    }
    CPostgresServer server_;
    QString url_;
};

TEST_F(CliHistorySync, TwoBenchesRecordingAtOnceShowTheSameEventsOnceEach) {
    SBench a("bench-a", url_, server_.PassFile());
    SBench b("bench-b", url_, server_.PassFile());
    // The tables must exist before the benches record anything. One bench creates them for both,
    // as they share the database.
    const SRun init = a.Run({"history", "--init-server"});
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    EXPECT_EQ(init.out.toStdString(),
              "The history server " + url_.toStdString() + " is ready (schema version 1).\n");

    // Each round is run by both benches at the same time, and the next begins only when both have
    // ended.
    const QStringList rounds[] = {{"--simulate", "old", "info"},
                                  {"--simulate", "current", "--yes", "dmx", "--address", "9"},
                                  {"--simulate", "current", "log", "service"}};
    for (const QStringList& round : rounds) {
        std::unique_ptr<QProcess> first(a.Start(round));
        std::unique_ptr<QProcess> second(b.Start(round));
        // Both processes are already running, so waiting for the first does not hold back the
        // second.
        for (QProcess* process : {first.get(), second.get()}) {
            ASSERT_TRUE(process->waitForFinished(60000));
            EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
            // Each sent its events while it ran: nothing to tell.
            EXPECT_FALSE(process->readAllStandardError().contains("history server"));
        }
    }
    // Both sync after the last round, so that each local history also gets what the other bench
    // sent last, before the two are compared.
    const SRun syncA = a.Run({"history", "--sync"});
    EXPECT_EQ(syncA.exitCode, 0) << syncA.err.toStdString();
    EXPECT_TRUE(syncA.out.endsWith(" 0 waiting.\n")) << syncA.out.toStdString();
    const SRun syncB = b.Run({"--json", "history", "--sync"});
    EXPECT_EQ(syncB.exitCode, 0) << syncB.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(syncB.out.toUtf8()).object();
    EXPECT_EQ(report["server"].toString(), url_);
    // With -1 as the default, a missing key cannot pass for 0 waiting events.
    EXPECT_EQ(report["waiting"].toInt(-1), 0);
    EXPECT_FALSE(report["lastSync"].toString().isEmpty());
    QSet<QString> benches;
    const QSet<QString> shownByA = a.Shown(&benches);
    EXPECT_TRUE(shownByA == b.Shown());
    // Without a lower bound, two equally empty histories would pass the comparison above.
    EXPECT_GE(shownByA.size(), 8);
    EXPECT_EQ(benches, (QSet<QString>{"bench-a", "bench-b"}));
    // The benches agree with each other and also with the server: no event was lost on the way or
    // stored there twice.
    EXPECT_EQ(server_.Value("history", "SELECT count(*) FROM history_events").toLongLong(),
              shownByA.size());

    const SRun fleet = a.Run({"fleet"});
    EXPECT_EQ(fleet.exitCode, 0);
    // The sync state goes to standard error, apart from the rows on standard output.
    EXPECT_TRUE(fleet.err.contains("the history was last synced at ")) << fleet.err.toStdString();
    EXPECT_TRUE(fleet.err.contains("; 0 events wait to be sent.")) << fleet.err.toStdString();
}

TEST_F(CliHistorySync, ARefusedServerLeavesTheWorkAloneAndThePasswordUnshown) {
    const QString wrongPass = server_.PassFile() + ".wrong";
    {
        // The inner block closes the file, and so writes it out, before a run reads it. The
        // PostgreSQL client library ignores a password file that others may read, hence the
        // owner-only permissions.
        QFile file(wrongPass);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The line matches any host, port and database for the user bench. The wrong password is
        // the right one with a suffix, so the searches below would find either of them.
        file.write(QString("*:*:*:bench:%1-not\n").arg(kPassword).toUtf8());
    }
    // Puts the password after the user name in the URL. This URL goes into the settings of the
    // bench, so a run without --history-server uses it.
    const QString withPassword =
        QString(url_).replace("bench@", QString("bench:%1@").arg(kPassword));
    SBench bench("bench-a", withPassword, wrongPass);
    // Kept under the home of the bench, so that the search through its files at the end covers the
    // trace too.
    const QString trace = bench.home.filePath("telegrams.trc");

    // The URL with a password is refused, once, and the DMX address is still written.
    const SRun work = bench.Run({"--simulate", "current", "--trace", trace, "--messages", "--yes",
                                 "dmx", "--address", "12"});
    EXPECT_EQ(work.exitCode, 0) << work.err.toStdString();
    EXPECT_EQ(work.err.count("The history server's URL holds a password"), 1)
        << work.err.toStdString();
    EXPECT_TRUE(work.err.contains("in the local history and go at the next sync"));

    struct SCase {
        const char* name;
        QStringList arguments;
        const char* told;
    };
    // Each case overrides the URL from the settings with --history-server, so it gets past the
    // refusal of a URL with a password. The newer schema must stay last: it changes the
    // environment of the bench and the tables on the server, and the wrong password could not be
    // tested after it.
    const SCase cases[] = {
        {"a wrong password",
         {"--history-server", url_, "history", "--sync"},
         "The history server refused the login"},
        {"no URL",
         {"--history-server", "history.example.net", "history", "--sync"},
         "The history server's URL is not valid"},
        {"a newer schema",
         {"--history-server", url_, "history", "--init-server"},
         "The history server's tables were made by a newer version"},
    };
    std::vector<SRun> runs{work};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (QString(c.name) == "a newer schema") {
            // Made by a newer version, with the right password.
            bench.environment.insert("PGPASSFILE", server_.PassFile());
            // The first --init-server must succeed and make the tables. Only then can their
            // version be raised from 1 to 2, after which the same command has to be refused.
            ASSERT_EQ(bench.Run({"--history-server", url_, "history", "--init-server"}).exitCode,
                      0);
            ASSERT_TRUE(server_.Sql("history", "UPDATE history_schema SET version = 2"));
        }
        const SRun run = bench.Run(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QString("quantar: ") + c.told)) << run.err.toStdString();
        runs.push_back(run);
    }
    // Made after the refused runs, so that whatever they left in the history or the logs could
    // show up in the bundle.
    const SRun bundle = bench.Run({"--simulate", "current", "support-bundle", "--output",
                                   bench.home.filePath("bundle.tar.gz")});
    ASSERT_EQ(bundle.exitCode, 0) << bundle.err.toStdString();
    runs.push_back(bundle);

    // The local history kept the work; the password is in no output and no file.
    const SRun local = bench.Run({"--json", "history", "--kind", "settings"});
    // The one settings event is the DMX address written by the first run.
    EXPECT_EQ(QJsonDocument::fromJson(local.out.toUtf8()).array().size(), 1);
    for (const SRun& run : runs)
        EXPECT_FALSE((run.out + run.err).contains(kPassword)) << run.err.toStdString();
    // The archive is compressed, so a search of its raw bytes would miss the password; each member
    // is searched unpacked.
    for (const auto& [name, bytes] : ReadArchive(bench.home.filePath("bundle.tar.gz")))
        EXPECT_FALSE(bytes.contains(kPassword)) << name.toStdString();
    // Hidden files and subfolders are included, so the local history, the trace and the state
    // folder are all searched.
    QDirIterator files(bench.home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith("ZORuviziv.ini") || path.endsWith(".wrong"))
            continue;  // written by the user, not by the tool
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_FALSE(file.readAll().contains(kPassword)) << path.toStdString();
    }
}
}  // namespace
