#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>

#include "settings/UserSettings.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/FifoUnblocker.h"

namespace {
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int BoxesStartingWith(const QString& text) {
    int count = 0;
    for (const SQuestion& box : CMessageBox::Answered())
        count += QString::fromStdString(box.text).startsWith(text) ? 1 : 0;
    return count;
}
}  // namespace

class SettingsFileFailuresTest : public WindowTest {
  protected:
    QString UserFile() const { return folder.filePath("settings/ZORuviziv.ini"); }
    void WriteUserFile(const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(folder.filePath("settings")));
        QFile file(UserFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A folder in place of the file after the start: no one can write it, not even root.
    void MakeUnwritable() {
        ASSERT_TRUE(QFile::remove(UserFile()));
        ASSERT_TRUE(QDir().mkpath(UserFile()));
    }
    // Three changes on the settings page, then the close with its position write.
    void ChangeThreeTimesAndClose() {
        Tree()->setCurrentItem(Tree()->topLevelItem(0)->child(0));
        auto* box = Find<QCheckBox>("chkSettingsJumpToNewDevices");
        for (int i = 0; i < 3; ++i)
            box->click();
        window->close();
    }
};

// The user's own file (here too big to be read) is neither taken silently nor replaced by
// the defaults: a user who switched file logging off keeps that in the file.
TEST_F(SettingsFileFailuresTest, AnUnreadableFileIsToldOnceAndLeftAsItIs) {
    QByteArray big = "[Settings]\nSaveSystemMessagesLog=0\nJumpToNewDevices=0\n";
    big.resize(CIniFile::kMaxFileBytes + 1, '\n');
    WriteUserFile(big);
    Open();
    const QString told = "The settings file " + UserFile() +
                         " was not read (larger than 1 MB): the defaults are used. The file is "
                         "left as it is.";
    EXPECT_EQ(LogText().count(told), 1) << LogText().toStdString();
    EXPECT_EQ(BoxesStartingWith(told), 1);
    ChangeThreeTimesAndClose();
    EXPECT_EQ(ReadAll(UserFile()), big) << "the file is never written";
    EXPECT_EQ(BoxesStartingWith("The settings file"), 1);
    EXPECT_EQ(BoxesStartingWith("Could not write"), 0) << "said once, at the start";
}

// A FIFO in place of the file held the window's start for ever; now it is a file that cannot
// be read, told once, and the FIFO is never replaced.
TEST_F(SettingsFileFailuresTest, AFifoInPlaceOfTheFileIsToldAndLeftAsItIs) {
    ASSERT_TRUE(QDir().mkpath(folder.filePath("settings")));
    const QByteArray fifo = QFile::encodeName(UserFile());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    {
        const CFifoUnblocker unblocker(fifo.toStdString());
        Open();
        EXPECT_FALSE(unblocker.Unblocked()) << "the start waited for a writer";
    }
    const QString told = "The settings file " + UserFile() +
                         " was not read (a FIFO, no regular file): the defaults are used. The "
                         "file is left as it is.";
    EXPECT_EQ(LogText().count(told), 1) << LogText().toStdString();
    EXPECT_EQ(BoxesStartingWith(told), 1);
    ChangeThreeTimesAndClose();
    EXPECT_EQ(BoxesStartingWith("The settings file"), 1);
    EXPECT_EQ(BoxesStartingWith("Could not write"), 0);
    struct stat node {};
    ASSERT_EQ(::lstat(fifo.constData(), &node), 0);
    EXPECT_TRUE(S_ISFIFO(node.st_mode)) << "the file is never written";
}

// A file that cannot be written fails every change alike: one box and one line for the run,
// also for the close's two keys.
TEST_F(SettingsFileFailuresTest, AFileThatCannotBeWrittenIsToldOncePerRun) {
    WriteUserFile("[Settings]\nJumpToNewDevices=1\n");
    Open();
    MakeUnwritable();
    ChangeThreeTimesAndClose();
    const QString prefix = "Could not write the settings file " + UserFile() + ": ";
    EXPECT_EQ(BoxesStartingWith(prefix), 1);
    EXPECT_EQ(LogText().count(prefix), 1) << LogText().toStdString();
}

TEST_F(SettingsFileFailuresTest, ClosingWritesThePositionOnceAndTellsOneFailure) {
    WriteUserFile("[Settings]\nJumpToNewDevices=1\n");
    Open();
    MakeUnwritable();
    window->close();
    EXPECT_EQ(BoxesStartingWith("Could not write the settings file " + UserFile() + ": "), 1);
}

TEST_F(SettingsFileFailuresTest, AReadOnlyFileIsToldOncePerRun) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes a read-only file";
    WriteUserFile("[Settings]\nJumpToNewDevices=1\n");
    ASSERT_TRUE(QFile::setPermissions(UserFile(), QFile::ReadOwner | QFile::ReadUser));
    Open();
    ChangeThreeTimesAndClose();
    EXPECT_EQ(BoxesStartingWith("Could not write the settings file " + UserFile() + ": "), 1);
    EXPECT_EQ(ReadAll(UserFile()), "[Settings]\nJumpToNewDevices=1\n");
}

// The file object alone: a batch is one write; a failure is told again once a write
// succeeded in between.
TEST(UserSettingsFileWrites, ABatchIsOneWriteAndAFailureIsToldAgainAfterASuccess) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CUserSettingsFile file(folder.path().toStdString());
    (void)file.Load({});
    std::vector<std::string> told;
    file.SetWriteFailed([&told](const std::string& text) { told.push_back(text); });
    const QString path = QString::fromStdString(file.Path());

    ASSERT_TRUE(QDir().mkpath(path));  // writes fail
    {
        const CUserSettingsFile::CWriteBatch batch(file);
        EXPECT_TRUE(file.WriteInteger(userkey::kMainFormXPos, 10));
        EXPECT_TRUE(file.WriteInteger(userkey::kMainFormYPos, 20));
        EXPECT_TRUE(told.empty()) << "nothing is written before the batch ends";
    }
    EXPECT_EQ(told.size(), 1u);
    EXPECT_FALSE(file.WriteBool(userkey::kSaveUpdateLog, false));
    EXPECT_EQ(told.size(), 1u) << "the same failure again";

    ASSERT_TRUE(QDir().rmdir(path));
    EXPECT_TRUE(file.WriteBool(userkey::kSaveUpdateLog, true));
    EXPECT_EQ(ReadAll(path), "[Settings]\nMainFormXPos=10\nMainFormYPos=20\nSaveUpdateLog=1\n");

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(file.WriteBool(userkey::kSaveUpdateLog, false));
    EXPECT_EQ(told.size(), 2u) << "a new run of failures is told";
}
