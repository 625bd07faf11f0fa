/*
 * Drives the main window against simulated fixtures and checks what a user sees of them: tree
 * nodes, page labels, log lines, status bar, message boxes and menus. A test opens the window,
 * plugs a scenario into the simulated driver and waits for the node or log line that ends the
 * initialisation before it looks at anything else. Updates that must last are endless ones, which
 * the test cancels or leaves to the window's close. Several checks rely on the order of the tree,
 * where fixtures come before the fixed node.
 */
#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QTextEdit>

#include "tests/app/WindowFixture.h"

namespace {
// The order matters: tests reach a page by its index here, so child(1) is the fan page and
// child(2) the diagnosis page.
const QStringList kFixtureChildren = {"DMX Settings", "FAN Modes", "Diagnosis", "Firmware Update",
                                      "History"};
}  // namespace

TEST_F(WindowTest, WithoutFixturesOnlyTheFixedNodesAndWaitForConnections) {
    Open();
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "Quantar Manager");
    EXPECT_EQ(Children(Tree()->topLevelItem(0)),
              QStringList({"Program Settings", "System messages", "Fleet"}));
    EXPECT_EQ(StatusText(), "Wait for connections...");
    // With no fixture plugged the fixed node's page is the one in front.
    EXPECT_EQ(Find<QStackedWidget>("pctrlTasks")->currentWidget()->objectName(), "tshApp");
    EXPECT_TRUE(Logged("Program settings loaded."));
}

TEST_F(WindowTest, PluggedFixtureGetsItsNodeAfterInitAndShowsItsIdentity) {
    Open();
    sim->Plug(CurrentFixture());
    // The node appears only after the initialisation has read type and serial, because its text is
    // made of both.
    QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(Logged("Connected: QL-Wash (F-1001)."));
    EXPECT_EQ(Children(node), kFixtureChildren);
    EXPECT_EQ(Tree()->indexOfTopLevelItem(node), 0);  // before the fixed node
    EXPECT_TRUE(node->isExpanded());
    EXPECT_EQ(Tree()->currentItem(), node);
    EXPECT_EQ(Find<QLabel>("lblHeader")->text(), "QL-Wash (F-1001)");
    EXPECT_EQ(Find<QLabel>("lblSerial")->text(), "F-1001");
    EXPECT_EQ(Find<QLabel>("lblSerialPowerSupply")->text(), "S-4004");
    EXPECT_EQ(Find<QLabel>("lblVersionSW")->text(), "1.74.02  (PrBL:  3.06, SeBL:  3.08.02)");
    // This fixture's main program handles a fan serial, so the row stays visible and says "n/a"
    // when there is no value; a main program that cannot handle it hides the row instead.
    EXPECT_TRUE(Find<QLabel>("lblSerialFan")->isVisible());
    EXPECT_EQ(Find<QLabel>("lblSerialFan")->text(), "n/a");

    // Selecting a child node is what switches the page, and the header then gets the page's name
    // after the fixture's.
    Tree()->setCurrentItem(node->child(1));
    EXPECT_EQ(Find<QLabel>("lblHeader")->text(), "QL-Wash (F-1001) - FAN Modes");
    EXPECT_EQ(Find<QStackedWidget>("pctrlTasks")->currentWidget()->objectName(), "tshFan");
}

TEST_F(WindowTest, SettingsDecideWhetherANewNodeIsExpandedAndSelected) {
    // The settings file is written before Open, so the window starts with both settings off
    // instead of having them changed while it runs.
    QDir().mkpath(folder.filePath("settings"));
    QFile file(folder.filePath("settings/ZORuviziv.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Settings]\nExpandNewDeviceNodes=0\nJumpToNewDevices=0\n");
    // Closed before the window opens, so that the buffered text is on disk when the settings are
    // read.
    file.close();
    Open();
    sim->Plug(CurrentFixture());
    QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->isExpanded());
    // The fixture must not take the selection; which node holds it instead is left open.
    EXPECT_NE(Tree()->currentItem(), node);
}

TEST_F(WindowTest, FixtureTextsAreShownAsTextNotMarkup) {
    Open();
    SSimScenario s = CurrentFixture();
    // Both texts come from the fixture and would be rendered as bold and italic if a label guessed
    // their format.
    s.manufacturer = "<b>Bold</b> & co";
    s.serials[simserial::kFixture] = "<i>7</i>";
    sim->Plug(s);
    ASSERT_NE(WaitForNode("QL-Wash (<i>7</i>)"), nullptr);
    EXPECT_EQ(Find<QLabel>("lblManufacturer")->text(), "<b>Bold</b> & co");
    // text() returns the raw string in every format, so the line above would pass for a label that
    // renders markup too. Only the format proves that the tags are shown as characters.
    EXPECT_EQ(Find<QLabel>("lblManufacturer")->textFormat(), Qt::PlainText);
    EXPECT_EQ(Find<QLabel>("lblHeader")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(Logged("Connected: QL-Wash (<i>7</i>)."));
}

TEST_F(WindowTest, FailedInitAddsTheNodeWithoutConnected) {
    Open();
    SSimScenario s = CurrentFixture();
    // A silent fixture answers nothing, so every read of the initialisation fails.
    s.faults.silent = true;
    sim->Plug(s);
    // Nothing could be read: the name has no type and no serial.
    QTreeWidgetItem* node = nullptr;
    // The wait is for the number of nodes, not for a name, since the test does not say which name
    // a fixture without type and serial gets: one fixture plus the fixed node makes 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tree()->topLevelItemCount() == 2; }, 30000));
    node = Tree()->topLevelItem(0);
    EXPECT_EQ(Children(node), kFixtureChildren);
    EXPECT_FALSE(LogText().contains("Connected:"));
    // The pattern leaves the device name and the text after the code open, but asks for a negative
    // error number.
    EXPECT_TRUE(LogText().contains(QRegularExpression("Init of .* failed! Error -\\d+: ")));
    ASSERT_FALSE(CMessageBox::Answered().empty());
    // The last box is checked, and earlier ones are allowed, as the failed initialisation may
    // raise more than one.
    EXPECT_EQ(CMessageBox::Answered().back().caption, "Init Device");
}

// The bridge's serial and port are shown whether or not the fixture told its own serial, so
// a fixture the tree names by its bridge can be told from the others.
TEST_F(WindowTest, TheDevicePageShowsTheBridgesSerialAndPort) {
    // The second case has no serial of its own to show, so its node is named by the bridge's
    // serial, "QS". Both must show the same serial and port on the page.
    const struct {
        bool silent;
        const char* node;
    } cases[] = {{false, "QL-Wash (F-1001)"}, {true, "Quantar (QS)"}};
    Open();
    for (const auto& c : cases) {
        SSimScenario s = CurrentFixture();
        s.ftdiSerial = "QS";
        s.faults.silent = c.silent;
        sim->Plug(s);
        // The silent case gets 30 s, since its node comes only after the initialisation has
        // failed.
        QTreeWidgetItem* node = WaitForNode(c.node, 30000);
        ASSERT_NE(node, nullptr) << c.node;
        Tree()->setCurrentItem(node);
        EXPECT_EQ(Find<QLabel>("lblFTDISerial")->text(), "QS") << c.node;
        EXPECT_EQ(Find<QLabel>("lblLabelFTDISerial")->text(), "FTDI Serial Number:");
        EXPECT_EQ(Find<QLabel>("lblPort")->text(), "simulated") << c.node;
        EXPECT_EQ(Find<QLabel>("lblLabelPort")->text(), "Port:");
        // Both passes use the serial "QS", so the first fixture has to be gone from the window
        // before the second is plugged.
        ASSERT_TRUE(sim->Unplug("QS"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Devices().empty(); }, 5000));
    }
}

TEST_F(WindowTest, FixtureInBootloaderShowsItsPagesAndTheRedLine) {
    Open();
    SSimScenario s = CurrentFixture();
    // The fixture answers, but from its bootloader, so this is another case than a silent one: the
    // node is complete and the pages are there.
    s.startProgram = pgm::kPrimaryBootloader;
    sim->Plug(s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tree()->topLevelItemCount() == 2; }, 10000));
    QTreeWidgetItem* node = Tree()->topLevelItem(0);
    EXPECT_EQ(Children(node), kFixtureChildren);
    const QString name = node->text(0);
    // The name is escaped because its parentheses would otherwise form a group and match nothing
    // in the log.
    EXPECT_TRUE(LogText().contains(QRegularExpression(
        QRegularExpression::escape("Main program of " + name + " is not running!") +
        " Currently in PgmId 0x9081\\.")));
    // The line is red.
    auto* log = Find<QPlainTextEdit>("redtLog");
    const int at = log->toPlainText().indexOf("Main program of");
    QTextCursor cursor(log->document());
    // A cursor's charFormat describes the character before its position, so at + 1 reads the
    // colour of the "M" that starts the line's text.
    cursor.setPosition(at + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    for (int i = 0; i < node->childCount(); ++i) {
        Tree()->setCurrentItem(node->child(i));
        QWidget* page = Find<QStackedWidget>("pctrlTasks")->currentWidget();
        if (page->objectName() == "tshUpdate") {
            // A fixture in its bootloader is still updated from here: only its buttons wait
            // for a list and a tick.
            EXPECT_FALSE(Find<QWidget>("cmdCheckUpdate")->isEnabled());
            EXPECT_FALSE(Find<QWidget>("cmdStartUpdate")->isEnabled());
            continue;
        }
        if (page->objectName() == "tshHistory")
            continue;  // read from the history file, not from the fixture
        // Only the page's direct children are checked: a disabled container disables what is
        // inside it as well.
        for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Labels and read-only views show, they do nothing; hidden controls are not seen.
            auto* view = qobject_cast<QTextEdit*>(control);
            if (!qobject_cast<QLabel*>(control) && !(view && view->isReadOnly()) &&
                control->isVisibleTo(page)) {
                // Whatever is left is a control the user could act on, and without the main
                // program none of them may be enabled.
                EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
            }
        }
    }
}

TEST_F(WindowTest, UnplugRemovesTheNodeAndDeletesTheDeviceOnceIdle) {
    Open();
    sim->Plug(CurrentFixture());
    ASSERT_NE(WaitForNode("QL-Wash (F-1001)"), nullptr);
    // Removal has two steps. The node and the entry in Devices() go first, with "Disconnected";
    // the device itself is kept in RemovedDevices() until it is idle, and "Definitely removed"
    // marks that it went.
    sim->Unplug("QTEST001");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logged("Disconnected: QL-Wash (F-1001)."); }, 10000));
    EXPECT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_TRUE(window->Devices().empty());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Logged("Definitely removed: QL-Wash (F-1001)."); }, 5000));
    // Checked only after the second line, since before it the device may still be waiting there.
    EXPECT_TRUE(window->RemovedDevices().empty());
    EXPECT_EQ(StatusText(), "Wait for connections...");
}

TEST_F(WindowTest, TwoBusyFixturesTakeTurnsInTheStatusBar) {
    Open();
    sim->Plug(Fixture("QA", "A-1"));
    sim->Plug(Fixture("QB", "B-2"));
    ASSERT_NE(WaitForNode("QL-Wash (A-1)"), nullptr);
    ASSERT_NE(WaitForNode("QL-Wash (B-2)"), nullptr);
    // Both stay busy until the test ends them, however slowly the machine runs.
    for (auto& device : window->Devices())
        device->StartUpdate(std::make_unique<CEndlessUpdate>("Update", *device));
    // Holds the status texts in the order they appeared, with repeats in a row dropped. Four
    // entries are two full rounds: A, B, A, B.
    QStringList seen;
    (void)QTest::qWaitFor(
        [&] {
            // Only the updates' texts: an earlier one may still show when they start.
            const QString text = StatusText();
            // Both conditions are needed: the ending keeps out texts of the initialisation, and
            // the comparison with the last entry keeps a text that stays for several polls from
            // being counted twice.
            if (text.endsWith(": Start firmware update...") &&
                (seen.isEmpty() || seen.back() != text))
                seen << text;
            return seen.size() >= 4;
        },
        60000);
    // The updates are cancelled before the first ASSERT, and the wait's result is dropped for the
    // same reason: a failure that left the test earlier would leave endless updates running.
    for (auto& device : window->Devices())
        device->CancelUpdate();
    ASSERT_GE(seen.size(), 4) << seen.join(" | ").toStdString();
    // Entries two apart are equal and neighbours differ, which is what taking turns means; which
    // fixture starts is left open.
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_EQ(seen[1], seen[3]);
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_TRUE(seen.contains("QL-Wash (A-1): Start firmware update..."));
    EXPECT_TRUE(seen.contains("QL-Wash (B-2): Start firmware update..."));
}

TEST_F(WindowTest, ClosingDuringAnUpdateAsksAndNoKeepsRunning) {
    Open();
    sim->Plug(CurrentFixture());
    ASSERT_NE(WaitForNode("QL-Wash (F-1001)"), nullptr);
    // The reference is to the device itself, not to its place in the list, so it stays usable when
    // a second fixture joins the list below.
    CDeviceEx& device = *window->Devices().front();
    device.StartUpdate(std::make_unique<CEndlessUpdate>("Update", device));
    ASSERT_TRUE(device.UpdateRunning());

    // Queued before close(), which asks while it runs and returns false when the window stays
    // open.
    CMessageBox::SetNextAnswer(EAnswer::kNo);
    EXPECT_FALSE(window->close());
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_EQ(CMessageBox::Answered()[0].text,
              "There is at least one device still updating!\n\nIf you exit now, Quantar Manager "
              "waits up to 5 s for the update of QL-Wash (F-1001) to end. An update still running "
              "then is cancelled, which can leave the fixture without its main program until the "
              "update is run again.\n\nDo you really want to exit?");
    EXPECT_EQ(CMessageBox::Answered()[0].defaultButton, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(device.UpdateRunning());
    // A refused close must not have stopped the monitor on the way, or no later plug or unplug
    // would be noticed.
    EXPECT_TRUE(window->Monitor()->Running());
    // Events still reach the window.
    sim->Plug(Fixture("QB", "B-2"));
    EXPECT_NE(WaitForNode("QL-Wash (B-2)"), nullptr);
    // The update does not end by itself, so the test ends it before the window goes.
    device.CancelUpdate();
}

TEST_F(WindowTest, ContextMenuEnablesIdentifyForTheMainProgramWithoutTheCapability) {
    Open();
    sim->Plug(OldFixture());  // main 1.66: no new identify, no factory reset
    QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    // The point of the test: identify is enabled below although the fixture lacks the newer
    // capability. If this scenario ever gained it, the check would prove nothing.
    ASSERT_FALSE(window->Devices().front()->Capabilities().newIdentify);
    // Main 1.66 handles no fan serial: its row is hidden.
    EXPECT_FALSE(Find<QLabel>("lblSerialFan")->isVisible());
    EXPECT_FALSE(Find<QLabel>("lblLabelSerialFan")->isVisible());
    // The request is made on a page node, not on the fixture's own, and the menu must still act on
    // the whole fixture and name it.
    const QPoint at = Tree()->visualItemRect(node->child(2)).center();
    emit Tree()->customContextMenuRequested(at);
    auto* menu = Find<QMenu>("popupMenuTV");
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(Tree()->currentItem(), node->child(2));
    EXPECT_EQ(Find<QAction>("mnuRemoveDevice")->text(), "Remove QL-Wash (F-1001)");
    EXPECT_TRUE(Find<QAction>("mnuIdentifyDevice")->isEnabled());
    EXPECT_TRUE(Find<QAction>("mnuRestartDevice")->isEnabled());
    menu->close();

    // The fixed node has a menu of its own, not the fixture's.
    menu->hide();
    // With one fixture at index 0, the fixed node is at index 1.
    emit Tree()->customContextMenuRequested(
        Tree()->visualItemRect(Tree()->topLevelItem(1)).center());
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(WindowTest, ATerminationSignalClosesWithoutAQuestionAndCancelsWhatMayBeCancelled) {
    const struct {
        bool cancelAllowed;
        const char* line;
    } cases[] = {
        {true, "Cancel the firmware update of QL-Wash (F-1001)."},
        {false,
         "The firmware update of QL-Wash (F-1001) cannot be cancelled now: wait for its end."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The old window is destroyed before its driver is replaced, and each case starts with a
        // driver that has nothing plugged.
        window.reset();
        sim = std::make_shared<CSimBridgeDriver>();
        SWindowOptions options = Options();
        // A short limit keeps the second case quick. The log gives it in whole seconds, rounded
        // up, so 500 ms reads as "1 s" below.
        options.windowTimings.closeWaitMs = 500;
        Open(options);
        sim->Plug(CurrentFixture());
        ASSERT_NE(WaitForNode("QL-Wash (F-1001)"), nullptr);
        CDeviceEx& device = *window->Devices().front();
        device.StartUpdate(std::make_unique<CEndlessUpdate>("Update", device));
        // Set after the update has started, since it is the running update's progress that says
        // whether a cancel is allowed.
        device.WithProgress([&](CDeviceEx::SUpdateProgress& progress, std::string&) {
            progress.cancelAllowed = c.cancelAllowed;
        });
        CMessageBox::ClearAnswered();
        window->CloseBySignal("SIGTERM");
        // An endless update is running, so an ordinary close would ask here; a close by signal
        // must not.
        EXPECT_TRUE(CMessageBox::Answered().empty()) << "nobody is there to answer";
        EXPECT_TRUE(Logged("SIGTERM received: closing."));
        EXPECT_TRUE(Logged(c.line));
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(Logged("Exit program."));
        EXPECT_TRUE(SettingsFileText().contains("MainFormXPos="));
        // A cancelled update ended and its device went with the close; what could not be
        // cancelled was waited for up to the close's limit, then cancelled.
        ASSERT_EQ(window->Devices().empty(), c.cancelAllowed);
        if (!c.cancelAllowed) {
            EXPECT_FALSE(window->Devices().front()->UpdateRunning());
            EXPECT_TRUE(
                Logged("Closing: the update of QL-Wash (F-1001) did not end in 1 s and is "
                       "cancelled; waiting for it to stop..."));
        }
    }
}

TEST_F(WindowTest, ACloseWhileAPageHoldsSuppressionStillWritesTheSettings) {
    Open();
    // The scope lasts to the end of the test, so suppression is in force for the whole close, as
    // when a signal arrives while a page fills its controls.
    const IPageHost::CSuppressScope pageFilling(*window);
    window->CloseBySignal("SIGTERM");
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(Logged("Exit program."));
    // The close must write the window's position even though changes are being suppressed.
    EXPECT_TRUE(SettingsFileText().contains("MainFormXPos=")) << SettingsFileText().toStdString();
}
