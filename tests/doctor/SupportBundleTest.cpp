// The support bundle's writer on files that are no regular files or far too large.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "doctor/SupportBundle.h"
#include "tests/support/ArchiveReading.h"
#include "tests/support/FifoUnblocker.h"

namespace {
QByteArray Encoded(const QString& path) {
    return QFile::encodeName(path);
}

class SupportBundleFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("logs"));
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    SSupportBundleInput Input() const {
        SSupportBundleInput input;
        input.updateLogFolder = Path("logs/").toStdString();
        input.systemMessagesFolder = Path("logs/").toStdString();
        return input;
    }

    QTemporaryDir dir;
};
}  // namespace

// A 2 GiB log (sparse: it takes no room) gives its last part, up to the bound, and files.txt
// says so; the bundle reads no more of it than that part.
TEST_F(SupportBundleFiles, ALargeLogGivesItsLastPartAndSaysSo) {
    const QString log = Path("logs/2026-01-01_10-00-00_QW1_Update.log");
    const qint64 size = (qint64{2} << 30) + 100;
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        ASSERT_TRUE(file.seek(size - kBundleMaxFileBytes));
        file.write("first kept line\n");
        ASSERT_TRUE(file.seek(size - 8));
        file.write("the end\n");
    }
    const QString output = Path("b.tar.gz");
    std::string error;
    ASSERT_TRUE(WriteSupportBundle(SupportBundleEntries(Input()), output.toStdString(), error))
        << error;
    const auto files = ReadArchive(output);
    const QByteArray kept = files.at("update-logs/2026-01-01_10-00-00_QW1_Update.log");
    EXPECT_EQ(kept.size(), kBundleMaxFileBytes);
    EXPECT_TRUE(kept.startsWith("first kept line\n"));
    EXPECT_TRUE(kept.endsWith("the end\n"));
    const QString listing = QString::fromUtf8(files.at("files.txt"));
    EXPECT_TRUE(listing.contains(log + " (" + QString::number(size) +
                                 " bytes; only the last 16 MiB are taken)"))
        << listing.toStdString();
}

// Logs and settings files that are links to a FIFO or a device are named in files.txt with
// what they are, and nothing waits for them or reads them.
TEST_F(SupportBundleFiles, FilesThatAreNoRegularFilesAreNotRead) {
    const QString fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(Encoded(fifo).constData(), 0600), 0);
    const QString fifoLog = Path("logs/2026-01-02_10-00-00_QW1_Update.log");
    ASSERT_EQ(::symlink(Encoded(fifo).constData(), Encoded(fifoLog).constData()), 0);
    const QString zeroSettings = Path("zero.ini");
    ASSERT_EQ(::symlink("/dev/zero", Encoded(zeroSettings).constData()), 0);
    SSupportBundleInput input = Input();
    input.userSettingsFile = fifo.toStdString();
    input.programSettingsFile = zeroSettings.toStdString();

    const CFifoUnblocker unblocker(fifo.toStdString());
    const auto entries = SupportBundleEntries(input);
    EXPECT_FALSE(unblocker.Unblocked()) << "an open waited for a writer";
    const QString output = Path("b.tar.gz");
    std::string error;
    ASSERT_TRUE(WriteSupportBundle(entries, output.toStdString(), error)) << error;
    const auto files = ReadArchive(output);
    for (const char* name : {"update-logs/2026-01-02_10-00-00_QW1_Update.log",
                             "settings/user-ZORuviziv.ini", "settings/program-ZORuviziv.ini"})
        EXPECT_FALSE(files.count(name)) << name;
    const QString listing = QString::fromUtf8(files.at("files.txt"));
    for (const QString& line :
         {fifoLog + " cannot be read: a FIFO, no regular file",
          "settings/user-ZORuviziv.ini: " + fifo + " cannot be read: a FIFO, no regular file",
          "settings/program-ZORuviziv.ini: " + zeroSettings +
              " cannot be read: a character device, no regular file"})
        EXPECT_TRUE(listing.contains(line))
            << line.toStdString() << " in " << listing.toStdString();
}

// An output that is there and is no regular file is left as it is: the bundle used to be
// renamed over it (as root, over /dev/null).
TEST_F(SupportBundleFiles, AnOutputThatIsNoRegularFileIsRefusedAndLeftAlone) {
    const QString fifo = Path("out.tar.gz");
    ASSERT_EQ(::mkfifo(Encoded(fifo).constData(), 0600), 0);
    const QString link = Path("link.tar.gz");
    ASSERT_EQ(::symlink(Encoded(fifo).constData(), Encoded(link).constData()), 0);
    const QString folder = Path("folder.tar.gz");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System);
    const struct {
        QString path;
        const char* kind;
    } cases[] = {{fifo, "a FIFO"}, {link, "a FIFO"}, {folder, "a folder"}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(
            WriteSupportBundle(SupportBundleEntries(Input()), c.path.toStdString(), error));
        EXPECT_EQ(error, "Cannot write the support bundle " + c.path.toStdString() + ": it is " +
                             c.kind + ", no regular file.");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System), before);
    struct stat node {};
    ASSERT_EQ(::lstat(Encoded(fifo).constData(), &node), 0);
    EXPECT_TRUE(S_ISFIFO(node.st_mode));
    ASSERT_EQ(::lstat(Encoded(link).constData(), &node), 0);
    EXPECT_TRUE(S_ISLNK(node.st_mode));
}
