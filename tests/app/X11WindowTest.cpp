// The real window on X11: clicks and keys take the window system's path, the title and the
// frame are read from the X server.
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QWindow>

#include "tests/app/WindowFixture.h"
#include "tests/update/UpdateTestSupport.h"

// Drives the main window with mouse and keyboard and checks what follows in the tree, the page
// shown, the log, the settings file and the title held by the X server. A test writes any settings
// first, opens the window, plugs simulated fixtures into sim, waits for their nodes and then
// clicks the child nodes, which stand for the fixture's pages. Questions are answered ahead:
// SetNextAnswer must come before the action that asks, and ClearAnswered before it where the test
// counts the questions from zero.
class X11WindowTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The tests are about the X11 path of events, and xprop needs a real X window behind
        // winId().
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    }
    // The window shown, mapped by the X server and active.
    TfrmMain& OpenShown() { return OpenShown(Options()); }
    // Uses EXPECT and not ASSERT because it returns a value, and ASSERT can only leave a void
    // function.
    TfrmMain& OpenShown(const SWindowOptions& options) {
        Open(options);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }
    // Replaces the whole file, so the window starts with these entries alone. It has an effect
    // only before the window opens.
    void WriteSettings(const QString& entries) {
        ASSERT_TRUE(QDir().mkpath(folder.filePath("settings")));
        QFile file(folder.filePath("settings/ZORuviziv.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(("[Settings]\n" + entries).toUtf8());
    }
    // A mouse click on the node, where a user sees it.
    void Click(QTreeWidgetItem* node, Qt::MouseButton button = Qt::LeftButton) {
        // An item scrolled out of view has a rectangle outside the viewport, and the click would
        // miss it.
        Tree()->scrollToItem(node);
        // visualItemRect() counts in the viewport's coordinates, so the click goes to the viewport
        // and not to the tree around it.
        QTest::mouseClick(Tree()->viewport(), button, {}, Tree()->visualItemRect(node).center());
        QCoreApplication::processEvents();
    }
    // Sent to the window's handle, so shortcuts, mnemonics and the focus decide who gets the key,
    // as with a real keyboard.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    }
    QMenu* Menu() const { return Find<QMenu>("popupMenuTV"); }
    QWidget* ActivePage() const { return Find<QStackedWidget>("pctrlTasks")->currentWidget(); }
    // The selection is kept apart from the current item and can differ from it after a refused
    // change. A second selected node would show here as "DMX Settings,FAN Modes".
    QString SelectedTexts() const {
        QStringList texts;
        for (const QTreeWidgetItem* item : Tree()->selectedItems())
            texts << item->text(0);
        return texts.join(",");
    }
    // Changes the DMX address of the page shown by typing, as a user does.
    void ChangeAddress(const char* text) {
        auto* address = Find<QLineEdit>("edtDMXAddress");
        QTest::mouseClick(address, Qt::LeftButton);
        // The typed text replaces the old address instead of being added to it.
        address->selectAll();
        QTest::keyClicks(address, text);
        // Fails here if the field did not take a character, rather than later at a question that
        // never came.
        ASSERT_EQ(address->text(), text);
    }
    // The title the X server holds for the window.
    QString ServerTitle() const {
        QProcess xprop;
        xprop.start("xprop", {"-id", QString::number(window->winId()), "_NET_WM_NAME"});
        EXPECT_TRUE(xprop.waitForFinished(10000)) << "xprop (package x11-utils)";
        const QString shown = QString::fromUtf8(xprop.readAllStandardOutput());
        const QRegularExpressionMatch match =
            QRegularExpression(R"re(= "(.*)"\s*$)re").match(shown);
        // When no title is found, the whole output of xprop is returned, so the failure message
        // shows what the server said.
        return match.hasMatch() ? match.captured(1) : shown;
    }
};

TEST_F(X11WindowTest, TheTitleIsTheCaptionAlone) {
    OpenShown();
    // Anchored at both ends: any version passes, but a page or fixture name in front of the
    // caption does not.
    const QRegularExpression caption(R"(^Quantar Manager \(V\d+(\.\d+)*\)$)");
    EXPECT_TRUE(caption.match(window->windowTitle()).hasMatch())
        << window->windowTitle().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServerTitle() == window->windowTitle(); }, 5000))
        << ServerTitle().toStdString();
}

TEST_F(X11WindowTest, TheSavedPositionLeavesTheWholeFrameOnTheScreen) {
    // Far beyond both edges or one, near the lower right, above the top left, and the corner
    // itself, the one place here that must not be corrected.
    const struct {
        int x, y;
    } cases[] = {{99999, 99999}, {99999, 40}, {40, 99999}, {1000, 900}, {-30, -30}, {0, 0}};
    for (const auto& c : cases) {
        WriteSettings(QString("MainFormXPos=%1\nMainFormYPos=%2\n").arg(c.x).arg(c.y));
        OpenShown();
        const QRect area = window->screen()->availableGeometry();
        // The whole frame has to lie inside, not just its corner. Waited for, because the position
        // is settled with the server after the window is shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return area.contains(window->frameGeometry()); }, 3000))
            << c.x << "," << c.y << ": " << window->frameGeometry().x() << ","
            << window->frameGeometry().y() << " " << window->frameGeometry().width() << "x"
            << window->frameGeometry().height();
        // A place that fits stays where it was saved.
        if (c.x == 0 && c.y == 0) {
            EXPECT_EQ(window->pos(), QPoint(0, 0));
        }
        window.reset();
    }
}

TEST_F(X11WindowTest, TheContextMenuActsOnTheFixtureItWasOpenedFor) {
    OpenShown();
    // Two fixtures are needed: the menu is opened for B while A's page is shown with a change not
    // yet written.
    sim->Plug(Fixture("QA", "A-1"));
    QTreeWidgetItem* a = WaitForNode("QL-Wash (A-1)");
    sim->Plug(Fixture("QB", "B-2"));
    QTreeWidgetItem* b = WaitForNode("QL-Wash (B-2)");
    ASSERT_TRUE(a && b);
    Click(a->child(0));
    ASSERT_EQ(ActivePage()->objectName(), "tshDMX");
    ChangeAddress("100");

    // Cancel in the leave question: no menu, the tree and the page stay on A's DMX page.
    CMessageBox::ClearAnswered();
    CMessageBox::SetNextAnswer(EAnswer::kCancel);
    Click(b, Qt::RightButton);
    // Exactly one: neither the press nor the menu may ask a second time.
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_TRUE(QString::fromStdString(CMessageBox::Answered()[0].text)
                    .startsWith("Do you want to apply the changed DMX Settings to QL-Wash (A-1)"));
    EXPECT_FALSE(Menu()->isVisible());
    EXPECT_EQ(Tree()->currentItem(), a->child(0));
    EXPECT_EQ(SelectedTexts(), "DMX Settings");
    EXPECT_EQ(ActivePage()->objectName(), "tshDMX");

    // No: the menu opens for B, and what it does is done to B.
    CMessageBox::SetNextAnswer(EAnswer::kNo);
    Click(b, Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Menu()->isVisible(); }, 3000));
    EXPECT_EQ(Find<QAction>("mnuRemoveDevice")->text(), "Remove QL-Wash (B-2)");
    // The right click has also moved the tree to B, so the menu and the selection name the same
    // fixture.
    EXPECT_EQ(Tree()->currentItem(), b);
    // The menu opens where the mouse was.
    EXPECT_TRUE(Menu()->geometry().contains(
        Tree()->viewport()->mapToGlobal(Tree()->visualItemRect(b).center()) + QPoint(1, 1)));
    CMessageBox::ClearAnswered();
    CMessageBox::SetNextAnswer(EAnswer::kYes);
    // Clicked at the action's own rectangle in the menu, so the test does not depend on the order
    // of the entries.
    QTest::mouseClick(Menu(), Qt::LeftButton, {},
                      Menu()->actionGeometry(Find<QAction>("mnuRestartDevice")).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_EQ(CMessageBox::Answered()[0].text, "Do you really want to restart the QL-Wash (B-2)?");
    EXPECT_TRUE(Logged("Initiate Restart of QL-Wash (B-2) manually."));
    EXPECT_FALSE(Logged("Initiate Restart of QL-Wash (A-1) manually."));
    // The restart goes on after the click returns, so its end is awaited in the log.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Logged("QL-Wash (B-2) restarted & data refreshed."); },
                                20000));
}

TEST_F(X11WindowTest, CancelInTheLeaveQuestionKeepsTheTreeOnThePageShown) {
    OpenShown();
    sim->Plug(CurrentFixture());
    QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    Click(node->child(0));
    ChangeAddress("100");

    CMessageBox::ClearAnswered();
    CMessageBox::SetNextAnswer(EAnswer::kCancel);
    Click(node->child(1));
    // The change of page must put the question once, though both the current item and the
    // selection would have moved.
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    QTest::qWait(50);  // anything queued by the click has run
    EXPECT_EQ(ActivePage()->objectName(), "tshDMX");
    EXPECT_EQ(Tree()->currentItem(), node->child(0));
    EXPECT_EQ(SelectedTexts(), "DMX Settings");
    EXPECT_EQ(Find<QLabel>("lblHeader")->text(), "QL-Wash (F-1001) - DMX Settings");

    // The keyboard's way out is refused the same way.
    CMessageBox::SetNextAnswer(EAnswer::kCancel);
    // The mouse click and the typing left the focus in the address field, where Down would not
    // move the tree.
    Tree()->setFocus();
    // From the first child, Down aims at the second, the same move as the click above.
    Key(Qt::Key_Down);
    QTest::qWait(50);
    EXPECT_EQ(Tree()->currentItem(), node->child(0));
    EXPECT_EQ(SelectedTexts(), "DMX Settings");

    // No leaves the page, asked once.
    CMessageBox::ClearAnswered();
    CMessageBox::SetNextAnswer(EAnswer::kNo);
    Click(node->child(1));
    // Leaving is done in one go: a second question would mean that setting the new node asked
    // again.
    EXPECT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_EQ(ActivePage()->objectName(), "tshFan");
    EXPECT_EQ(Tree()->currentItem(), node->child(1));
    EXPECT_EQ(SelectedTexts(), "FAN Modes");
}

TEST_F(X11WindowTest, TheTreeFitsItsLongestNameAndKeepsTheUsersSplitter) {
    OpenShown();
    sim->Plug(Fixture("QA", "QLW-191021-000017-WASH-EU"));
    QTreeWidgetItem* node = WaitForNode("QL-Wash (QLW-191021-000017-WASH-EU)");
    ASSERT_NE(node, nullptr);
    QTest::qWait(100);  // the X server resized the window
    // Nothing of the name is cut: icon, name and the item's margins fit the row.
    const QRect row = Tree()->visualItemRect(node);
    // The row's indent, the icon, the text and 12 pixels more. With an indent of 40, an icon of 16
    // and a text of 230, the viewport must be at least 298 wide.
    const int needed = row.left() + Tree()->iconSize().width() +
                       QFontMetrics(Tree()->font()).horizontalAdvance(node->text(0)) + 12;
    EXPECT_GE(Tree()->viewport()->width(), needed);

    // The user drags the splitter; the width is kept for the next start.
    auto* splitter = Find<QSplitter>("splitterMain");
    // Handle 1 lies between the first and the second widget; QSplitter keeps handle 0 hidden.
    QWidget* handle = splitter->handle(1);
    const QPoint grip = handle->rect().center();
    const int before = splitter->sizes()[0];
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(20, 0));
    QTest::mouseMove(handle, grip - QPoint(40, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(40, 0));
    const int dragged = splitter->sizes()[0];
    // The mouse positions are relative to the handle, which can move along during the drag, so no
    // exact width is expected. The width reached is taken as the value that must come back.
    ASSERT_LT(dragged, before - 20);
    window->close();
    EXPECT_TRUE(SettingsFileText().contains(QString("MainFormSplitter=%1").arg(dragged)))
        << SettingsFileText().toStdString();
    window.reset();

    // The next start has no fixture plugged, so the width can only come from the settings file and
    // not from a long name.
    sim = std::make_shared<CSimBridgeDriver>();
    OpenShown();
    EXPECT_EQ(Find<QSplitter>("splitterMain")->sizes()[0], dragged);
}

TEST_F(X11WindowTest, KeysRefreshOpenTheMenuAndClose) {
    OpenShown();
    sim->Plug(CurrentFixture());
    QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    Click(node->child(2));

    Key(Qt::Key_F5);
    EXPECT_TRUE(Logged("Initiate Refresh data of QL-Wash (F-1001) manually."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logged("QL-Wash (F-1001) data refreshed."); }, 10000));
    // The log line alone does not show that the fixture is free again, so the test waits for that
    // too before it goes on to the menu.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Busy("QL-Wash (F-1001)"); }, 10000));

    // The Menu key and Shift+F10 open the menu of the selected node, at the node.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers{}},
          std::pair{Qt::Key_F10, Qt::KeyboardModifiers{Qt::ShiftModifier}}}) {
        Tree()->setFocus();
        Key(key, modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Menu()->isVisible(); }, 3000)) << key;
        // The selected node is a page, yet the action names the fixture above it.
        EXPECT_EQ(Find<QAction>("mnuRemoveDevice")->text(), "Remove QL-Wash (F-1001)");
        const QRect row = Tree()->visualItemRect(node->child(2));
        // The menu's top must lie near the row's lower edge: with a row 20 high, less than 22
        // pixels away in either direction.
        EXPECT_LT(std::abs(Menu()->geometry().top() -
                           Tree()->viewport()->mapToGlobal(row.bottomLeft()).y()),
                  row.height() + 2);
        QTest::keyClick(Menu(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Menu()->isVisible(); }, 3000));
    }

    // The menu event the X11 platform makes of the Menu key names the mouse's place; the
    // menu still opens at the selected node.
    QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                   Tree()->mapToGlobal(QPoint(2, 2)));
    // Sent straight to the tree with the reason Keyboard and a position near its corner. The
    // handler has to go by the reason, or the menu would open at that corner.
    QApplication::sendEvent(Tree(), &fromKeyboard);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Menu()->isVisible(); }, 3000));
    const QRect row = Tree()->visualItemRect(node->child(2));
    // A point one row height in from the row's left edge and on its last line must be covered by
    // the menu.
    EXPECT_TRUE(Menu()->geometry().contains(
        Tree()->viewport()->mapToGlobal(QPoint(row.left() + row.height(), row.bottom()))));
    QTest::keyClick(Menu(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Menu()->isVisible(); }, 3000));

    // Ctrl+Q during an update asks first; No keeps the window.
    CDeviceEx& device = *window->Devices().front();
    // This update runs until it is cancelled, so it cannot finish by itself before Ctrl+Q is
    // pressed.
    device.StartUpdate(std::make_unique<CEndlessUpdate>("Update", device));
    CMessageBox::ClearAnswered();
    CMessageBox::SetNextAnswer(EAnswer::kNo);
    Key(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_TRUE(CMessageBox::Answered()[0].text.starts_with(
        "There is at least one device still updating!"));
    EXPECT_TRUE(window->isVisible());
    device.CancelUpdate();
    // Cancelling takes effect only after a while. If the update still ran at the next Ctrl+Q, the
    // program would ask again, and no answer is set for that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !device.UpdateRunning(); }, 10000));

    Key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(Logged("Exit program."));
    // Shows that the way out by key saves the settings too, as a close by other means does.
    EXPECT_TRUE(SettingsFileText().contains("MainFormXPos="));
}

TEST_F(X11WindowTest, AWholeUpdateByClicksOnThePage) {
    // Opened once to learn the update path from the settings, and destroyed before the files are
    // written, so the second start finds them.
    Open();
    const QString updates = QString::fromStdString(window->Settings().updatePath);
    window.reset();
    ASSERT_TRUE(QDir().mkpath(updates));
    WriteText(updates + "Update_Quantar QL.ini", kFullDescription);
    // One description serves twice: the file is made from it, and so is the image expected in the
    // fixture at the end.
    const SUpdateFileSpec mainNewer{
        pgm::kMainProgram, {1, 75, 4, 1}, "Jun  3 2026", "12:00:00", 3000};
    WriteBytes(updates + "main.hey", UpdateFileBytes(mainNewer));
    OpenShown();
    sim->Plug(CurrentFixture());
    QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    Click(node->child(3));
    ASSERT_EQ(ActivePage()->objectName(), "tshUpdate");
    auto* start = Find<QPushButton>("cmdStartUpdate");
    // The button becomes usable only some time after the page is shown; a click before that would
    // do nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, 10000));

    CMessageBox::SetNextAnswer(EAnswer::kOk);
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(Logged("Start firmware update of QL-Wash (F-1001)."));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Logged("Firmware update of QL-Wash (F-1001) finished."); }, 60000));
    // Compares the bytes that arrived in the simulated fixture, so a log line claiming success is
    // not enough.
    EXPECT_EQ(sim->Fixture("QTEST001")->ReceivedImage(pgm::kMainProgram), MakeImage(mainNewer));
    // The finish is logged before the fixture need be free, and the button's text is looked at
    // only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Busy("QL-Wash (F-1001)"); }, 30000));
    EXPECT_EQ(start->text(), "&Start Update");
}

TEST_F(X11WindowTest, PageKeysMnemonicsBuddiesAndAccessibleNames) {
    OpenShown();
    sim->Plug(CurrentFixture());
    QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    Click(node->child(1));
    ASSERT_EQ(ActivePage()->objectName(), "tshFan");

    // Alt+M: the label's buddy takes the focus; Alt+S: the page's button.
    auto* modes = Find<QComboBox>("cmbFanModes");
    Key(Qt::Key_M, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return modes->hasFocus(); }, 3000));
    const int before = modes->currentIndex();
    // Picks a direction in which there is an entry: with 3 modes and index 2, 2 + 1 is not below
    // 3, so Up is pressed. Down on the last entry would change nothing.
    Key(before + 1 < modes->count() ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_NE(modes->currentIndex(), before);
    // Checked first, because a disabled button would ignore its mnemonic.
    ASSERT_TRUE(Find<QPushButton>("cmdSetFanMode")->isEnabled());
    Key(Qt::Key_S, Qt::AltModifier);
    // A mnemonic clicks as a mouse does, pressed for a moment.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return LogText().contains("Write FAN Mode to QL-Wash (F-1001). FAN Mode: "); },
        3000));
    EXPECT_FALSE(Find<QPushButton>("cmdSetFanMode")->isEnabled()) << "written";

    for (const char* name : {"tvMain", "pctrlTasks", "lblHeader", "redtLog", "stbStatusBarPanel1",
                             "cmbFanModes", "edtDMXAddress", "cmbDMXModes", "edtUpdatePath"}) {
        // Asked for as a screen reader would, and also for widgets on pages not shown at the
        // moment.
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(Find<QWidget>(name));
        ASSERT_NE(shown, nullptr) << name;
        EXPECT_FALSE(shown->text(QAccessible::Name).isEmpty()) << name;
    }
}

TEST_F(X11WindowTest, F5AndCtrlQAskAboutUnwrittenSettingsAsLeavingThePageDoes) {
    OpenShown();
    // Kept to read at the end what the fixture itself holds, not what the window shows.
    auto fixture = sim->Plug(CurrentFixture());
    QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    Click(node->child(0));
    ChangeAddress("100");
    EXPECT_TRUE(Find<QLabel>("lblDMXNotWritten")->isVisible());

    CMessageBox::ClearAnswered();
    CMessageBox::SetNextAnswer(EAnswer::kCancel);
    Key(Qt::Key_F5);
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_TRUE(QString::fromStdString(CMessageBox::Answered()[0].text)
                    .startsWith("Do you want to apply the changed DMX Settings to QL-Wash "
                                "(F-1001) before its data is read anew?"));
    EXPECT_FALSE(Logged("Initiate Refresh data of QL-Wash (F-1001) manually."));
    // Cancel stops the refresh, so the typed value is not overwritten by data read from the
    // fixture.
    EXPECT_EQ(Find<QLineEdit>("edtDMXAddress")->text(), "100");

    CMessageBox::SetNextAnswer(EAnswer::kCancel);
    Key(Qt::Key_Q, Qt::ControlModifier);
    // The record was not cleared in between: the first question is still at 0, and this one is at
    // 1.
    ASSERT_EQ(CMessageBox::Answered().size(), 2u);
    EXPECT_TRUE(QString::fromStdString(CMessageBox::Answered()[1].text)
                    .startsWith("Do you want to apply the changed DMX Settings to QL-Wash "
                                "(F-1001) before Quantar Manager closes?"));
    EXPECT_TRUE(window->isVisible());

    CMessageBox::SetNextAnswer(EAnswer::kNo);
    Key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(CMessageBox::Answered().size(), 3u);
    EXPECT_FALSE(window->isVisible());
    // No throws the change away: the fixture still holds 17, and the typed 100 never reached it.
    EXPECT_EQ(fixture->DmxAddress(), 17);
}
