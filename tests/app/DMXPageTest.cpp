/*
 * Exercises the DMX page of the main window against simulated fixtures, from the first display
 * through editing to writing and leaving. OpenOn opens the window, plugs a scenario into the
 * simulator, waits for the fixture's tree node and selects its first child, which brings up the
 * page. A test then works the widgets and compares the page, the device object, the simulated
 * fixture and the log, which may differ as long as a change is pending. Settings that the window
 * depends on are written before it opens. The last test needs no window and checks where a modes
 * document is looked for.
 */
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>
#include <cerrno>
#include <cstring>

#include "app/Beep.h"
#include "app/CUpDown.h"
#include "app/DMXModesDocument.h"
#include "tests/app/WindowFixture.h"

namespace {
const char* const kName = "QL-Wash (F-1001)";

// Modes of the test fixture: " 1 - Standard" 8 channels, " 2 - Extended" 16, " 3 - Show" none.
constexpr int kStandard = 0;
// These are combo box indexes, which start at 0, while the fixture counts its modes from 1:
// choosing kStandard on the page is written as mode 1.
constexpr int kExtended = 1;
constexpr int kShow = 2;
}  // namespace

// Adds to the window fixture a beep counter, a handle on the plugged-in simulated fixture and a
// list of files to delete. The simulated fixture is kept so that a test can compare what was
// really written with what the page shows.
class DMXPageTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        SetBeepHook([this] { ++beeps; });
    }
    // The hooks capture the test object or locals of a test body, so they are cleared here and
    // cannot be called once those are gone.
    void TearDown() override {
        SetBeepHook({});
        SetOpenDocumentHook({});
        for (const QString& file : madeFiles)
            QFile::remove(file);
        WindowTest::TearDown();
    }

    // The program settings file with this DMX modes file mask.
    void SetMask(const QString& mask) {
        // WriteOnly truncates, so a second call replaces the earlier settings instead of adding to
        // them. The ASSERT below ends just this helper, not the calling test.
        QFile program(folder.filePath("ZORuviziv.ini"));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write(("[Program Settings]\nSupported_Models_Count=1\n"
                       "Supported_Model_1=Quantar QL-Wash\nDMX_Modes_Filemask=" +
                       mask + "\n")
                          .toUtf8());
    }
    // Opens the window over the fixture and shows its DMX page.
    QTreeWidgetItem* OpenOn(const SSimScenario& scenario, const std::string& name = kName) {
        // The window is opened first, so the fixture is discovered as a newly plugged device. The
        // result is null if the node does not appear in time, which is why callers assert on it
        // before going on.
        Open();
        fixture = sim->Plug(scenario);
        QTreeWidgetItem* node = WaitForNode(name);
        if (node)
            Tree()->setCurrentItem(node->child(0));
        return node;
    }
    QLineEdit* Address() const { return Find<QLineEdit>("edtDMXAddress"); }
    QComboBox* Modes() const { return Find<QComboBox>("cmbDMXModes"); }
    QComboBox* SignalLoss() const { return Find<QComboBox>("cmbDMXSignalLossModes"); }
    QPushButton* SetButton() const { return Find<QPushButton>("cmdSetDMXSettings"); }
    CUpDown* UpDown() const { return Find<CUpDown>("updownDMXAddress"); }
    QLabel* Warning() const { return Find<QLabel>("lblWarningDMXAddress"); }
    QWidget* ActivePage() const { return Find<QStackedWidget>("pctrlTasks")->currentWidget(); }
    // Needs at least one device in the list, because front() of an empty container is undefined;
    // tests call it after the node has appeared.
    CDeviceEx& Device() const { return *window->Devices().front(); }
    // Types over the whole text, as a user who selected it first.
    void Type(const char* text) {
        // The first key replaces the selection and the later ones append, so the page sees each
        // intermediate number: typing 500 passes through 5 and 50.
        Address()->selectAll();
        QTest::keyClicks(Address(), text);
    }
    QStringList Items(const QComboBox* box) const {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    // The log line holding text is bold and red.
    bool ErrorLineLogged(const QString& text) const {
        auto* log = Find<QPlainTextEdit>("redtLog");
        const int at = log->toPlainText().indexOf(text);
        // A missing text gives -1, which must not reach setPosition below.
        if (at < 0 || !Logged(text))
            return false;
        QTextCursor cursor(log->document());
        // charFormat describes the character before the cursor, so the cursor is put one past the
        // start to read the format of the first character of the text.
        cursor.setPosition(at + 1);
        return cursor.charFormat().foreground().color() == QColor(255, 0, 0) &&
               cursor.charFormat().fontWeight() == QFont::Bold;
    }
    // A file in doc/ beside the test program, removed again at the end.
    QString MakeDocument(const QString& name) {
        // This folder lies beside the program and not in the test's temporary directory, so it
        // outlives a test; that is why each file made here is noted for removal in TearDown.
        const QString doc = QCoreApplication::applicationDirPath() + "/doc";
        QDir().mkpath(doc);
        const QString path = doc + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        madeFiles << path;
        return path;
    }
    void ClickDetails() {
        QTest::mouseClick(Find<QLabel>("lblOpenDMXModesVersion"), Qt::LeftButton);
    }
    // A name no other test run uses.
    static QString Unique(const char* stem) {
        // The process id keeps test programs that run at the same time from sharing a file in the
        // common doc folder. Within one run the same stem gives the same name, so a path can be
        // built again later.
        return QString(stem) + "_" + QString::number(QCoreApplication::applicationPid());
    }

    int beeps = 0;
    std::shared_ptr<CSimFixture> fixture;
    QStringList madeFiles;
};

// The baseline for the other tests: address 17, the second mode and the second signal loss mode,
// with nothing pending and no beep from merely filling the page.
TEST_F(DMXPageTest, ShowsTheFixtureSettings) {
    ASSERT_NE(OpenOn(CurrentFixture()), nullptr);
    EXPECT_EQ(ActivePage()->objectName(), "tshDMX");
    auto* version = Find<QLineEdit>("edtDMXModesVersion");
    EXPECT_EQ(version->text(), "V3.1");
    EXPECT_TRUE(version->isReadOnly());
    EXPECT_EQ(Address()->text(), "17");
    // A mode without a footprint in the fixture's answer gets no count.
    EXPECT_EQ(Items(Modes()), QStringList({" 1 - Standard (8 channels)",
                                           " 2 - Extended (16 channels)", " 3 - Show"}));
    EXPECT_EQ(Modes()->currentIndex(), kExtended);
    EXPECT_EQ(Items(SignalLoss()), QStringList({" 1 - Hold last", " 2 - Blackout"}));
    EXPECT_EQ(SignalLoss()->currentIndex(), 1);
    // The highest start address that leaves room for all 16 channels: 512 - 16 + 1 = 497.
    EXPECT_EQ(UpDown()->Maximum(), 497);
    EXPECT_TRUE(Warning()->isHidden());
    // Nothing changed yet; the read button is never offered.
    for (const char* name : {"edtDMXAddress", "updownDMXAddress", "cmbDMXModes",
                             "cmbDMXSignalLossModes", "lblOpenDMXModesVersion"})
        EXPECT_TRUE(Find<QWidget>(name)->isEnabled()) << name;
    EXPECT_FALSE(SetButton()->isEnabled());
    auto* get = Find<QPushButton>("cmdGetDMXSettings");
    EXPECT_TRUE(get->isHidden());
    EXPECT_FALSE(get->isEnabled());
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(Device().DMXChanged());
}

TEST_F(DMXPageTest, AnOlderFixtureHasNoSignalLossModesAndItsBadFootprintIsLogged) {
    SSimScenario s = OldFixture();
    s.dmxModes = {{"Standard", 8}, {"Wide", 24}, {"Dimmer", 1}};
    // Counted from 1, so this is Wide, the mode whose footprint of 24 is reported as invalid.
    s.dmxMode = 2;
    // If 24 were taken as the footprint, the limit would be 512 - 24 + 1 = 489 and 505 would be
    // cut. That it stays shows the value is not used.
    s.dmxAddress = 505;
    ASSERT_NE(OpenOn(s), nullptr);
    // A footprint the fixture got wrong is no count to show.
    EXPECT_EQ(Items(Modes()),
              QStringList({" 1 - Standard (8 channels)", " 2 - Wide", " 3 - Dimmer (1 channel)"}));
    EXPECT_EQ(Find<QLabel>("lblDMXChannels")->text(), "");
    const QString line = "QL-Wash (F-1001): Detected invalid DMX footprint 24 (for mode  2 - Wide)";
    EXPECT_TRUE(Logged(line));
    auto* log = Find<QPlainTextEdit>("redtLog");
    QTextCursor cursor(log->document());
    cursor.setPosition(log->toPlainText().indexOf(line) + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    // The bad footprint counts as one channel: every address fits.
    EXPECT_EQ(UpDown()->Maximum(), 512);
    EXPECT_EQ(Address()->text(), "505");
    // The list holds a single placeholder entry and is disabled, while the mode list beside it
    // stays usable.
    EXPECT_EQ(Items(SignalLoss()), QStringList({"not available"}));
    EXPECT_EQ(SignalLoss()->currentIndex(), 0);
    EXPECT_FALSE(SignalLoss()->isEnabled());
    EXPECT_TRUE(Modes()->isEnabled());
    EXPECT_EQ(Find<QLineEdit>("edtDMXModesVersion")->text(), "V3.0");
    // Switches to Dimmer, whose single channel is named in the singular and without a range.
    Modes()->setCurrentIndex(2);
    EXPECT_EQ(Find<QLabel>("lblDMXChannels")->text(), "channel 505");
}

TEST_F(DMXPageTest, AFixtureAddressBeyondItsModeIsCutWhenShownAndWrittenAsShown) {
    SSimScenario s = CurrentFixture();
    s.dmxAddress = 505;  // mode 2 has 16 channels: 497 at most
    ASSERT_NE(OpenOn(s), nullptr);
    // Starting at 505, 16 channels would end at 520, past the last channel 512, so the page moves
    // the start down to 497.
    EXPECT_EQ(Address()->text(), "497");
    EXPECT_EQ(Address()->selectedText(), "497");
    EXPECT_EQ(beeps, 1);
    // The device object takes over the cut value, which now differs from the 505 in the fixture.
    // That difference counts as a change, so the button is enabled without any input from the
    // user.
    EXPECT_EQ(Device().DMXAddress(), 497);
    EXPECT_TRUE(SetButton()->isEnabled());
    SetButton()->click();
    EXPECT_EQ(fixture->DmxAddress(), 497);
}

TEST_F(DMXPageTest, TheFootprintOfTheModeLimitsTheAddress) {
    ASSERT_NE(OpenOn(CurrentFixture()), nullptr);
    // Each row selects a mode, types a number and lists what must follow. Rows sit on both sides
    // of a limit: with 8 channels the limit is 512 - 8 + 1 = 505, so 505 stays and 506 is cut.
    const struct {
        int mode;
        const char* typed;
        const char* shown;
        int maximum;
        int beeps;
        bool warning;
        const char* channels;  // as the page says them
    } cases[] = {
        {kExtended, "500", "497", 497, 1, false, "channels 497–512"},  // 16 channels
        {kExtended, "497", "497", 497, 0, false, "channels 497–512"},
        {kExtended, "1", "1", 497, 0, false, "channels 1–16"},
        {kStandard, "505", "505", 505, 0, false, "channels 505–512"},  // 8 channels
        {kStandard, "506", "505", 505, 1, false, "channels 505–512"},
        // No footprint: anything up to 512, with a warning, and no channels named.
        {kShow, "497", "497", 512, 0, false, ""},
        {kShow, "498", "498", 512, 0, true, ""},
        {kShow, "512", "512", 512, 0, true, ""},
        {kShow, "600", "512", 512, 1, true, ""},
        {kShow, "0", "1", 512, 1, false, ""},
    };
    for (const auto& c : cases) {
        Modes()->setCurrentIndex(c.mode);
        // 100 is valid in all three modes, so each row starts from the same accepted address.
        // Beeps are reset after it, so that neither the mode change nor this typing counts towards
        // the row.
        Type("100");
        beeps = 0;
        // The intermediate numbers are in range, so a row such as 600 beeps once, at its last
        // digit, and not for 6 or 60.
        Type(c.typed);
        EXPECT_EQ(Address()->text(), c.shown) << c.typed;
        EXPECT_EQ(Device().DMXAddress(), Address()->text().toInt()) << c.typed;
        EXPECT_EQ(UpDown()->Maximum(), c.maximum) << c.typed;
        EXPECT_EQ(beeps, c.beeps) << c.typed;
        EXPECT_EQ(!Warning()->isHidden(), c.warning) << c.typed;
        EXPECT_EQ(Find<QLabel>("lblDMXChannels")->text(), QString(c.channels)) << c.typed;
        // A corrected number is left selected, so the user's next digit replaces it instead of
        // being appended.
        if (c.beeps) {
            EXPECT_EQ(Address()->selectedText(), c.shown) << c.typed;
        }
    }
    // A mode with more channels pulls a high address back at once.
    Modes()->setCurrentIndex(kShow);
    // Allowed here because a mode without a footprint takes anything up to 512. The switch to 16
    // channels lowers the limit to 497, so the address is cut by the mode change alone, with one
    // beep and no warning left.
    Type("510");
    beeps = 0;
    Modes()->setCurrentIndex(kExtended);
    EXPECT_EQ(Address()->text(), "497");
    EXPECT_EQ(Device().DMXAddress(), 497);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(Warning()->isHidden());
}

TEST_F(DMXPageTest, OnlyDigitsAndNumbersStayInTheAddress) {
    ASSERT_NE(OpenOn(CurrentFixture()), nullptr);
    // The letter and the minus sign are dropped as keys, before they reach the text. That is why
    // 12 remains and there is no beep, unlike the next case.
    Type("1a-2");
    EXPECT_EQ(Address()->text(), "12");
    EXPECT_EQ(Device().DMXAddress(), 12);
    EXPECT_EQ(beeps, 0);
    // Text that passed no key filter (as pasted) loses its last character, with one beep.
    Address()->setText("4x");
    EXPECT_EQ(Address()->text(), "4");
    EXPECT_EQ(Device().DMXAddress(), 4);
    EXPECT_EQ(beeps, 1);
    // An emptied address becomes 1.
    beeps = 0;
    // Deleting the whole selection passes through an empty text, which is no address; the lowest
    // valid one takes its place at once and the beep tells the user.
    Address()->selectAll();
    QTest::keyClick(Address(), Qt::Key_Backspace);
    EXPECT_EQ(Address()->text(), "1");
    EXPECT_EQ(beeps, 1);
}

// With 16 channels the range is 1 to 497. From 496 two steps up give 497 and then 1, and a step
// down from 1 gives 497 again. The arrow key in the address field steps like the button, and
// wrapping is no error, so nothing beeps.
TEST_F(DMXPageTest, TheUpDownWrapsAtBothEnds) {
    ASSERT_NE(OpenOn(CurrentFixture()), nullptr);
    Type("496");
    auto* up = UpDown()->findChild<QToolButton*>("up");
    auto* down = UpDown()->findChild<QToolButton*>("down");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    up->click();
    EXPECT_EQ(Address()->text(), "497");
    up->click();
    EXPECT_EQ(Address()->text(), "1");
    EXPECT_EQ(Device().DMXAddress(), 1);
    QTest::keyClick(Address(), Qt::Key_Down);
    EXPECT_EQ(Address()->text(), "497");
    QTest::keyClick(Address(), Qt::Key_Down);
    EXPECT_EQ(Address()->text(), "496");
    EXPECT_EQ(Device().DMXAddress(), 496);
    EXPECT_EQ(beeps, 0);
}

TEST_F(DMXPageTest, ChangedSettingsAreWrittenToTheFixture) {
    ASSERT_NE(OpenOn(CurrentFixture()), nullptr);
    Type("100");
    EXPECT_TRUE(SetButton()->isEnabled());
    Modes()->setCurrentIndex(kStandard);
    SignalLoss()->setCurrentIndex(0);
    // Still the old address: edits are held in the device object and reach the fixture when the
    // button is clicked.
    EXPECT_EQ(fixture->DmxAddress(), 17);
    SetButton()->click();
    EXPECT_EQ(fixture->DmxAddress(), 100);
    // The mode and the signal loss mode were both chosen at index 0 and arrive in the fixture as
    // 1.
    EXPECT_EQ(fixture->DmxMode(), 1);
    EXPECT_EQ(fixture->SignalLossMode(), 1);
    EXPECT_TRUE(Logged(
        "Write DMX settings to QL-Wash (F-1001). DMX address: 100, DMX mode:  1 - Standard."));
    EXPECT_TRUE(Logged("Write DMX signal loss mode:  1 - Hold last."));
    // After a successful write the device counts as unchanged, so there is nothing left to set and
    // no message box is shown.
    EXPECT_FALSE(SetButton()->isEnabled());
    EXPECT_FALSE(Device().DMXChanged());
    EXPECT_TRUE(CMessageBox::Answered().empty());
}

TEST_F(DMXPageTest, AFailedWriteIsLoggedAndShownAndKeepsTheChange) {
    ASSERT_NE(OpenOn(CurrentFixture()), nullptr);
    Type("100");
    SSimFaults silent;
    silent.silent = true;
    // Silenced after the page was filled, so reading succeeded and the write is the step that
    // times out.
    fixture->SetFaults(silent);
    SetButton()->click();
    EXPECT_TRUE(ErrorLineLogged(
        "Write DMX settings to QL-Wash (F-1001) failed! Error -15: Timeout while read/write to "
        "interface port."));
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_EQ(CMessageBox::Answered()[0].caption, "Write DMX settings");
    EXPECT_EQ(CMessageBox::Answered()[0].icon, SQuestion::kWarning);
    // The signal loss mode is logged on its own line after the address and mode. Once those have
    // failed, no success line for it may appear.
    EXPECT_FALSE(Logged("Write DMX signal loss mode:  2 - Blackout."));
    // The change stays pending and the button enabled, so the user can try again without typing
    // the address a second time.
    EXPECT_TRUE(Device().DMXChanged());
    EXPECT_TRUE(SetButton()->isEnabled());
}

TEST_F(DMXPageTest, LeavingWithChangesAsksAndFollowsTheAnswer) {
    const struct {
        EAnswer answer;
        bool left;
        int addressInFixture;
    } cases[] = {
        {EAnswer::kCancel, false, 17},
        {EAnswer::kNo, true, 17},
        {EAnswer::kYes, true, 100},
    };
    for (const auto& c : cases) {
        // The old window goes before its simulator is replaced. Each case then starts with a fresh
        // fixture at address 17 and an empty log, so an earlier answer cannot influence the next
        // one.
        window.reset();
        sim = std::make_shared<CSimBridgeDriver>();
        CMessageBox::ClearAnswered();
        QTreeWidgetItem* node = OpenOn(CurrentFixture());
        ASSERT_NE(node, nullptr);
        Type("100");
        // Must be set before the selection changes, because the question is asked and answered
        // while setCurrentItem runs.
        CMessageBox::SetNextAnswer(c.answer);
        Tree()->setCurrentItem(node->child(1));
        ASSERT_EQ(CMessageBox::Answered().size(), 1u);
        const SQuestion& asked = CMessageBox::Answered()[0];
        EXPECT_EQ(
            asked.text,
            "Do you want to apply the changed DMX Settings to QL-Wash (F-1001) before "
            "leaving the dialog?\n\nApply:\tApply changes.\nDiscard:\tDo not apply changes, but "
            "leave dialog.\nCancel:\tStay in DMX Settings dialog.");
        EXPECT_EQ(asked.buttons, SQuestion::kYesNoCancel);
        EXPECT_EQ(asked.buttonTexts, (std::vector<std::string>{"Apply", "Discard", "Cancel"}));
        EXPECT_EQ(asked.defaultButton, 1);
        EXPECT_EQ(ActivePage()->objectName(), c.left ? "tshFan" : "tshDMX");
        // With Cancel the tree selection has to return to the DMX node; otherwise the tree would
        // point at the fan page while the DMX page is still showing.
        EXPECT_EQ(Tree()->currentItem(), node->child(c.left ? 1 : 0));
        EXPECT_EQ(fixture->DmxAddress(), c.addressInFixture);
        // Written for Yes and for neither of the other answers, so the presence of the log line
        // must equal that comparison.
        EXPECT_EQ(Logged("Write DMX settings to QL-Wash (F-1001). DMX address: 100, DMX mode:  "
                         "2 - Extended."),
                  c.answer == EAnswer::kYes);
    }
}

TEST_F(DMXPageTest, AFixtureInItsBootloaderShowsBothPagesDisabled) {
    SSimScenario s;
    std::string error;
    ASSERT_TRUE(LoadBuiltInSimScenario("bootloader", s, error)) << error;
    Open();
    sim->Plug(s);
    QTreeWidgetItem* node = nullptr;
    // Waits by position, since this fixture is not looked up by name: the tree must hold two
    // top-level items, with the fixture as the first. The device must also be idle, so that
    // widgets disabled by a running job are not mistaken for those disabled by the bootloader
    // state.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Fetched anew at each poll, so the pointer used after the wait belongs to the tree as
            // it is then. The null check also keeps front() from being reached too early.
            node = Tree()->topLevelItemCount() == 2 ? Tree()->topLevelItem(0) : nullptr;
            return node && !window->Devices().front()->IsBusy();
        },
        10000));
    Tree()->setCurrentItem(node->child(0));
    for (const char* name :
         {"edtDMXModesVersion", "lblOpenDMXModesVersion", "edtDMXAddress", "updownDMXAddress",
          "cmbDMXModes", "cmbDMXSignalLossModes", "cmdSetDMXSettings"})
        EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
    Tree()->setCurrentItem(node->child(1));
    EXPECT_EQ(ActivePage()->objectName(), "tshFan");
    for (const char* name : {"cmbFanModes", "cmdSetFanMode"})
        EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
}

TEST_F(DMXPageTest, DetailsOpensTheDocumentOfTheVersionFromTheDocFolder) {
    // Only the one "%s" is the version; every other '%' stays as it stands.
    const QString stem = Unique("Odd_%d%n%%x");
    // The percent s receives the version without its letter: a version shown as V3.1 fills in 3.1,
    // which together with the V in the mask gives the file name made below.
    SetMask(stem + "_V%s.html");
    const QString path = MakeDocument(stem + "_V3.1.html");
    QStringList opened;
    // Stands in for the desktop and reports success, so the test sees the exact path without
    // starting a program.
    SetOpenDocumentHook([&](const QString& file, int&) {
        opened << file;
        return true;
    });
    ASSERT_NE(OpenOn(CurrentFixture()), nullptr);
    ClickDetails();
    EXPECT_EQ(opened, QStringList({path}));
    EXPECT_TRUE(CMessageBox::Answered().empty());
    EXPECT_FALSE(LogText().contains("Unable to open"));

    // No handler for the file: the desktop opens it without telling why not. What is missing is
    // said, never an "Error 0".
    SetOpenDocumentHook([](const QString&, int& error) {
        // Failure with error 0 means there is no system error to quote, and the message must then
        // give the reason in words.
        error = 0;
        return false;
    });
    ClickDetails();
    const QString missing =
        "No program that opens .html files is set up on this desktop: install one (for .html a "
        "web browser) or make one the default.";
    // The log has path and reason on one line, while the box puts them in separate paragraphs, so
    // the two texts are checked apart.
    EXPECT_TRUE(ErrorLineLogged("Unable to open " + path + ". " + missing));
    EXPECT_FALSE(LogText().contains("Error 0"));
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_EQ(CMessageBox::Answered()[0].text,
              ("Unable to open\n" + path + "\n\n" + missing).toStdString());
    EXPECT_EQ(CMessageBox::Answered()[0].caption, "Quantar Manager");
    EXPECT_EQ(CMessageBox::Answered()[0].icon, SQuestion::kWarning);
}

TEST_F(DMXPageTest, DetailsReportsAMissingDocumentAMissingMaskAndAForeignFolder) {
    const QString missing = Unique("Missing") + "_V%s.html";
    const QString missingPath =
        QCoreApplication::applicationDirPath() + "/doc/" + Unique("Missing") + "_V3.1.html";
    // Taken from the system at run time, so the expected text matches the platform's own wording
    // for a missing file.
    const std::string reason = std::strerror(ENOENT);
    // Four masks that must not lead to an opened document: one naming a file that does not exist,
    // an empty one, one that climbs out of the doc folder and one that goes into a subfolder. The
    // last shows that even a path below doc is refused.
    const struct {
        QString mask;
        QString line;
        QString box;
    } cases[] = {
        {missing,
         QString("Unable to open %1. Error %2: %3")
             .arg(missingPath)
             .arg(ENOENT)
             .arg(reason.c_str()),
         QString("Unable to open\n%1\n\nError %2: %3")
             .arg(missingPath)
             .arg(ENOENT)
             .arg(reason.c_str())},
        {"", "No DMX modes filemask defined! Unable to open DMX modes file!",
         "No DMX modes filemask defined! Unable to open DMX modes file!"},
        {"../ZORuviziv_V%s.ini",
         "DMX modes file name ../ZORuviziv_V3.1.ini leaves the doc folder! Unable to open DMX "
         "modes file!",
         "DMX modes file name ../ZORuviziv_V3.1.ini leaves the doc folder! Unable to open DMX "
         "modes file!"},
        {"sub/V%s.html",
         "DMX modes file name sub/V3.1.html leaves the doc folder! Unable to open DMX modes file!",
         "DMX modes file name sub/V3.1.html leaves the doc folder! Unable to open DMX modes file!"},
    };
    for (const auto& c : cases) {
        window.reset();
        sim = std::make_shared<CSimBridgeDriver>();
        CMessageBox::ClearAnswered();
        // Written while no window exists, so the window opened next starts with this mask.
        SetMask(c.mask);
        int opened = 0;
        // Returns success, so a call that did get through would raise the counter and leave the
        // expected error line out.
        SetOpenDocumentHook([&](const QString&, int&) {
            ++opened;
            return true;
        });
        ASSERT_NE(OpenOn(CurrentFixture()), nullptr);
        ClickDetails();
        EXPECT_EQ(opened, 0) << c.mask.toStdString();
        EXPECT_TRUE(ErrorLineLogged(c.line)) << c.line.toStdString();
        ASSERT_EQ(CMessageBox::Answered().size(), 1u) << c.mask.toStdString();
        EXPECT_EQ(CMessageBox::Answered()[0].text, c.box.toStdString());
        EXPECT_EQ(CMessageBox::Answered()[0].icon, SQuestion::kWarning);
    }
}

// Walks through three states in order: no document, the installed one alone, then both. The order
// matters because the files are added step by step and none is removed.
TEST(DMXModesDocumentTest, TheDocumentBesideTheProgramComesBeforeTheInstalledOne) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = root.filePath("bin");
    const QString beside = program + "/doc/V3.2.html";
    const QString installed = root.filePath("share/quantar-manager/doc/V3.2.html");
    QDir().mkpath(program);
    // Neither: the path beside the program, so the failure names it.
    EXPECT_EQ(DMXModesDocumentPath(program, "V3.2.html"), beside);
    QDir().mkpath(root.filePath("share/quantar-manager/doc"));
    // Opening for writing creates an empty file, and the temporary object closes it again. The
    // folder has to exist first, since QFile does not create folders; existence is what counts
    // here, not content.
    QFile(installed).open(QIODevice::WriteOnly);
    EXPECT_EQ(DMXModesDocumentPath(program, "V3.2.html"), installed);
    QDir().mkpath(program + "/doc");
    QFile(beside).open(QIODevice::WriteOnly);
    EXPECT_EQ(DMXModesDocumentPath(program, "V3.2.html"), beside);
}
