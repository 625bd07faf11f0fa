/*
 * Tests the message log in its text widget and the copy of it kept in a file. MessageLogTest
 * attaches a log to a bare text edit and reads the text, colours, selection and scroll position
 * back from it. SystemMessagesFileTest opens the whole window, adds lines through the window's log
 * and reads the file whose name the window reports. Old files and settings are put in place before
 * Open(), because they take effect at start.
 */
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>

#include "app/CBrowseFolderDlg.h"
#include "app/CRELog.h"
#include "tests/app/WindowFixture.h"

class MessageLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A widget may be created only once the application object exists, which is why the edit
        // is made here and not as a plain member.
        EnsureApplication();
        owned = std::make_unique<QPlainTextEdit>();
        log.Attach(owned.get());
    }
    std::unique_ptr<QPlainTextEdit> owned;
    QPlainTextEdit& edit() { return *owned; }
    // Declared after the edit it writes to, so it is destroyed first and does not outlive it.
    CRELog log;
};

TEST_F(MessageLogTest, ALineIsTheTimeABlankAndTheTextAnEmptyTextAnEmptyLine) {
    log.Add(std::string("first <b>line</b>"));
    log.Add(std::string(""));
    log.Add(std::string("third"), logstyle::kBold, logcolour::kRed);
    const QStringList lines = edit().toPlainText().split('\n');
    // Each Add() ends its line, so three calls leave three lines and an empty piece after the last
    // line break.
    ASSERT_EQ(lines.size(), 4);  // the last is the empty end
    EXPECT_TRUE(
        QRegularExpression("^\\d\\d:\\d\\d:\\d\\d first <b>line</b>$").match(lines[0]).hasMatch())
        << lines[0].toStdString();
    // An empty text gets no time either, so it can serve as a spacer.
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d third$").match(lines[2]).hasMatch());
    QTextCursor cursor(edit().document()->findBlockByNumber(2));
    // A cursor reports the format of the character before it, so it has to step past the first
    // character of the line.
    cursor.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    // The next line is plain again.
    log.Add(std::string("fourth"), logcolour::kNavy);
    // Block 3 was the empty end after three lines; the fourth text fills it. It must not inherit
    // the bold of the line above.
    QTextCursor navy(edit().document()->findBlockByNumber(3));
    navy.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(navy.charFormat().foreground().color(), QColor(0, 0, 0x80));
    EXPECT_NE(navy.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(MessageLogTest, KeepsTheUserSelectionAndScrollsOnlyWhenTheEndWasInView) {
    // Small enough that 100 lines do not fit. Without a range to scroll, value and maximum would
    // both be 0 and the checks would pass whatever the log did.
    edit().resize(400, 200);
    edit().show();
    for (int i = 0; i < 100; ++i)
        log.Add("line " + std::to_string(i));
    QScrollBar* bar = edit().verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());

    // The selection first: setting it scrolls it into view.
    QTextCursor selection(edit().document()->findBlockByNumber(5));
    // Selects the whole line, its time included, which is why the checks below look at the end of
    // the selected text only.
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    edit().setTextCursor(selection);
    edit().setFocus();
    // Away from the end, as if the user were reading further up: the next line must leave the view
    // at 10.
    bar->setValue(10);
    log.Add(std::string("one more"));
    EXPECT_EQ(bar->value(), 10);
    EXPECT_TRUE(edit().textCursor().selectedText().endsWith("line 5"));

    // Back at the end, the view has to follow: the new line raises the maximum and the value must
    // rise with it. The selection stays through both cases.
    bar->setValue(bar->maximum());
    log.Add(std::string("and another"));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(edit().textCursor().selectedText().endsWith("line 5"));
}

class SystemMessagesFileTest : public WindowTest {
  protected:
    // Reads the file afresh on each call, while the log may still have it open, so it shows what
    // has reached the file so far.
    QString FileText(const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    QString LogFile() const {
        return QString::fromStdString(window->Settings().systemMessagesLogPath);
    }
};

TEST_F(SystemMessagesFileTest, StartsFromTheBeginningAndUntickTickAppendsToTheSameFile) {
    Open();
    const QString name = window->SystemMessagesLog().FileName();
    // The program's own log is state, not a document of the user's.
    EXPECT_TRUE(name.startsWith(folder.filePath("state") + "/"));
    EXPECT_TRUE(name.endsWith("_SysMsg.log"));
    window->Log().Add(std::string("before"));
    // Kept for later: the text after logging is switched off and on again must begin with exactly
    // this.
    const QString start = FileText(name);
    EXPECT_TRUE(start.contains("Program settings loaded."));  // logged before the file opened
    EXPECT_TRUE(start.contains(" Log System Messages to " + name));
    EXPECT_TRUE(start.contains(" before\n"));

    // Opens the settings page by selecting its node, as a user would, before its check box is
    // clicked.
    Tree()->setCurrentItem(Tree()->topLevelItem(0)->child(0));
    auto* box = Find<QCheckBox>("chkSettingsSaveSystemMessagesLog");
    ASSERT_TRUE(box->isChecked());
    // The first click stops the copy and the second starts it again. The line added in between
    // goes to the window's log but must not turn up in the file, not even once the copy is running
    // again.
    box->click();
    window->Log().Add(std::string("in between"));
    box->click();
    window->Log().Add(std::string("after"));

    EXPECT_EQ(window->SystemMessagesLog().FileName(), name);
    const QString text = FileText(name);
    // Had the file been emptied or begun anew on the second click, its earlier content would be
    // gone.
    EXPECT_TRUE(text.startsWith(start));
    EXPECT_TRUE(text.contains(" Stop System Messages file logging.\n"));
    EXPECT_FALSE(text.contains("in between"));
    EXPECT_TRUE(text.contains(" Start System Messages file logging.\n"));
    EXPECT_TRUE(text.contains(" after\n"));
    EXPECT_TRUE(SettingsFileText().contains("SaveSystemMessagesLog=1"));
    // Counts the files too: a new file for the second start would make two.
    EXPECT_EQ(QDir(folder.filePath("state")).entryList({"*_SysMsg.log"}).size(), 1);
    EXPECT_TRUE(QDir(folder.filePath("documents")).entryList({"*_SysMsg.log"}).isEmpty());
}

// At start the files older than the user's days go; younger ones, other names, links and
// files the user named alike stay.
TEST_F(SystemMessagesFileTest, FilesOlderThanTheKeptDaysAreRemovedAtStart) {
    const QDir state(folder.filePath("state"));
    ASSERT_TRUE(state.mkpath("."));
    // Ages are set as modification times relative to now, while the dates in the names stay fixed,
    // so the test gives the same result on any day.
    const QDateTime now = QDateTime::currentDateTime();
    struct SCase {
        const char* name;
        int daysOld;
        bool kept;
    };
    // The first three rows test the age around the limit of 30 days: 31 goes, 29 stays. The other
    // three are 40 days old, so it can only be their names that keep them.
    const std::vector<SCase> cases = {
        {"2026-01-01_10-00-00_SysMsg.log", 40, false},
        {"2026-02-01_10-00-00_SysMsg.log", 31, false},
        {"2026-03-01_10-00-00_SysMsg.log", 29, true},
        {"notes_SysMsg.log", 40, true},                    // not a name this program writes
        {"2026-01-01_10-00-00_SysMsg.log.bak", 40, true},  // nor this
        {"2026-01-01_10-00-00_Update.log", 40, true},      // another log
    };
    for (const SCase& c : cases) {
        QFile file(state.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\n");
        file.flush();  // else the write at close sets the time anew
        ASSERT_TRUE(file.setFileTime(now.addDays(-c.daysOld), QFileDevice::FileModificationTime));
    }
    // A link to an old file of ours elsewhere is no file of this folder.
    QDir().mkpath(folder.filePath("elsewhere"));
    QFile target(folder.filePath("elsewhere/2025-01-01_10-00-00_SysMsg.log"));
    // Nothing is written to this file, so closing it does not renew the time set below, and no
    // flush is needed.
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    ASSERT_TRUE(target.setFileTime(now.addDays(-90), QFileDevice::FileModificationTime));
    target.close();
    // The link's name fits and its target is 90 days old, so following the link would make it look
    // like a file to remove.
    ASSERT_TRUE(QFile::link(target.fileName(), state.filePath("2025-01-01_10-00-00_SysMsg.log")));

    Open();
    for (const SCase& c : cases)
        EXPECT_EQ(QFileInfo::exists(state.filePath(c.name)), c.kept) << c.name;
    // Asks about the link itself; a plain exists() would follow it and answer for the target.
    EXPECT_TRUE(QFileInfo(state.filePath("2025-01-01_10-00-00_SysMsg.log")).isSymLink());
    EXPECT_TRUE(target.exists());
    // The two are the files of 40 and 31 days; the link must not add to the count.
    EXPECT_TRUE(
        Logged("Removed 2 system messages files older than 30 days from " + state.path() + "/."))
        << LogText().toStdString();
}

// The user's days count; 0 keeps every file.
TEST_F(SystemMessagesFileTest, TheKeptDaysAreTheUsersSetting) {
    const QDir state(folder.filePath("state"));
    ASSERT_TRUE(state.mkpath("."));
    // Eight days lie between the 7 set further down and the 30 of the test above, so a removal
    // shows that the setting was read. Taken literally, 0 days would remove it too, but 0 has to
    // mean keep.
    QFile old(state.filePath("2026-01-01_10-00-00_SysMsg.log"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addDays(-8),
                                QFileDevice::FileModificationTime));
    old.close();
    QDir().mkpath(folder.filePath("settings"));
    QFile settings(folder.filePath("settings/ZORuviziv.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\nSystemMessagesLogKeepDays=0\n");
    settings.close();
    Open();
    EXPECT_TRUE(old.exists()) << "0 keeps every file";
    // Ends the first run before the settings are rewritten, so that the next Open() is a real
    // start that reads them again.
    window.reset();

    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write("[Settings]\nSystemMessagesLogKeepDays=7\n");
    settings.close();
    Open();
    EXPECT_FALSE(old.exists()) << "older than 7 days";
    // One file, so the message says "file" where the test above expects "files".
    EXPECT_TRUE(
        Logged("Removed 1 system messages file older than 7 days from " + state.path() + "/."))
        << LogText().toStdString();
}

TEST_F(SystemMessagesFileTest, TheSameFolderChangesNothingAnotherOneInAnotherCaseMovesTheFile) {
    QDir().mkpath(folder.filePath("Logs"));
    Open();
    Tree()->setCurrentItem(Tree()->topLevelItem(0)->child(0));
    auto* browse = Find<QPushButton>("cmdSettingsBrowseSystemMessagesLogPath");

    // The answer has to be ready before the click, since the click is what asks for a folder.
    CBrowseFolderDlg::SetNextChoice(folder.filePath("Logs"));
    browse->click();
    const QString moved = folder.filePath("Logs") + "/";
    EXPECT_TRUE(Logged("Changed System Messages Log path to " + moved));
    // The settings keep the folder without the closing "/", though the log line and the file's
    // name have it.
    EXPECT_TRUE(
        SettingsFileText().contains("SystemMessagesLogPath=" + folder.filePath("Logs") + "\n"));
    window->Log().Add(std::string("in the new folder"));
    const QString name = window->SystemMessagesLog().FileName();
    EXPECT_TRUE(name.startsWith(moved));
    EXPECT_TRUE(FileText(name).contains("in the new folder"));

    // The same folder, also written with a trailing "/".
    for (const QString& same : {folder.filePath("Logs"), folder.filePath("Logs") + "/"}) {
        // The first change already left such a line in the log, so the count before and after is
        // compared; a search for the text would prove nothing.
        const int changes = LogText().count("Changed System Messages Log path");
        CBrowseFolderDlg::SetNextChoice(same);
        browse->click();
        EXPECT_EQ(LogText().count("Changed System Messages Log path"), changes)
            << same.toStdString();
        EXPECT_EQ(window->SystemMessagesLog().FileName(), name);
    }

    // On this file system "logs" is another folder: the lines go there from now on.
    const QString otherCase = folder.filePath("logs");
    // This needs a file system that tells upper from lower case; elsewhere "logs" and "Logs" would
    // be one folder and no change would be reported.
    QDir().mkpath(otherCase);
    CBrowseFolderDlg::SetNextChoice(otherCase);
    browse->click();
    EXPECT_TRUE(Logged("Changed System Messages Log path to " + otherCase + "/"));
    window->Log().Add(std::string("in the other case"));
    const QString other = window->SystemMessagesLog().FileName();
    EXPECT_TRUE(other.startsWith(otherCase + "/")) << other.toStdString();
    EXPECT_TRUE(FileText(other).contains("in the other case"));
    // The old file must stay without the new line: the log moves to the new folder and does not
    // write to both.
    EXPECT_FALSE(FileText(name).contains("in the other case"));
}

// The copy into the file takes the lines as they stand, and lays none of them out: a laid-out
// line keeps its layout for as long as the log holds the line, a few KB each.
TEST_F(SystemMessagesFileTest, TheCopyToTheFileIsTheLogWholeAndLaysOutNoLine) {
    Open();
    // The two escaped bytes are one letter in UTF-8, so the comparison below also covers text
    // outside ASCII. The empty line that follows covers lines without a time.
    for (int i = 0; i < 50; ++i)
        window->Log().Add(std::string("line ") + std::to_string(i) + " \xc3\xa4");
    window->Log().Add(std::string());
    window->Log().Add(std::string("last"));
    auto* edit = Find<QPlainTextEdit>("redtLog");
    // A visible edit lays out its lines in order to paint them, which would spoil the count at the
    // end.
    ASSERT_FALSE(edit->isVisible()) << "the log's page is not the one shown";
    // Equal as a whole, so no line may be missing, doubled or changed, line breaks included.
    EXPECT_EQ(FileText(window->SystemMessagesLog().FileName()), edit->toPlainText());
    // The lines logged here; the first and the empty last block may have been laid out before.
    int laidOut = 0;
    // A block's layout has no lines until it has been laid out, so a line count above 0 gives it
    // away. The blank before "line" and "last" is the one after the time, which limits the count
    // to lines logged in this test.
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
        if (block.text().contains(" line ") || block.text().endsWith(" last"))
            laidOut += block.layout()->lineCount() > 0 ? 1 : 0;
    EXPECT_EQ(laidOut, 0);
}
