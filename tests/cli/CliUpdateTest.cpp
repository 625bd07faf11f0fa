/*
 * Runs check and update on simulated fixtures and compares messages, exit codes, JSON results, log
 * files and telegram traces. Plain runs go through Quantar; InterruptedQuantar signals the program
 * once a text or condition is met, QuantarOnATerminal types answers at prompts, and
 * QuantarIntoAPipeClosedAfter takes the reader away midway. Faults and delays come from changed
 * copies of the current scenario, and the delays make a step last long enough to be interrupted.
 * Whether an erase was requested is read from the trace rather than from messages. Files that a
 * test writes go into a temporary folder of its own.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "tests/cli/QuantarProcess.h"
#include "tests/cli/QuantarRuns.h"
#include "tests/cli/QuantarTerminal.h"

namespace {
// A missing file reads as empty text. Wait conditions below call this while the program runs,
// possibly before its trace exists. The file is not opened in text mode, so CR LF stays visible to
// the log checks.
QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A run whose standard output and error go into one pipe (as `2>&1 | head` has it) that is
// closed once the messages show `after`. Its exit code, -1 when a signal ended it.
int QuantarIntoAPipeClosedAfter(const QStringList& arguments, const QByteArray& after) {
    // Built before fork: between fork and execv the child should do no more than simple system
    // calls, since memory allocation there can hang if another thread held the lock.
    const CQuantarArgv command(arguments);
    int ends[2];
    // -2 keeps a failed pipe apart from the program's exit codes and from the -1 for a signal.
    if (pipe(ends) != 0)
        return -2;
    const pid_t pid = fork();
    if (pid == 0) {
        // An ignored signal stays ignored across execv, so the default must be restored on this
        // side of it.
        signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever this process does
        // With /dev/null as standard input a question meets the end of input instead of waiting
        // for someone at the keyboard.
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(ends[1], STDOUT_FILENO);
        dup2(ends[1], STDERR_FILENO);
        // If the child kept this read end, the pipe would still have a reader after the parent
        // closes its own, and the program's writes would not fail.
        close(ends[0]);
        close(ends[1]);
        execv(command.Program(), command.Argv());
        // Reached only if execv fails. _exit leaves out the exit handlers and buffered output that
        // fork copied from the test process.
        _exit(127);
    }
    // While the parent holds a write end, read never reports the end of the stream, and the loop
    // would hang if the program ended without showing the text.
    close(ends[1]);
    QByteArray seen;
    char buffer[4096];
    // The search covers everything collected so far, because the awaited text can be split between
    // two reads.
    while (!seen.contains(after)) {
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        seen.append(buffer, got);
    }
    // Closing must come before waitpid. Otherwise nothing would test the lost reader, and a
    // program filling the pipe would block while the parent waits for it.
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(seen.contains(after)) << seen.toStdString();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Bootloader requests with the sub-command in a telegram trace.
qsizetype SentBootloaderRequests(const QString& trace, const char* subCommandHex) {
    // More bytes narrow the count: "70" finds erase requests for whatever component, "70 00 83 90"
    // those for 0x9083, whose id stands low byte first.
    return trace.count(QRegularExpression(
        QString("Snd: # C: C1 L: [0-9A-F]{2} T: [0-9A-F]{2} +D: %1").arg(subCommandHex)));
}

// A copy of the example update folder beside the program.
void CopyExamples(const QString& to) {
    // A failed ASSERT leaves only this helper, which must be void for it; the calling test goes
    // on.
    const QDir examples(QFileInfo(QUANTAR_CLI).absolutePath() + "/updates");
    ASSERT_TRUE(examples.exists());
    for (const QString& name : examples.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(examples.filePath(name), to + "/" + name)) << name.toStdString();
}
}  // namespace

TEST(CommandLineUpdate, CheckListsTheExampleFilesAgainstTheInstalledVersions) {
    const SRun run = Quantar({"--simulate", "current", "--json", "check"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray list = QJsonDocument::fromJson(run.out.toUtf8()).array();
    // The order is fixed: 0 is the Primary Bootloader, 2 the Main program and 4 the Control panel.
    // Other tests index the components of a result in the same way.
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
    // The fixture has 1.74.05 and the file 1.75.00, whereas for the Primary Bootloader both sides
    // are 3.06.02.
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
    // The scenario does hold a PWM version, 2.0, but neither program on this fixture can tell it,
    // so it must not appear as known.
    EXPECT_TRUE(run.out.contains(QRegularExpression("PWM processor +not available!")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QRegularExpression("Control panel +not available!")));
    // The build number is shown with two digits, 4 as 04. The bootloader below has no build in the
    // scenario and stays at 1.20.
    EXPECT_TRUE(run.out.contains(QRegularExpression("Main program +1.65.04 +1.75.00")));
    // The two raw strings join into one pattern, and the newline at its end makes the remark the
    // last thing on the row.
    EXPECT_TRUE(run.out.contains(QRegularExpression(
        R"(Primary Bootloader +1\.20 +3\.06\.02 +QL_PrBo_3\.06\.02\.hey \(newer\) \(not )"
        R"(possible with the installed bootloaders\)\n)")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QRegularExpression(
        R"(PWM processor .*\(not possible with the installed bootloaders\)\n)")));
    // A dot does not match a newline, so this looks at the main program's own row although other
    // rows carry the remark.
    EXPECT_FALSE(run.out.contains(QRegularExpression("Main program .*installed bootloaders")));
}

TEST(CommandLineUpdate, UpdateWithYesFinishesAndWritesTheLog) {
    QTemporaryDir logs;
    const SRun run = Quantar(
        {"--simulate", "current", "--json", "--yes", "update", "--log-folder", logs.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::string err = run.err.toStdString();
    EXPECT_TRUE(run.err.contains(
        "The update process of QL-Wash (QLW-250314-0001) will start now (--yes answers Yes)!"))
        << err;
    EXPECT_FALSE(run.err.contains("clicking")) << err;
    EXPECT_TRUE(run.err.contains("+++ Programming Main program +++")) << err;
    // Without --select only components with a newer file are written.
    EXPECT_FALSE(run.err.contains("+++ Programming Primary Bootloader +++")) << "up to date";
    EXPECT_TRUE(run.err.contains("total 100%")) << err;
    EXPECT_TRUE(run.err.contains("Update process finished successfully!")) << err;
    const QJsonArray result = QJsonDocument::fromJson(run.out.toUtf8()).array();
    // One entry for each fixture updated, here a single one.
    ASSERT_EQ(result.size(), 1) << run.out.toStdString();
    EXPECT_EQ(result[0].toObject()["result"].toInt(), 0);
    EXPECT_EQ(result[0].toObject()["mainVersion"].toString(), "1.75.00") << "read again";

    // The name carries the fixture's serial. What stands before it is left open because it differs
    // from run to run.
    const QStringList files = QDir(logs.path()).entryList({"*_QLW-250314-0001_Update.log"});
    ASSERT_EQ(files.size(), 1);
    QFile log(logs.filePath(files[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Log lines end in CR LF, while the same messages on standard error end in a plain newline.
    EXPECT_TRUE(text.startsWith("+++ Initializing update process +++\r\n"));
    EXPECT_TRUE(text.endsWith("Update process finished successfully!\r\n"));
}

TEST(CommandLineUpdate, TheLogGoesToTheWindowsUpdateLogFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath("config/ZORuviziv"));
    QFile settings(home.filePath("config/ZORuviziv/ZORuviziv.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The folder has a blank in its name and is not created here, so the program must read the
    // path whole and make the folder itself.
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
    // Neither --yes nor an answer is given, which must count as No.
    const SRun run = Quantar({"--simulate", "current", "update", "--log-folder", logs.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Please note: The update process must not be interrupted!"));
    // A terminal has no button: the warning names the answer it waits for.
    EXPECT_TRUE(run.err.contains("will start once you answer Yes!")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("clicking")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Update not started."));
    EXPECT_FALSE(run.err.contains("Initializing update process"));
    // The log is created when an update starts, so a declined one leaves no empty file behind.
    EXPECT_TRUE(QDir(logs.path()).entryList(QDir::Files).isEmpty());
}

TEST(CommandLineUpdate, TickingAnUpToDateComponentAsksFirst) {
    // Naming a component that is up to date brings a question. As nobody answers, the component is
    // dropped, and with it the whole selection.
    const SRun refused = Quantar({"--simulate", "current", "update", "--select", "9081"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(
        refused.err.contains("Installed version is up-to-date!\n\nThe currently installed "
                             "version 3.06.02 (Nov 04 2024 09:12:40) of the Primary "
                             "Bootloader is up-to-date!"))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("Nothing selected for the update"));

    // "main" is no accepted value, although "main-program" is. It is turned down as a usage error
    // with exit code 2, not 1 as for an update that did not start.
    const SRun bad = Quantar({"--simulate", "current", "update", "--select", "main"});
    EXPECT_EQ(bad.exitCode, 2) << "a usage error";
    EXPECT_TRUE(bad.err.contains("--select: takes"));
}

TEST(CommandLineUpdate, AllUpdatesEveryFixtureAndReportsPerSerial) {
    // --simulate without a name brings several fixtures, which update would refuse to choose from;
    // --all takes them together.
    const SRun run = Quantar({"--simulate", "--yes", "update", "--all", "--no-log"});
    // The exit code stays 0 although the old fixture skips three components: leaving out what
    // cannot be written is not a failure as long as nobody selected it by name.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::string out = run.out.toStdString();
    // A row a fixture in the closing summary: name, serial, first component, time, result.
    EXPECT_TRUE(run.out.contains(QRegularExpression(" QW25030001 .* s +finished\n"))) << out;
    // "finished" directly before the newline means that nothing was left out for this fixture; the
    // old one has more text there.
    EXPECT_TRUE(run.out.contains(QRegularExpression(" QW24080007 .* s +finished\n"))) << out;
    // The old fixture's bootloaders take its main program only.
    EXPECT_TRUE(run.out.contains(QRegularExpression(
        " QW19110042 .* s +finished; left out, not possible with the installed bootloaders: "
        "Primary Bootloader, Secondary Bootloader, PWM processor\n")))
        << out;
    EXPECT_TRUE(
        run.out.contains(QRegularExpression("Main program 1\\.66\\.04 -> 1\\.75\\.00 "
                                            "\\(updated\\)")))
        << out;
    EXPECT_TRUE(run.err.contains(
        "Left out of the update of QL-Wash (QLW-191021-0042): the Primary "
        "Bootloader, not possible with the installed bootloaders. The installed Primary "
        "Bootloader 1.20 takes no update of version 3 or later directly, so it cannot be "
        "updated to 3.06.02. An update to a version 2 must come first."))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(
        "Left out of the update of QL-Wash (QLW-191021-0042): the PWM processor, "
        "not possible with the installed bootloaders. The installed Secondary Bootloader 1.05 "
        "writes the PWM processor only together with an update of the Secondary Bootloader, "
        "which cannot be updated to 3.09.00 directly."))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Not possible to update")) << "nothing refused at the start";
}

// The current fixture with a component whose programming ends with the given status.
QString FailingScenario(QTemporaryDir& dir, const char* pgmId, int status) {
    // Starts from the shipped scenario, so the fixture differs from current in the fault alone.
    QFile current(QUANTAR_SCENARIOS "/current.json");
    EXPECT_TRUE(current.open(QIODevice::ReadOnly));
    QJsonObject scenario = QJsonDocument::fromJson(current.readAll()).object();
    QJsonObject faults = scenario["faults"].toObject();
    faults["programmingStatus"] = QJsonObject{{pgmId, status}};
    // toObject gave a copy, so the changed faults must be put back. Faults the scenario already
    // had are kept.
    scenario["faults"] = faults;
    QFile file(dir.filePath("failing.json"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(scenario).toJson());
    // The file is closed when it goes out of scope here, so its content is complete before the
    // caller starts the program. It lives as long as the caller's folder.
    return file.fileName();
}

TEST(CommandLineUpdate, OnlyAFailedOptionalComponentIsTakenLightly) {
    // The same fault is put on two components. 0x9103 is optional, so the run still ends with exit
    // code 0 and "updated"; 0x9083 is not, so the run fails and the fixture is left without its
    // main program.
    struct SCase {
        const char* pgmId;
        const char* select;
        int exitCode;
        const char* said;
        int component;  // in the update list
        const char* status;
        const char* text;
    } cases[] = {
        {"0x9103", "9090,9103", 0, "failed for an optional component! Error -35", 4, "updated",
         "finished, but an optional component failed: error -35: Programming failed"},
        {"0x9083", "9083", 1, "Firmware update of QL-Wash (QLW-250314-0001) failed! Error -35", 2,
         "failed",
         "error -35: Programming failed; the fixture has no main program: run the update again "
         "to complete it"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pgmId);
        QTemporaryDir dir;
        const SRun run = Quantar({"--simulate", FailingScenario(dir, c.pgmId, 1), "--yes", "--json",
                                  "update", "--select", c.select, "--log-folder", dir.path()});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).array()[0].toObject();
        EXPECT_EQ(result["status"].toString(), c.status);
        EXPECT_EQ(result["text"].toString(), c.text);
        EXPECT_EQ(result["name"].toString(), "QL-Wash (QLW-250314-0001)");
        const QJsonObject component = result["components"].toArray()[c.component].toObject();
        EXPECT_EQ(component["pgmId"].toString(), c.pgmId);
        // The component is reported as failed even where the fixture as a whole counts as updated.
        EXPECT_EQ(component["result"].toString(), "failed");
    }
}

TEST(CommandLineUpdate, AFileWithoutAnImageIsNeitherChosenNorErasedFor) {
    QTemporaryDir dir;
    CopyExamples(dir.path());
    // Its block still claims 1.75.00, newer than the fixture's main program.
    QFile main(dir.filePath("QL_Main_1.75.00.hey"));
    // 64 bytes keep the version information at the start of the file and cut off the image behind
    // it.
    ASSERT_TRUE(main.resize(64));
    const QString noImage =
        "The update file QL_Main_1.75.00.hey holds no firmware image!\n\nIt has only its "
        "version information, so the Main program cannot be updated from it.";
    // "newer" arrives at the file by comparing versions, "9083" by naming the component. Both ways
    // must end in the same refusal.
    for (const char* select : {"newer", "9083"}) {
        SCOPED_TRACE(select);
        // Each round has a trace of its own, so a count cannot include telegrams of the other.
        const QString trace = dir.filePath(QString("trace-%1.txt").arg(select));
        const SRun run = Quantar({"--simulate", "current", "--yes", "--trace", trace, "update",
                                  "--folder", dir.path(), "--select", select, "--no-log"});
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(noImage)) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("Do you want")) << "nothing to ask";
        EXPECT_FALSE(run.err.contains("Initializing update process"));
        // The missing image must be noticed before the erase. Noticed later, the fixture would
        // have lost its main program with nothing to write in its place.
        EXPECT_EQ(SentBootloaderRequests(ReadAll(trace), "70"), 0) << "no erase";
    }
    // check still lists the file with its version and marks it, so a user sees why update refuses
    // it.
    const SRun check = Quantar({"--simulate", "current", "check", "--folder", dir.path()});
    EXPECT_TRUE(check.out.contains(
        QRegularExpression("Main program +1.74.05 +1.75.00 +QL_Main_1.75.00.hey \\(no image!\\)")))
        << check.out.toStdString();
}

TEST(CommandLineUpdate, CtrlCDuringTheControlPanelsTransferEndsAsCancelled) {
    QTemporaryDir dir;
    // The lambda changes the scenario before it is written to the folder. At 200 ms a block the
    // transfer is still running when the signal arrives.
    const QString scenario = CurrentScenarioWith(dir, [](QJsonObject& s) {
        s["timing"] = QJsonObject{{"blockWriteMs", 200}};  // time to press it
    });
    // The awaited text ends with the erase's "done!", so the signal falls into the transfer, where
    // cancelling is allowed. During the erase it would be turned down.
    const SRun run = InterruptedQuantar(
        {"--simulate", scenario, "--yes", "--json", "update", "--select", "9103", "--no-log"},
        "+++ Programming Control Panel +++\nOpen file QL_Panel_1.13.00.hey\nErasing Flash... "
        "done!\n");
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const std::string err = run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Stop firmware update of QL-Wash (QLW-250314-0001).")) << err;
    EXPECT_TRUE(run.err.contains("Transfering QL_Panel_1.13.00.hey... cancelled!")) << err;
    EXPECT_TRUE(run.err.contains("\nUpdate process cancelled!\n")) << err;
    EXPECT_TRUE(run.err.contains("Firmware update of QL-Wash (QLW-250314-0001) cancelled!")) << err;
    // A cancel must be told as such and not as a failure with an error number.
    EXPECT_FALSE(run.err.contains("Error 1")) << err;
    const QJsonArray result = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(result.size(), 1) << run.out.toStdString();
    // The exit code is 1 for a failure as well, so scripts need this field to tell a cancel apart.
    EXPECT_TRUE(result[0].toObject()["cancelled"].toBool());
    EXPECT_EQ(result[0].toObject()["text"].toString(), "Update process cancelled!");
}

// Ctrl-C while the main program is written, at a terminal: the cancel would leave the fixture
// without its main program, so the first press asks back and the update goes on; a second
// press soon after cancels, and the end says what the fixture is left with.
TEST(CommandLineUpdate, CtrlCThatWouldLeaveNoMainProgramIsAskedBackAtATerminal) {
    QTemporaryDir dir;
    const QString scenario = CurrentScenarioWith(dir, [](QJsonObject& s) {
        s["timing"] = QJsonObject{{"blockWriteMs", 40}};  // time to press it
    });
    // There is no --yes among the arguments, so the start has to be confirmed at this prompt.
    const QByteArray start = "[y/N] ";
    const QByteArray writing = "] Main program: file";  // its progress bar
    // Used twice: as the end of the expected warning and as the sign to press Ctrl-C the second
    // time.
    const QByteArray asked = "Press Ctrl-C again within 10 s to cancel all the same.";
    const QByteArray warning =
        "Cancelling now leaves the QL-Wash (QLW-250314-0001) without a main program: it then "
        "runs only its bootloader and cannot be used until an update writes its Main program. " +
        asked;
    const QStringList arguments = {"--simulate", scenario,       "update",
                                   "--select",   "main-program", "--no-log"};
    {
        SCOPED_TRACE("one press");
        // Each pair is a text to wait for and the keys then typed: \r is Enter and \x03 is Ctrl-C.
        // The press waits for the progress bar, so the main program is already being written.
        const STerminalRun run =
            QuantarOnATerminal(arguments, 120, {{start, "y\r"}, {writing, "\x03"}});
        const std::string output = run.output.toStdString();
        EXPECT_TRUE(run.output.contains(warning)) << output;
        EXPECT_FALSE(run.output.contains("Stop firmware update")) << output;
        EXPECT_TRUE(run.output.contains("Update process finished successfully!")) << output;
        EXPECT_EQ(run.exitCode, 0) << output;
    }
    {
        SCOPED_TRACE("two presses");
        // The second press waits for the question itself, so it follows well within the 10 s.
        const STerminalRun run = QuantarOnATerminal(
            arguments, 120, {{start, "y\r"}, {writing, "\x03"}, {asked, "\x03"}});
        const std::string output = run.output.toStdString();
        EXPECT_TRUE(run.output.contains(warning)) << output;
        EXPECT_TRUE(run.output.contains("Stop firmware update of QL-Wash (QLW-250314-0001)."))
            << output;
        EXPECT_TRUE(run.output.contains("Update process cancelled!")) << output;
        EXPECT_TRUE(run.output.contains("Run the update again to complete it")) << output;
        EXPECT_EQ(run.exitCode, 1) << output;
    }
}

TEST(CommandLineUpdate, CtrlCDuringAnEraseNamesTheComponentBeingErased) {
    QTemporaryDir dir;
    const QString scenario = CurrentScenarioWith(dir, [](QJsonObject& s) {
        // Three seconds give the test time to find the erase request in the trace while the erase
        // is still running.
        s["timing"] = QJsonObject{{"eraseMs", 3000}};
    });
    // Ctrl-C once the erase request of the main program has gone out, as the trace shows.
    const QString trace = dir.filePath("trace.txt");
    // The condition ignores the messages passed to it and reads the trace, which shows that the
    // request has really been sent.
    const SRun run = InterruptedQuantar(
        {"--simulate", scenario, "--yes", "--trace", trace, "update", "--select", "9083",
         "--no-log"},
        [&](const QString&) { return SentBootloaderRequests(ReadAll(trace), "70 00 83 90") > 0; });
    const std::string err = run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains("Cancelling the update of QL-Wash (QLW-250314-0001) is not possible "
                         "now: the flash of the Main program is being erased. Press Ctrl-C "
                         "again later."))
        << err;
    // The message must name the component in work, the Main program, and not another one.
    EXPECT_FALSE(run.err.contains("primary bootloader")) << err;
    // A signal that is turned down leaves no mark on the result: the update goes on to its end.
    EXPECT_EQ(run.exitCode, 0) << "not cancelled: " << err;
    EXPECT_TRUE(run.err.contains("Update process finished successfully!")) << err;
}

// Asked for by name, what the bootloaders cannot take refuses the fixture's update before
// anything is sent, and says which component and why.
TEST(CommandLineUpdate, ASelectOfWhatTheBootloadersCannotTakeIsRefusedBeforeAnythingIsSent) {
    // In the first case 9083 alone would be possible, but 9081 beside it refuses the whole
    // selection. This differs from a run without --select, which leaves out such components and
    // updates the rest.
    const struct {
        const char* select;
        const char* told;
    } cases[] = {
        {"9083,9081",
         "--select 0x9081: the Primary Bootloader of QL-Wash (QLW-191021-0042) is not possible "
         "with the installed bootloaders. The installed Primary Bootloader 1.20 takes no update "
         "of version 3 or later directly, so it cannot be updated to 3.06.02."},
        {"9090",
         "--select 0x9090: the PWM processor of QL-Wash (QLW-191021-0042) is not possible with "
         "the installed bootloaders. The installed Secondary Bootloader 1.05 writes the PWM "
         "processor only together with an update of the Secondary Bootloader, which cannot be "
         "updated to 3.09.00 directly."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        QTemporaryDir dir;
        const QString trace = dir.filePath("trace.txt");
        const SRun run = Quantar({"--simulate", "old", "--yes", "--json", "--trace", trace,
                                  "update", "--select", c.select, "--no-log"});
        EXPECT_EQ(run.exitCode, 1);
        const std::string err = run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.told)) << err;
        EXPECT_FALSE(run.err.contains("Initializing update process")) << err;
        EXPECT_FALSE(run.err.contains("Please note")) << "no start, no warning";
        for (const char* request : {"70", "77"})  // no erase, no jump
            EXPECT_EQ(SentBootloaderRequests(ReadAll(trace), request), 0) << request;
        const QJsonArray result = QJsonDocument::fromJson(run.out.toUtf8()).array();
        // A refused fixture still has its entry in the result, so a script finds the reason there
        // without reading standard error.
        ASSERT_EQ(result.size(), 1) << run.out.toStdString();
        EXPECT_EQ(result[0].toObject()["result"].toInt(), -300);
        EXPECT_EQ(result[0].toObject()["status"].toString(), "not started");
        EXPECT_TRUE(result[0].toObject()["text"].toString().contains(c.told));
    }
}

TEST(CommandLineUpdate, AnInvalidPgmIdNamesTheFileAndTheKey) {
    // %1 stands for the path of the description file. $90G3 is no hexadecimal number because of
    // its G, and the wildcard [QL opens a set that is never closed. The valid pixMain of the
    // second case does not rescue the file.
    const struct {
        const char* description;
        const char* said;
    } cases[] = {
        {"[Update_Quantar QL]\npixPrBo=$9081\npixMain=$90G3\n",
         "Fatal error -204: Invalid PgmId in update description file %1 (key pixMain)!"},
        {"[Update_Quantar QL]\nFileWildcards=*.hey;[QL\npixMain=$9083\n",
         "Fatal error -205: Invalid file wildcards in update description file %1 (key "
         "FileWildcards)!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        QTemporaryDir dir;
        CopyExamples(dir.path());
        QFile ini(dir.filePath("Update_Quantar QL.ini"));
        // Truncate replaces the copied description entirely, so none of its valid entries remain
        // after the new text.
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(c.description);
        ini.close();
        const SRun run = Quantar({"--simulate", "current", "check", "--folder", dir.path()});
        EXPECT_EQ(run.exitCode, 1);
        // Counting instead of searching makes a message that is printed twice fail as well.
        EXPECT_EQ(run.err.count(QString(c.said).arg(ini.fileName())), 1) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("QRegularExpression")) << "one message, no Qt warnings";
    }
}

TEST(CommandLineUpdate, AFileTooShortToNameItsComponentIsListedAndNothingStarts) {
    QTemporaryDir dir;
    CopyExamples(dir.path());
    QFile main(dir.filePath("QL_Main_1.75.00.hey"));
    // At 2 bytes even the component is unknown, unlike the file cut to 64 bytes above. The list
    // therefore shows a question mark where a component would stand.
    ASSERT_TRUE(main.resize(2));
    const SRun check = Quantar({"--simulate", "current", "check", "--folder", dir.path()});
    // Listing such a file is no failure of check; only update, below, ends with exit code 1.
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_TRUE(
        check.out.contains(QRegularExpression("\\? +QL_Main_1\\.75\\.00\\.hey \\(too short!\\)")))
        << check.out.toStdString();
    const SRun run =
        Quantar({"--simulate", "current", "--yes", "update", "--folder", dir.path(), "--no-log"});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains("The update file QL_Main_1.75.00.hey is too short to name its "
                         "component (2 bytes)!"))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Initializing update process"));
    EXPECT_FALSE(run.out.contains("finished")) << run.out.toStdString();
}

// `quantar update 2>&1 | head`: the reader is gone long before the update ends. The update
// goes on to its end with its output dropped, and its log and batch report are written.
TEST(CommandLineUpdate, AClosedPipeEndsNeitherTheUpdateNorItsLogAndReport) {
    QTemporaryDir dir;
    // 5 ms a block is short enough for a quick test and still leaves output to be written after
    // the pipe is closed.
    const QString scenario = CurrentScenarioWith(dir, [](QJsonObject& s) {
        s["timing"] = QJsonObject{{"blockWriteMs", 5}};  // lines to write after the close
    });
    const QString logs = dir.filePath("logs");
    // The reader leaves during the first erase, before a block has been written, so nearly the
    // whole update runs without one.
    const int exitCode = QuantarIntoAPipeClosedAfter(
        {"--simulate", scenario, "--yes", "update", "--log-folder", logs}, "Erasing Flash...");
    // A program ended by SIGPIPE would give -1 here.
    EXPECT_EQ(exitCode, 0) << "not ended by SIGPIPE";
    // With the output gone, the files in the log folder are the only witness that the update
    // reached its end.
    const QStringList updateLogs = QDir(logs).entryList({"*_Update.log"});
    ASSERT_EQ(updateLogs.size(), 1);
    const QString log = ReadAll(QDir(logs).filePath(updateLogs[0]));
    EXPECT_TRUE(log.contains("All updates done!")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("Update process finished successfully!\r\n")) << log.toStdString();
    EXPECT_EQ(QDir(logs).entryList({"UpdateBatch_*.csv"}).size(), 1);
}

// The terminal closed or the SSH link dropped: SIGHUP is taken as SIGTERM and Ctrl-C are, a
// cancel where cancelling is allowed and a wait for the end where it is not.
TEST(CommandLineUpdate, AHangUpCancelsWhereAllowedAndElseWaitsForTheEnd) {
    QTemporaryDir dir;
    const QString trace = dir.filePath("trace.txt");
    const struct SCase {
        const char* timing;
        // Receives the messages so far. The first condition reads them; the second ignores them
        // and looks into the trace.
        std::function<bool(const QString&)> ready;  // the hang-up comes once this is true
        int exitCode;
        // A cancelled log ends without a line break, a finished one with CR LF, and endsWith tells
        // the two apart.
        QString logEnd;
        QString said;
    } cases[] = {
        {"blockWriteMs",
         [](const QString& err) {
             return err.contains("Open file QL_Panel_1.13.00.hey\nErasing Flash... done!\n");
         },
         1, "Update process cancelled!", "Stop firmware update of QL-Wash (QLW-250314-0001)."},
        // Once the control panel's erase request has gone out, as the trace shows.
        {"eraseMs",
         [&](const QString&) { return SentBootloaderRequests(ReadAll(trace), "70 00 03 91") > 0; },
         0, "Update process finished successfully!\r\n",
         "the flash of the Control panel is being erased"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.timing);
        const QString scenario = CurrentScenarioWith(dir, [&](QJsonObject& s) {
            // timing is a plain C string, so it is compared through std::string; == on two
            // pointers would compare addresses. The erase gets 3000 ms, the block write 200 ms.
            s["timing"] = QJsonObject{{c.timing, c.timing == std::string("eraseMs") ? 3000 : 200}};
        });
        // A folder for each case, as exactly one log is expected in it.
        const QString logs = dir.filePath(QString("logs-") + c.timing);
        // Both cases share one trace file, and both erase the control panel. A request left over
        // from the first case would meet the second condition before its erase has begun.
        QFile::remove(trace);
        const SRun run = InterruptedQuantar({"--simulate", scenario, "--yes", "--trace", trace,
                                             "update", "--select", "9103", "--log-folder", logs},
                                            c.ready, SIGHUP);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        const QStringList updateLogs = QDir(logs).entryList({"*_Update.log"});
        ASSERT_EQ(updateLogs.size(), 1);
        const QString log = ReadAll(QDir(logs).filePath(updateLogs[0]));
        // Present in both cases: the fixture is restarted after a cancel too.
        EXPECT_TRUE(log.contains("Wait for restart...")) << log.toStdString();
        EXPECT_TRUE(log.endsWith(c.logEnd)) << log.toStdString();
    }
}

// Every component written, the fixture being restarted: a Ctrl-C now has nothing to cancel.
TEST(CommandLineUpdate, CtrlCAfterAllUpdatesDoneLeavesTheUpdateFinished) {
    QTemporaryDir dir;
    // The signal comes after the last write and before the program ends, while the restart is
    // under way.
    const SRun run = InterruptedQuantar({"--simulate", "current", "--yes", "--json", "update",
                                         "--select", "9103", "--log-folder", dir.path()},
                                        "All updates done!\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::string err = run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains("Nothing is left to cancel in the update of QL-Wash "
                         "(QLW-250314-0001)"))
        << err;
    EXPECT_FALSE(run.err.contains("Stop firmware update")) << err;
    EXPECT_TRUE(run.err.contains("Update process finished successfully!")) << err;
    EXPECT_FALSE(run.err.contains("cancelled")) << err;
    const QJsonArray result = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(result.size(), 1) << run.out.toStdString();
    // The signal must leave no trace in the result either: not cancelled, and "updated" as without
    // it.
    EXPECT_FALSE(result[0].toObject()["cancelled"].toBool());
    EXPECT_EQ(result[0].toObject()["status"].toString(), "updated");
}
