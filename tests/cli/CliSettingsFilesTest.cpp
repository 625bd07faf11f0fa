#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/cli/QuantarProcess.h"
#include "tests/support/ArchiveReading.h"

// A damaged user settings file (here: 120,000 sections, 1.1 MB) is not read by
// quantar update: it says so and takes the defaults.
TEST(CommandLineSettingsFiles, AnOversizedUserSettingsFileIsRefusedWithALine) {
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath("config/ZORuviziv"));
    const QString path = home.filePath("config/ZORuviziv/ZORuviziv.ini");
    QFile settings(path);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(("[Settings]\nUpdateLogPath=" + home.filePath("logs") + "\n").toUtf8());
    for (int i = 0; i < 120000; ++i)
        settings.write("[S" + QByteArray::number(i) + "]\n");
    settings.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DOCUMENTS_DIR", home.filePath("documents"));
    const SRun run = Quantar({"--simulate", "current", "--yes", "update"}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("The settings file " + path +
                                 " was not read (larger than 1 MB): the defaults are used."))
        << run.err.toStdString();
    EXPECT_FALSE(QDir(home.filePath("logs")).exists()) << "nothing of the file was taken";
}

namespace {
// A run that must end by itself: a program still running after the time-out is killed, so one
// that waits for ever fails the test instead of holding the suite.
SRun RunWithin(const QStringList& arguments, const QProcessEnvironment& environment,
               int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QUANTAR_CLI, arguments);
    SRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = "still running after " + QString::number(timeoutMs / 1000) + " s";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// What the user settings file is in the tests below.
enum class ENode { kFifo, kLinkToZero };

bool MakeNode(ENode node, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return node == ENode::kFifo ? ::mkfifo(name.constData(), 0600) == 0
                                : ::symlink("/dev/zero", name.constData()) == 0;
}
}  // namespace

// A FIFO in place of the user settings file held update and support-bundle for ever, deaf to
// Ctrl-C; a link to /dev/zero made support-bundle read without end. Both are now told as a
// file that cannot be read, and the run goes on with the defaults.
TEST(CommandLineSettingsFiles, AUserSettingsFileThatIsNoRegularFileHoldsNoCommand) {
    // Far more than the runs take (an update of the current fixture takes some 8 s); only a
    // program that waits for ever meets it.
    constexpr int kTimeoutMs = 60000;
    const struct {
        ENode node;
        const char* said;
    } nodes[] = {{ENode::kFifo, "a FIFO, no regular file"},
                 {ENode::kLinkToZero, "a character device, no regular file"}};
    for (const auto& node : nodes) {
        for (const bool bundle : {false, true}) {
            SCOPED_TRACE(std::string(node.said) + (bundle ? ", support-bundle" : ", update"));
            QTemporaryDir home;
            ASSERT_TRUE(QDir(home.path()).mkpath("config/ZORuviziv"));
            const QString path = home.filePath("config/ZORuviziv/ZORuviziv.ini");
            ASSERT_TRUE(MakeNode(node.node, path));
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("HOME", home.path());
            environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
            environment.insert("XDG_DOCUMENTS_DIR", home.filePath("documents"));
            const QString output = home.filePath("b.tar.gz");
            const QStringList arguments =
                bundle ? QStringList{"--simulate", "current", "support-bundle", "--output", output}
                       : QStringList{"--simulate", "current", "--yes", "update"};
            const SRun run = RunWithin(arguments, environment, kTimeoutMs);
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains("The settings file " + path + " was not read (" +
                                         node.said + "): the defaults are used."))
                << run.err.toStdString();
            if (bundle) {
                const auto files = ReadArchive(output);
                const QString listing = QString::fromUtf8(
                    files.count("files.txt") ? files.at("files.txt") : QByteArray());
                EXPECT_TRUE(listing.contains("settings/user-ZORuviziv.ini: " + path +
                                             " cannot be read: " + node.said))
                    << listing.toStdString();
                EXPECT_FALSE(files.count("settings/user-ZORuviziv.ini"));
            }
            struct stat status {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & S_IFMT, node.node == ENode::kFifo ? S_IFIFO : S_IFLNK)
                << "the file is left as it is";
        }
    }
}

// A trace to replay that is a FIFO is refused as a folder is, and nothing waits for a writer.
TEST(CommandLineSettingsFiles, AReplayOfAFifoIsRefused) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("info.trc");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const SRun run =
        RunWithin({"--replay", fifo, "info"}, QProcessEnvironment::systemEnvironment(), 30000);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Replay " + fifo + ": a FIFO, no regular file."))
        << run.err.toStdString();
}
