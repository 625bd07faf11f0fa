/*
 * Tests the small helpers around edits and files on their own, without the main window: the file
 * dialog wrapper, the digit checks, saving the message log and finding the visible lines. One test
 * operates a real modal dialog through a timer that is started before the blocking call. The
 * others that need a file name queue it with SetNextChoice, and Run() then returns it. Expected
 * strings are mostly exact, down to single RTF runs and the last byte of a buffer.
 */
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include "app/CIntegerCheck.h"
#include "app/COpenFileDlg.h"
#include "app/CRELog.h"
#include "app/EditHelpers.h"
#include "tests/app/WindowFixture.h"

namespace {
// Label and pattern alternate, separated by "|". The filter index counts these pairs from 1, so
// RTF is 2.
const QString kTwoTypes = "Text Documents (*.txt)|*.txt|Rich Text Format (*.rtf)|*.rtf";

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs act on the file dialog once it is open.
void WhenTheDialogOpens(std::function<void(QFileDialog&)> act) {
    // Run() does not return while the dialog is open, so the action has to be scheduled
    // beforehand. The timer fires inside the dialog's own event loop and looks for it every 10 ms.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // Stopped before acting, so that it cannot fire again on the same dialog. The timer is
            // deleted later because this code runs inside its own signal.
            poll->stop();
            poll->deleteLater();
            act(*dialog);
        }
    });
    poll->start(10);
}
}  // namespace

class UtilitiesTest : public ::testing::Test {
  protected:
    // Widgets cannot be created before the application object exists.
    void SetUp() override { EnsureApplication(); }
    QTemporaryDir folder;
};

TEST_F(UtilitiesTest, FileDialogOffersTheFilterPairsAndReturnsTheChosenIndex) {
    EXPECT_EQ(COpenFileDlg::NameFilters(kTwoTypes),
              (QStringList{"Text Documents (*.txt)", "Rich Text Format (*.rtf)"}));
    // A label without a pattern gets it in brackets, with ";" turned into a blank. The labels
    // above already have theirs, and it is not added twice.
    EXPECT_EQ(COpenFileDlg::NameFilters("Logs|*.log;*.txt"), QStringList{"Logs (*.log *.txt)"});

    COpenFileDlg dlg;
    dlg.SetFilter(kTwoTypes);
    dlg.SetSave(true);
    dlg.SetInitialFolder(folder.path());
    dlg.SetFileName("messages");
    QStringList offered;
    WhenTheDialogOpens([&](QFileDialog& dialog) {
        offered = dialog.nameFilters();
        // value() gives an empty string when the list is too short, so a wrong list fails the
        // checks below instead of stopping here.
        dialog.selectNameFilter(offered.value(1));
        dialog.selectFile(folder.filePath("messages.rtf"));
        // accept() is protected in QFileDialog, so it is called by name as a slot.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    ASSERT_EQ(dlg.Run(), COpenFileDlg::kConfirmed);
    EXPECT_EQ(offered.size(), 2);
    EXPECT_EQ(dlg.FilterIndex(), 2);
    EXPECT_EQ(dlg.FileName(), folder.filePath("messages.rtf"));

    WhenTheDialogOpens([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dlg.Run(), COpenFileDlg::kCancelled);
    COpenFileDlg::SetNextChoice("");
    EXPECT_EQ(dlg.Run(), COpenFileDlg::kCancelled);
}

TEST_F(UtilitiesTest, FileNameIsCutToTheCallersBuffer) {
    COpenFileDlg dlg;
    // The path has 306 characters and comes back with 259, which leaves room for the closing zero
    // in a buffer of 260.
    COpenFileDlg::SetNextChoice("/data/" + QString(300, 'a'), 2);
    ASSERT_EQ(dlg.Run(), COpenFileDlg::kConfirmed);
    EXPECT_EQ(dlg.FilterIndex(), 2);
    EXPECT_EQ(dlg.FileName().size(), 259);

    char buffer[300];
    // The size includes the closing zero: 6 leaves five bytes, "/data", and 1 leaves none. With 4,
    // the third byte would be the first half of "ä", so the cut moves back to "/d".
    const struct {
        QString name;
        int size;
        const char* expected;
    } cases[] = {
        {"/data/log.txt", 260, "/data/log.txt"},
        {"/data/log.txt", 6, "/data"},
        {"/data/log.txt", 1, ""},
        {QString::fromUtf8("/d\xc3\xa4t"), 4, "/d"},  // "ä" takes two bytes: not cut in half
    };
    for (const auto& c : cases) {
        COpenFileDlg::SetNextChoice(c.name);
        ASSERT_EQ(dlg.Run(), COpenFileDlg::kConfirmed);
        // Filled with other bytes, so a missing closing zero shows up in the comparison.
        std::memset(buffer, 'x', sizeof buffer);
        dlg.GetFileName(buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.size;
    }
    // Never more than 260 bytes, whatever the caller claims.
    dlg.GetFileName(buffer, 300);
    COpenFileDlg::SetNextChoice(QString(300, 'b'));
    ASSERT_EQ(dlg.Run(), COpenFileDlg::kConfirmed);
    dlg.GetFileName(buffer, 300);
    // 259 bytes and the closing zero make 260, although the caller offered 300.
    EXPECT_EQ(std::strlen(buffer), 259u);
}

TEST_F(UtilitiesTest, DigitsOnlyAndTheIntegerCheckWithOneBeep) {
    QLineEdit digits;
    SetDigitsOnly(&digits);
    QTest::keyClicks(&digits, "12a-3 ");
    EXPECT_EQ(digits.text(), "123");

    QLineEdit edit;
    int beeps = 0;
    // The beep is passed in as a callback, so the test can count it.
    CIntegerCheck check([&] { ++beeps; });
    QObject::connect(&edit, &QLineEdit::textChanged, [&] { check.Check(&edit); });
    // Typing "x" beeps once and "y" stays silent; "2" passes and arms the beep again, so "z" makes
    // it two and "-" adds none. The refused characters never stay in the text.
    const struct {
        const char* typed;
        const char* text;
        int beeps;
    } steps[] = {
        {"1", "1", 0},  {"x", "1", 1},  {"y", "1", 1},  // one beep until a pass
        {"2", "12", 1}, {"z", "12", 2}, {"-", "12", 2},
    };
    for (const auto& s : steps) {
        QTest::keyClicks(&edit, s.typed);
        EXPECT_EQ(edit.text(), QString(s.text)) << s.typed;
        EXPECT_EQ(beeps, s.beeps) << s.typed;
    }
    edit.clear();
    EXPECT_TRUE(check.Check(&edit));
}

TEST_F(UtilitiesTest, LogSavesAsPlainTextOrAsRichTextWithItsColoursAndBold) {
    QPlainTextEdit edit;
    CRELog log(&edit);
    // Mode 0 leaves out the time stamp, so the lines can be compared whole.
    log.SetTimeStampMode(0);
    log.Add(std::string("plain {braces} and \\"));
    log.Add(std::string("Init failed!"), logstyle::kBold, logcolour::kRed);
    log.Add(std::string("monitor"), logcolour::kNavy);
    log.Add(
        QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                          "e"));

    ASSERT_TRUE(log.SaveToFile(folder.filePath("log.txt"), true));
    EXPECT_EQ(QString::fromUtf8(FileBytes(folder.filePath("log.txt"))), edit.toPlainText());

    ASSERT_TRUE(log.SaveToFile(folder.filePath("log.rtf"), false));
    const QByteArray rtf = FileBytes(folder.filePath("log.rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.constData();
    EXPECT_TRUE(rtf.trimmed().endsWith('}'));
    // Colour 1 is the default text colour, then red and navy in order of use.
    const QColor text = edit.palette().color(QPalette::Text);
    // The empty entry before the first semicolon is colour 0, so the text colour is \cf1, red \cf2
    // and navy \cf3. The text colour is read from the palette because it depends on the desktop.
    EXPECT_TRUE(rtf.contains(QString("{\\colortbl;\\red%1\\green%2\\blue%3;\\red255\\green0\\blue0;"
                                     "\\red0\\green0\\blue128;}")
                                 .arg(text.red())
                                 .arg(text.green())
                                 .arg(text.blue())
                                 .toLatin1()))
        << rtf.constData();
    EXPECT_TRUE(rtf.contains("{\\cf1 plain \\{braces\\} and \\\\}\\par\n"));
    EXPECT_TRUE(rtf.contains("{\\cf2\\b Init failed!}\\par\n"));
    EXPECT_TRUE(rtf.contains("{\\cf3 monitor}\\par\n"));
    // "ü" is code 252 and "ß" is 223; the "?" is what a reader without Unicode shows.
    EXPECT_TRUE(rtf.contains("Gr\\u252?\\u223?e"));
    // One for each of the four lines added, and no other word beginning with \par.
    EXPECT_EQ(rtf.count("\\par"), 4);

    EXPECT_FALSE(log.SaveToFile(folder.filePath("missing/log.txt"), true));
}

TEST_F(UtilitiesTest, FirstAndLastVisibleLineFollowTheScrolling) {
    QPlainTextEdit edit;
    // Without wrapping a line of text is one row, so line numbers and scroll positions agree.
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(300, 200);
    edit.show();
    CRELog log(&edit);
    for (int i = 0; i < 100; ++i)
        log.Add("line " + std::to_string(i));
    const int fitting = edit.viewport()->height() / edit.fontMetrics().lineSpacing();
    ASSERT_GT(fitting, 2);

    edit.verticalScrollBar()->setValue(0);
    EXPECT_EQ(FirstVisibleLine(&edit), 0);
    const int last = LastVisibleLine(&edit);
    // The estimate ignores the margin and lines shown in part, hence a range.
    EXPECT_GE(last, fitting - 2);
    EXPECT_LE(last, fitting);

    edit.verticalScrollBar()->setValue(40);
    EXPECT_EQ(FirstVisibleLine(&edit), 40);
    // The top margin is gone once scrolled: one more line may show in part.
    EXPECT_NEAR(LastVisibleLine(&edit), 40 + last, 1);
    // At the end the last line in view is the empty one after the last text.
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
    EXPECT_EQ(LastVisibleLine(&edit), 100);
}
