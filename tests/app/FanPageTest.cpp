/*
 * Checks the fan page against a simulated fixture: what it shows, what it writes and what it asks
 * when it is left with an unsaved change. A new choice in the combo box goes to the window's
 * device object first; the fixture gets it on the Set button or on a Yes to the question. The
 * tests therefore compare three places: the device object, the simulated fixture and the message
 * log.
 */
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>

#include "tests/app/WindowFixture.h"

class FanPageTest : public WindowTest {
  protected:
    // Opens the window over the fixture and shows its fan page.
    QTreeWidgetItem* OpenOn(const SSimScenario& scenario) {
        Open();
        fixture = sim->Plug(scenario);
        // Without a node the result is null and no page is selected; the tests assert on it before
        // they go on.
        QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
        if (node)
            Tree()->setCurrentItem(node->child(1));
        return node;
    }
    QComboBox* Modes() const { return Find<QComboBox>("cmbFanModes"); }
    QPushButton* SetButton() const { return Find<QPushButton>("cmdSetFanMode"); }
    QWidget* ActivePage() const { return Find<QStackedWidget>("pctrlTasks")->currentWidget(); }
    // Needs a device in the list, so it is for use after OpenOn has returned a node.
    CDeviceEx& Device() const { return *window->Devices().front(); }

    // Lets a test read the mode that really arrived in the fixture and make the fixture fail.
    std::shared_ptr<CSimFixture> fixture;
};

TEST_F(FanPageTest, ShowsTheFixtureFanModes) {
    ASSERT_NE(OpenOn(CurrentFixture()), nullptr);
    EXPECT_EQ(ActivePage()->objectName(), "tshFan");
    QStringList items;
    for (int i = 0; i < Modes()->count(); ++i)
        items << Modes()->itemText(i);
    EXPECT_EQ(items, QStringList({" 1 - Auto", " 2 - Silent", " 3 - Full"}));
    // The index counts from 0 and the labels from 1, so index 1 is " 2 - Silent".
    EXPECT_EQ(Modes()->currentIndex(), 1);
    EXPECT_TRUE(Modes()->isEnabled());
    EXPECT_EQ(SetButton()->text(), "&Set FAN Mode");
    // Nothing has been changed yet, so there is nothing to write.
    EXPECT_FALSE(SetButton()->isEnabled());
    EXPECT_FALSE(Device().FanChanged());
}

TEST_F(FanPageTest, AChangedModeIsWrittenToTheFixture) {
    ASSERT_NE(OpenOn(CurrentFixture()), nullptr);
    // This changes the device object and enables the button; the fixture is written on the click
    // below.
    Modes()->setCurrentIndex(2);
    EXPECT_EQ(Device().FanModeIndex(), 2);
    EXPECT_TRUE(SetButton()->isEnabled());
    SetButton()->click();
    // Read without waiting, so the write has to be complete when click() returns.
    EXPECT_EQ(fixture->FanMode(), 2);
    EXPECT_TRUE(Logged("Write FAN Mode to QL-Wash (F-1001). FAN Mode:  3 - Full."));
    EXPECT_FALSE(SetButton()->isEnabled());
    EXPECT_TRUE(CMessageBox::Answered().empty());
}

TEST_F(FanPageTest, AFailedWriteIsLoggedInRedAndShown) {
    ASSERT_NE(OpenOn(CurrentFixture()), nullptr);
    // A change is needed first, as the button is disabled without one and its click would do
    // nothing.
    Modes()->setCurrentIndex(0);
    SSimFaults silent;
    silent.silent = true;
    fixture->SetFaults(silent);
    SetButton()->click();
    const QString line =
        "Write FAN Mode Settings to QL-Wash (F-1001) failed! Error -15: Timeout while read/write "
        "to interface port.";
    ASSERT_TRUE(Logged(line));
    auto* log = Find<QPlainTextEdit>("redtLog");
    QTextCursor cursor(log->document());
    // One past the start, because charFormat() describes the character before the cursor.
    cursor.setPosition(log->toPlainText().indexOf(line) + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_EQ(CMessageBox::Answered()[0].caption, "Write FAN Mode");
    EXPECT_EQ(CMessageBox::Answered()[0].icon, SQuestion::kWarning);
    // The change is still pending after the failure, so the user can try again.
    EXPECT_TRUE(SetButton()->isEnabled());
}

TEST_F(FanPageTest, LeavingWithAChangedModeAsksAndFollowsTheAnswer) {
    // The fixture starts with mode 1 and the test picks 0. Cancel stays on the page, No leaves and
    // keeps 1, Yes leaves and writes 0.
    const struct {
        EAnswer answer;
        bool left;
        int modeInFixture;
    } cases[] = {
        {EAnswer::kCancel, false, 1},
        {EAnswer::kNo, true, 1},
        {EAnswer::kYes, true, 0},
    };
    for (const auto& c : cases) {
        // Each case gets a new window and driver. The old window goes first, so it is not left
        // running while the driver is replaced.
        window.reset();
        sim = std::make_shared<CSimBridgeDriver>();
        CMessageBox::ClearAnswered();
        QTreeWidgetItem* node = OpenOn(CurrentFixture());
        ASSERT_NE(node, nullptr);
        Modes()->setCurrentIndex(0);
        // Set before the selection changes, because the question is asked and answered inside
        // setCurrentItem().
        CMessageBox::SetNextAnswer(c.answer);
        Tree()->setCurrentItem(node->child(0));
        ASSERT_EQ(CMessageBox::Answered().size(), 1u);
        const SQuestion& asked = CMessageBox::Answered()[0];
        EXPECT_EQ(
            asked.text,
            "Do you want to apply the changed FAN Mode settings to QL-Wash (F-1001) before "
            "leaving the dialog?\n\nApply:\tApply changes.\nDiscard:\tDo not apply changes, but "
            "leave dialog.\nCancel:\tStay in FAN Modes dialog.");
        EXPECT_EQ(asked.defaultButton, 1);
        EXPECT_EQ(ActivePage()->objectName(), c.left ? "tshDMX" : "tshFan");
        EXPECT_EQ(fixture->FanMode(), c.modeInFixture);
        // Checks both directions: the line has to be there after Yes and must be absent after the
        // other two answers.
        EXPECT_EQ(Logged("Write FAN Mode to QL-Wash (F-1001). FAN Mode:  1 - Auto."),
                  c.answer == EAnswer::kYes);
    }
}

TEST_F(FanPageTest, AMainProgramWithoutFanCommandsKeepsThePageDisabled) {
    ASSERT_NE(OpenOn(OldFixture()), nullptr);  // main program 1.66
    // The page still opens for such a fixture; its controls are what is turned off.
    EXPECT_EQ(ActivePage()->objectName(), "tshFan");
    EXPECT_FALSE(Modes()->isEnabled());
    EXPECT_FALSE(SetButton()->isEnabled());
}
