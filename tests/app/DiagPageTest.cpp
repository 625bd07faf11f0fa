/*
 * Drives the Diagnosis page of the main window against a simulated fixture and checks what reaches
 * the page, the message log, the message boxes and the saved files. Most tests open the window,
 * plug in a scenario, select the fixture's Diagnosis node and click the page's buttons. Reading a
 * log is a job that outlasts the click, so a test waits until the device is idle before it looks
 * at the result. A save takes its path from a choice queued in COpenFileDlg before the click.
 * Saved RTF is parsed back into text, so most of its markup may change without breaking a test.
 */
#include <cctype>

#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>

#include "app/COpenFileDlg.h"
#include "app/DiagLogFile.h"
#include "tests/app/WindowFixture.h"

namespace {
// The tree shows the default fixture under this text, and log lines name it the same way. Several
// tests repeat it as a literal, so a change here has to be made there too.
const std::string kName = "QL-Wash (F-1001)";

struct SRtfText {
    QString text;  // \par as "\n"
    bool bold = false;
    bool balanced = false;
};

// Reads an RTF file back as a reader would: the text outside the font and colour tables,
// whether any run is bold, whether the groups close.
SRtfText ReadRtf(const QByteArray& rtf) {
    SRtfText out;
    int depth = 0;
    int skipFrom = -1;  // depth of a table group being skipped
    for (int i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // Compared before depth goes down, because skipFrom holds the depth inside the table
            // group. In "{\rtf1{\fonttbl{\f0 X;}}" the table sits at depth 2: the brace that
            // closes the font entry at depth 3 keeps the skipping on, the next one at depth 2 ends
            // it.
            if (depth == skipFrom)
                skipFrom = -1;
            --depth;
        } else if (c == '\\') {
            // A backslash as the last byte has no successor; the zero stands in and matches none
            // of the escapes.
            const char next = i + 1 < rtf.size() ? rtf[i + 1] : '\0';
            if (next == '\\' || next == '{' || next == '}') {
                if (skipFrom < 0)
                    out.text += QChar(next);
                // Steps over the escaped character, so that an escaped brace is text and does not
                // count as a group.
                ++i;
                continue;
            }
            // A control word is a run of letters, then an optional number, then at most one blank
            // that belongs to the word and not to the text.
            int end = i + 1;
            while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[end])))
                ++end;
            const QByteArray word = rtf.mid(i + 1, end - i - 1);
            int numberEnd = end;
            while (
                numberEnd < rtf.size() &&
                (rtf[numberEnd] == '-' || std::isdigit(static_cast<unsigned char>(rtf[numberEnd]))))
                ++numberEnd;
            const int number = rtf.mid(end, numberEnd - end).toInt();
            // Leaves i on the last byte used, since the loop adds one. For "\b Init" the blank is
            // swallowed and reading goes on at "I"; for "\par" before a line break i stays on the
            // "r".
            i = numberEnd < rtf.size() && rtf[numberEnd] == ' ' ? numberEnd : numberEnd - 1;
            // The word stands inside the group it names, so the current depth is that of the whole
            // table, with its nested entries.
            if (word == "fonttbl" || word == "colortbl")
                skipFrom = depth;
            // Words inside a table are parsed but have no effect, so a \b there does not count as
            // a bold run.
            if (skipFrom >= 0)
                continue;
            if (word == "par")
                out.text += '\n';
            else if (word == "tab")
                out.text += '\t';
            else if (word == "b")
                out.bold = true;
            else if (word == "u") {
                out.text += QChar(char16_t(number));
                ++i;  // the "?" for readers without Unicode
            }
        } else if (c != '\n' && c != '\r' && skipFrom < 0 && depth > 0) {
            out.text += QChar(c);
        }
    }
    // Looks at the final depth alone, so empty input counts as balanced as well. A caller has to
    // check the text too to know that there was a file.
    out.balanced = depth == 0;
    return out;
}

// The bytes come back untranslated, so "\r\n" can be told from "\n". A file that cannot be opened
// looks the same as an empty one.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class DiagPageTest : public WindowTest {
  protected:
    // The window with the fixture, its Diagnosis page shown.
    bool OpenOnDiag(const SSimScenario& scenario, const std::string& name = kName) {
        // The window is open before the fixture is plugged in, so the node arrives through the
        // window's own detection and has to be waited for.
        Open();
        fixture = sim->Plug(scenario);
        QTreeWidgetItem* node = WaitForNode(name);
        // Returning false lets the caller's ASSERT_TRUE end the test instead of following a null
        // node.
        if (!node)
            return false;
        // The third child belongs to the Diagnosis page. Making it current switches the page as a
        // user's selection would.
        Tree()->setCurrentItem(node->child(2));
        return Find<QWidget>("tshDiag")->isVisible();
    }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }
    QTextEdit* Edit() const { return Find<QTextEdit>("redtLogDiag"); }
    // Needs at least one device in the list, so it is for use after OpenOnDiag has succeeded.
    CDeviceEx& Device() const { return *window->Devices().front(); }
    bool WaitIdle(int timeoutMs = 30000) {
        // Keeps the event loop running while it waits, so that what the job's end queues for the
        // main thread can be delivered. Gives false when the time runs out.
        return QTest::qWaitFor([&] { return !Device().IsBusy(); }, timeoutMs);
    }
    // Clicks the read button and waits for the job's end.
    bool Read(const char* button) {
        // The job is already running when click() returns, so the wait cannot take the idle state
        // before the job for its end.
        Button(button)->click();
        return WaitIdle();
    }
    QString Saved(const QString& path) const {
        // The two blanks after "of" belong to the expected line. Both values go in with one arg()
        // call, so a "%1" within the path would stay as it is.
        return QString("Saved Service/Error Log of  %1 in file %2")
            .arg(QString::fromStdString(kName), path);
    }
    // The format of the message log where the text starts.
    QTextCharFormat LogFormat(const QString& text) const {
        auto* log = Find<QPlainTextEdit>("redtLog");
        QTextCursor cursor(log->document());
        // charFormat() describes the character before the cursor, hence one past the start of the
        // text. A text that is not found gives -1 + 1 = 0, the start of the log, and no error.
        cursor.setPosition(log->toPlainText().indexOf(text) + 1);
        return cursor.charFormat();
    }

    // The simulated device behind the window; tests use it to change how the fixture behaves after
    // it has been opened.
    std::shared_ptr<CSimFixture> fixture;
};

TEST_F(DiagPageTest, ReadingTheLogsShowsTheirTextsOneAfterTheOther) {
    ASSERT_TRUE(OpenOnDiag(CurrentFixture()));
    EXPECT_EQ(Edit()->toPlainText(), "");
    EXPECT_FALSE(Button("cmdSaveDiag")->isEnabled());
    EXPECT_FALSE(Button("cmdClearDiag")->isEnabled());
    EXPECT_TRUE(Edit()->isReadOnly());
    EXPECT_EQ(Edit()->lineWrapMode(), QTextEdit::NoWrap);
    // The logs line up in columns: a narrow and a wide letter take the same room in the font
    // the page shows (whatever font the desktop's monospace is).
    const QFontMetrics metrics(Edit()->font());
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')),
              metrics.horizontalAdvance(QLatin1Char('W')))
        << QFontInfo(Edit()->font()).family().toStdString();

    // Clicked directly and not through Read(), which would return after the job and miss the busy
    // state checked below.
    Button("cmdReadServiceLog")->click();
    EXPECT_TRUE(Logged("Read Service Log of QL-Wash (F-1001)."));
    // The job runs: the page waits for it.
    EXPECT_TRUE(Device().IsBusy());
    EXPECT_FALSE(Button("cmdReadServiceLog")->isEnabled());
    EXPECT_FALSE(Button("cmdReadErrorLog")->isEnabled());
    ASSERT_TRUE(WaitIdle());
    const QString service = "boot ok\nlamp hours 12\n";
    EXPECT_EQ(Edit()->toPlainText(), service);
    EXPECT_TRUE(Edit()->textCursor().atEnd());
    for (const char* name : {"cmdReadServiceLog", "cmdReadErrorLog", "cmdSaveDiag", "cmdClearDiag"})
        EXPECT_TRUE(Button(name)->isEnabled()) << name;

    ASSERT_TRUE(Read("cmdReadErrorLog"));
    EXPECT_TRUE(Logged("Read Error Log of QL-Wash (F-1001)."));
    const QString both = Edit()->toPlainText();
    EXPECT_TRUE(both.startsWith(service)) << both.toStdString();
    EXPECT_TRUE(both.contains("Error Log of Fixture QL-Wash (F-1001)\n"));
    // A missing E07 gives -1 and fails here too, so this checks both that the entry is there and
    // that it comes second.
    EXPECT_GT(both.indexOf("E07 fan stall"), both.indexOf("E12 overtemp"));

    // Reading the same log again appends it once more; the page does not replace or merge earlier
    // text.
    ASSERT_TRUE(Read("cmdReadServiceLog"));
    EXPECT_EQ(Edit()->toPlainText(), both + service);
    EXPECT_TRUE(Edit()->textCursor().atEnd());
    // Nothing went wrong, so nothing was asked.
    EXPECT_TRUE(CMessageBox::Answered().empty());
}

TEST_F(DiagPageTest, AFailedReadLogsTheRedLineAndShowsTheBox) {
    ASSERT_TRUE(OpenOnDiag(CurrentFixture()));
    // The fixture goes silent after the page is open, because it has to answer for its node to
    // appear.
    SSimFaults silent;
    silent.silent = true;
    fixture->SetFaults(silent);
    const struct {
        const char* button;
        const char* prefix;
        const char* caption;
    } cases[] = {
        {"cmdReadServiceLog", "Read Service Log of QL-Wash (F-1001) failed! Error ",
         "Read Service Log"},
        {"cmdReadErrorLog", "Read Error Log of QL-Wash (F-1001) failed! Error ", "Read Error Log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The list of answered boxes carries over from one case to the next; emptied here, its one
        // entry belongs to this read.
        CMessageBox::ClearAnswered();
        ASSERT_TRUE(Read(c.button));
        ASSERT_EQ(CMessageBox::Answered().size(), 1u);
        const SQuestion& box = CMessageBox::Answered()[0];
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.icon, SQuestion::kWarning);
        // rfind with start 0 can match at the very beginning alone, so this is a "starts with"
        // check. The error number and its text are left open.
        EXPECT_EQ(box.text.rfind(c.prefix, 0), 0u) << box.text;
        EXPECT_EQ(box.text.back(), '.');
        // The same text is the log's line, bold and red, and the page shows it too.
        const QString line = QString::fromStdString(box.text);
        EXPECT_TRUE(Logged(line));
        EXPECT_EQ(LogFormat(line).foreground().color(), QColor(255, 0, 0));
        EXPECT_EQ(LogFormat(line).fontWeight(), QFont::Bold);
        EXPECT_TRUE(Edit()->toPlainText().contains(line + "\n"))
            << Edit()->toPlainText().toStdString();
    }
}

TEST_F(DiagPageTest, ClearEmptiesThePageAndTheDevicesText) {
    ASSERT_TRUE(OpenOnDiag(CurrentFixture()));
    ASSERT_TRUE(Read("cmdReadServiceLog"));
    ASSERT_FALSE(Device().DiagnosticsText().empty());
    Button("cmdClearDiag")->click();
    EXPECT_EQ(Edit()->toPlainText(), "");
    // The device holds the text apart from the edit, so an empty page alone does not prove the
    // clear.
    EXPECT_EQ(Device().DiagnosticsText(), "");
    EXPECT_FALSE(Button("cmdSaveDiag")->isEnabled());
    EXPECT_FALSE(Button("cmdClearDiag")->isEnabled());
    // A read after the clear starts afresh.
    ASSERT_TRUE(Read("cmdReadServiceLog"));
    EXPECT_EQ(Edit()->toPlainText(), "boot ok\nlamp hours 12\n");
}

TEST_F(DiagPageTest, SaveGivesTheFileItsEndingAndKeepsTheFolder) {
    ASSERT_TRUE(OpenOnDiag(CurrentFixture()));
    ASSERT_TRUE(Read("cmdReadServiceLog"));
    const QString dir = folder.filePath("saved");
    ASSERT_TRUE(QDir().mkpath(dir));
    // Filter 1 is plain text and 2 is RTF, and the filter decides the format, not the name typed.
    // Its ending is added unless the name already has it in any case: "text.txt" under filter 2
    // becomes "text.txt.rtf", while "capitals.RTF" stays.
    const struct {
        const char* chosen;
        int filter;
        const char* written;
    } cases[] = {
        {"capitals.TXT", 1, "capitals.TXT"},
        {"plain", 1, "plain.txt"},
        {"rich", 2, "rich.rtf"},
        {"capitals.RTF", 2, "capitals.RTF"},
        {"text.txt", 2, "text.txt.rtf"},
        {"rich.rtf", 1, "rich.rtf.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        const QString written = dir + "/" + c.written;
        // Queued before the click, since the save takes its choice while the click is handled.
        COpenFileDlg::SetNextChoice(dir + "/" + c.chosen, c.filter);
        Button("cmdSaveDiag")->click();
        EXPECT_TRUE(QFile::exists(written));
        EXPECT_TRUE(Logged(Saved(written)));
        const QByteArray bytes = FileBytes(written);
        // The plain text file gets "\r\n" line ends, although the page's text has "\n".
        if (c.filter == 1)
            EXPECT_EQ(bytes, "boot ok\r\nlamp hours 12\r\n");
        else
            EXPECT_TRUE(bytes.startsWith("{\\rtf1")) << bytes.left(40).toStdString();
    }
    // One file per case, so no save left a second file under the name without its ending.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), std::size(cases));
    // The folder becomes the next save's folder, in the settings file at once.
    EXPECT_EQ(window->Settings().saveLogPath, dir.toStdString() + "/");
    EXPECT_TRUE(SettingsFileText().contains("SaveLogPath=" + dir + "\n"))
        << SettingsFileText().toStdString();

    // Cancel writes nothing and keeps the folder.
    COpenFileDlg::SetNextChoice(QString());
    Button("cmdSaveDiag")->click();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), std::size(cases));
}

TEST_F(DiagPageTest, TheRtfFileReadsBackAsTheLinesOfThePage) {
    SSimScenario s = CurrentFixture();
    // Covers what RTF has to encode: braces, a backslash, a tab and a character outside ASCII. The
    // last literal is split because "\xB0C" would be read as a single hex escape.
    s.serviceLog = {"Temp {max} 80\\90", "Tab\there",
                    "Grad \xC2\xB0"
                    "C"};
    ASSERT_TRUE(OpenOnDiag(s));
    ASSERT_TRUE(Read("cmdReadServiceLog"));
    const QString path = folder.filePath("diag.rtf");
    COpenFileDlg::SetNextChoice(path, 2);
    Button("cmdSaveDiag")->click();
    const QByteArray rtf = FileBytes(path);
    ASSERT_FALSE(rtf.isEmpty());
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // ReadRtf leaves both tables out of its text, so their presence is checked on the raw bytes.
    EXPECT_TRUE(rtf.contains("{\\colortbl;"));
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0 "));
    const SRtfText read = ReadRtf(rtf);
    EXPECT_TRUE(read.balanced);
    // The last line ends with \par as well, hence the closing "\n".
    EXPECT_EQ(read.text, QString::fromUtf8("Temp {max} 80\\90\nTab\there\nGrad \xC2\xB0"
                                           "C\n"));
    // The fixture's text carries no bold runs, so the file has none either.
    EXPECT_FALSE(read.bold);
}

TEST_F(DiagPageTest, AFileThatCannotBeWrittenIsNotReportedAsSaved) {
    ASSERT_TRUE(OpenOnDiag(CurrentFixture()));
    ASSERT_TRUE(Read("cmdReadServiceLog"));
    const std::string before = window->Settings().saveLogPath;
    // Neither folder of this path exists, and the save is not expected to create them.
    const QString path = folder.filePath("missing/folder/log.txt");
    COpenFileDlg::SetNextChoice(path, 1);
    Button("cmdSaveDiag")->click();
    EXPECT_FALSE(QFile::exists(path));
    // The failure line begins with "Save", so the "d" keeps this check from matching it.
    EXPECT_FALSE(LogText().contains("Saved Service/Error Log"));
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    const SQuestion& box = CMessageBox::Answered()[0];
    EXPECT_EQ(box.caption, "Save Service/Error log");
    EXPECT_EQ(box.icon, SQuestion::kWarning);
    const QString start = "Save Service/Error Log of QL-Wash (F-1001) in file " + path + " failed!";
    EXPECT_EQ(QString::fromStdString(box.text).indexOf(start), 0) << box.text;
    EXPECT_EQ(LogFormat(start).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(LogFormat(start).fontWeight(), QFont::Bold);
    // A failed save leaves the remembered folder alone, in memory and in the settings file.
    EXPECT_EQ(window->Settings().saveLogPath, before);
    EXPECT_FALSE(SettingsFileText().contains("SaveLogPath=" + folder.filePath("missing")));
}

TEST_F(DiagPageTest, TheDefaultNameKeepsOnlyTheSafeCharactersOfTheSerial) {
    const QDateTime when(QDate(2025, 3, 14), QTime(16, 5, 9));
    EXPECT_EQ(DiagLogDefaultName(when, "QLW-250314_0001"), "2025-03-14_16-05-09_QLW-250314_0001");
    // Dots, slashes, the blank and the star drop out and "etcxy" is left, so a serial cannot lead
    // the name into another folder. The case above shows that digits, "-" and "_" stay.
    EXPECT_EQ(DiagLogDefaultName(when, "../../etc/x y*"), "2025-03-14_16-05-09_etcxy");
    // Without a serial the separator still closes the name.
    EXPECT_EQ(DiagLogDefaultName(when, ""), "2025-03-14_16-05-09_");
}

TEST_F(DiagPageTest, ButtonsFollowTheFixturesProgramAndCapabilities) {
    SSimScenario noServiceLog = CurrentFixture();
    // Both fixtures get serials of their own, because the loop below finds each device by its FTDI
    // serial.
    noServiceLog.ftdiSerial = "QTEST011";
    noServiceLog.serials[simserial::kFixture] = "F-1011";
    noServiceLog.mainProgram = {true, 1, 60, 0, 0, "Jan  1 2017", "08:00:00"};
    SSimScenario bootloader = CurrentFixture();
    bootloader.ftdiSerial = "QTEST012";
    bootloader.startProgram = pgm::kPrimaryBootloader;
    Open();
    sim->Plug(noServiceLog);
    sim->Plug(bootloader);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Three nodes are the fixed one and one for each fixture. The devices must be idle as
            // well, since a running job disables the read buttons whatever the fixture can do.
            if (Tree()->topLevelItemCount() != 3)
                return false;
            for (const auto& device : window->Devices())
                if (device->IsBusy())
                    return false;
            return true;
        },
        20000));
    const struct {
        const char* ftdiSerial;
        bool serviceLog;
        bool errorLog;
    } cases[] = {
        {"QTEST011", false, true},   // a main program without the service log
        {"QTEST012", false, false},  // in its bootloader
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ftdiSerial);
        CDeviceEx* device = nullptr;
        for (const auto& d : window->Devices())
            if (d->GetFTDISerial() == c.ftdiSerial)
                device = d.get();
        ASSERT_NE(device, nullptr);
        QTreeWidgetItem* node = nullptr;
        // The node is looked up by the device's name, so the order in which the two fixtures
        // arrive does not matter.
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            if (Tree()->topLevelItem(i)->text(0) == QString::fromStdString(device->DeviceName()))
                node = Tree()->topLevelItem(i);
        ASSERT_NE(node, nullptr);
        Tree()->setCurrentItem(node->child(2));
        ASSERT_TRUE(Find<QWidget>("tshDiag")->isVisible());
        EXPECT_EQ(Button("cmdReadServiceLog")->isEnabled(), c.serviceLog);
        EXPECT_EQ(Button("cmdReadErrorLog")->isEnabled(), c.errorLog);
        if (!c.errorLog)
            continue;
        // With a text on the page Save and Clear follow as well.
        Button("cmdReadErrorLog")->click();
        // Waits for the device under test; WaitIdle() would watch the first one in the list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !device->IsBusy(); }, 30000));
        EXPECT_FALSE(Edit()->toPlainText().isEmpty());
        EXPECT_TRUE(Button("cmdSaveDiag")->isEnabled());
        EXPECT_TRUE(Button("cmdClearDiag")->isEnabled());
        // The end of a job must bring back the state the fixture allows, not simply enable both
        // read buttons.
        EXPECT_EQ(Button("cmdReadServiceLog")->isEnabled(), c.serviceLog);
    }
}

TEST_F(DiagPageTest, MarkupFromTheFixtureShowsAsText) {
    SSimScenario s = CurrentFixture();
    // Taken as HTML, these lines would lose their tags, turn "&amp;" into "&" and show a bold "x".
    s.serviceLog = {"<b>x</b>", "&amp; <font color=red>y</font>"};
    ASSERT_TRUE(OpenOnDiag(s));
    ASSERT_TRUE(Read("cmdReadServiceLog"));
    EXPECT_EQ(Edit()->toPlainText(), "<b>x</b>\n&amp; <font color=red>y</font>\n");
    for (QTextBlock block = Edit()->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            EXPECT_NE(it.fragment().charFormat().fontWeight(), QFont::Bold);
}

TEST_F(DiagPageTest, ALogThatEndsWhileNoFixtureIsSelectedIsShownOnReturn) {
    ASSERT_TRUE(OpenOnDiag(CurrentFixture()));
    QTreeWidgetItem* node = Tree()->topLevelItem(0);
    // Not waited for, so the job is still running when the selection moves away.
    Button("cmdReadServiceLog")->click();
    // No fixture selected while the job ends: the Diagnosis page still holds this fixture's
    // text and is not filled again on return.
    Tree()->setCurrentItem(Tree()->topLevelItem(1)->child(1));
    ASSERT_EQ(window->SelectedDevice(), nullptr);
    ASSERT_TRUE(WaitIdle());
    Tree()->setCurrentItem(node->child(2));
    // Exactly one copy: text lost while away or added again on return would both fail here.
    EXPECT_EQ(Edit()->toPlainText(), "boot ok\nlamp hours 12\n");
}

TEST_F(DiagPageTest, TheHiddenButtonSavesTheMessageLogAsRtfInTheLogFolder) {
    ASSERT_TRUE(OpenOnDiag(CurrentFixture()));
    ASSERT_TRUE(Read("cmdReadServiceLog"));
    EXPECT_FALSE(Button("cmdTestSaveLog")->isVisible());
    // click() works on a hidden button as long as it is enabled.
    Button("cmdTestSaveLog")->click();
    // No file choice is queued: the name is fixed and the folder comes from the settings.
    const QString path =
        QDir(QString::fromStdString(window->Settings().saveLogPath)).filePath("TestLog.rtf");
    const SRtfText read = ReadRtf(FileBytes(path));
    EXPECT_TRUE(read.balanced);
    // This also proves that the file exists, which the balance check cannot, as an unreadable file
    // gives empty bytes.
    EXPECT_TRUE(read.text.contains("Read Service Log of QL-Wash (F-1001).\n"))
        << path.toStdString();
}
