/*
 * Runs the device actions of the main window against a simulated fixture and checks the questions
 * they ask, their log lines and the state they leave behind. The answer to a question is set
 * before the action is triggered, because the box is answered during the trigger. What an action
 * starts is then checked at once, while its end is waited for, since the work goes on as a job
 * after the trigger has returned. The cases also cover a refused question, a fixture that does not
 * answer and a device removed during a job.
 */
#include <QAction>

#include "tests/app/WindowFixture.h"

class DeviceActionsTest : public WindowTest {
  protected:
    // Selects the first child of the fixture's node, so that the actions have a device to work on.
    // Null means the fixture did not appear in time.
    QTreeWidgetItem* OpenWithFixture() {
        Open();
        sim->Plug(CurrentFixture());
        QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
        if (node)
            Tree()->setCurrentItem(node->child(0));
        return node;
    }
    void Trigger(const char* action) { Find<QAction>(action)->trigger(); }
    // Keeps the event loop running while it waits; the jobs need that to report their end to the
    // window.
    bool WaitLogged(const QString& line, int timeoutMs = 10000) {
        return QTest::qWaitFor([&] { return Logged(line); }, timeoutMs);
    }
};

TEST_F(DeviceActionsTest, RemoveAsksAndYesTakesTheFixtureOffTheTree) {
    ASSERT_NE(OpenWithFixture(), nullptr);
    CMessageBox::SetNextAnswer(EAnswer::kNo);
    Trigger("mnuRemoveDevice");
    // Two top-level items while the fixture is listed, one without it, so No has left the tree as
    // it was.
    EXPECT_EQ(Tree()->topLevelItemCount(), 2);
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    const SQuestion& asked = CMessageBox::Answered()[0];
    EXPECT_EQ(asked.text,
              "Do you really want to remove the QL-Wash (F-1001) from the device list?\n\nPlease "
              "note:\nTo reconnect the device to Quantar Manager again, you have to plug-off the "
              "USB cable, wait at least 4 seconds and plug it in again.");
    EXPECT_EQ(asked.caption, "Remove device");
    EXPECT_EQ(asked.defaultButton, 1);

    CMessageBox::SetNextAnswer(EAnswer::kYes);
    Trigger("mnuRemoveDevice");
    // The node is gone as soon as the trigger returns. The final removal of the device comes later
    // and is therefore waited for through its log line.
    EXPECT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_TRUE(Logged("Removed QL-Wash (F-1001) manually."));
    EXPECT_TRUE(WaitLogged("Definitely removed: QL-Wash (F-1001)."));
    // The monitor still knows the fixture: it does not come back while it stays plugged in.
    QTest::qWait(300);
    EXPECT_EQ(Tree()->topLevelItemCount(), 1);
}

TEST_F(DeviceActionsTest, RefreshAndRestartReportTheirEnd) {
    QTreeWidgetItem* node = OpenWithFixture();
    ASSERT_NE(node, nullptr);
    Trigger("mnuRefreshDevice");
    EXPECT_TRUE(Logged("Initiate Refresh data of QL-Wash (F-1001) manually."));
    EXPECT_TRUE(WaitLogged("QL-Wash (F-1001) data refreshed."));

    // The device page is filled once per device, and again after a restart.
    Tree()->setCurrentItem(node);
    auto* serial = Find<QLabel>("lblSerial");
    // Used as a marker: filling the page would overwrite it. It survives leaving and reselecting
    // the node, and the real serial number returns after the restart.
    serial->setText("stale");
    Tree()->setCurrentItem(node->child(0));
    Tree()->setCurrentItem(node);
    EXPECT_EQ(serial->text(), "stale");
    // A restart is asked first; No leaves the fixture alone.
    CMessageBox::ClearAnswered();
    CMessageBox::SetNextAnswer(EAnswer::kNo);
    Trigger("mnuRestartDevice");
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_EQ(CMessageBox::Answered()[0].text,
              "Do you really want to restart the QL-Wash (F-1001)?");
    EXPECT_EQ(CMessageBox::Answered()[0].caption, "Restart device");
    EXPECT_EQ(CMessageBox::Answered()[0].defaultButton, 1);
    EXPECT_FALSE(Logged("Initiate Restart of QL-Wash (F-1001) manually."));
    // Declining must not start a job, so the device is idle right after the trigger.
    EXPECT_FALSE(window->Devices().front()->IsBusy());
    CMessageBox::SetNextAnswer(EAnswer::kYes);
    Trigger("mnuRestartDevice");
    EXPECT_TRUE(Logged("Initiate Restart of QL-Wash (F-1001) manually."));
    ASSERT_TRUE(WaitLogged("QL-Wash (F-1001) restarted & data refreshed."));
    EXPECT_EQ(serial->text(), "F-1001");
    EXPECT_EQ(Find<QLabel>("lblHeader")->text(), "QL-Wash (F-1001)");
}

// A fixture that stopped answering told no PgmId: the refresh says that no program answered,
// and claims neither a PgmId nor a missing control panel.
TEST_F(DeviceActionsTest, ARefreshOfAFixtureThatStoppedAnsweringSaysNoProgramAnswered) {
    // Does the steps of OpenWithFixture itself, because it needs the handle on the simulated
    // fixture to silence it later.
    Open();
    const std::shared_ptr<CSimFixture> fixture = sim->Plug(CurrentFixture());
    QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    Tree()->setCurrentItem(node->child(0));
    SSimFaults silent;
    silent.silent = true;
    // Done after the fixture was found and read under its full name, so the refresh is the first
    // thing to meet the silence.
    fixture->SetFaults(silent);
    Trigger("mnuRefreshDevice");
    // Nothing read: the fixture is named by its bridge.
    ASSERT_TRUE(
        WaitLogged("Refresh of Quantar (QTEST001) failed! Error -15: Timeout while "
                   "read/write to interface port.",
                   30000))
        << LogText().toStdString();
    // Needs no wait of its own, because by the time the failure line has been seen this one must
    // be in the log too.
    EXPECT_TRUE(Logged("No program of Quantar (QTEST001) answered: what it runs is not known."));
    EXPECT_FALSE(LogText().contains("PgmId 0x0000")) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains("No control panel detected")) << LogText().toStdString();
}

TEST_F(DeviceActionsTest, FactoryResetAsksThenRefreshes) {
    ASSERT_NE(OpenWithFixture(), nullptr);
    // Set first, since the trigger does not return until the question has been answered.
    CMessageBox::SetNextAnswer(EAnswer::kYes);
    Trigger("mnuSetFactorySettings");
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    // It says what is lost, with the values to set again afterwards.
    EXPECT_EQ(CMessageBox::Answered()[0].text,
              "Do you really want to reset the QL-Wash (F-1001) to the factory default "
              "settings?\n\nEvery setting stored in the fixture goes back to its factory value; "
              "what it holds now is lost.\nIts settings now:\nDMX address: 17\nDMX mode:  2 - "
              "Extended\nDMX signal loss mode:  2 - Blackout\nFAN Mode:  2 - Silent");
    EXPECT_EQ(CMessageBox::Answered()[0].caption, "Reset Factory Settings");
    EXPECT_EQ(CMessageBox::Answered()[0].buttonTexts,
              (std::vector<std::string>{"Reset", "Cancel"}));
    EXPECT_TRUE(Logged("Initiate Reset factory settings of QL-Wash (F-1001) manually."));
    // The reset ends with a new reading of the fixture, so the window does not go on with the
    // values from before.
    EXPECT_TRUE(WaitLogged("QL-Wash (F-1001) data refreshed."));
}

TEST_F(DeviceActionsTest, FactoryResetRefusedForOtherGuardWordsShowsTheHint) {
    Open();
    SSimScenario s = CurrentFixture();
    // Gives the simulated fixture guard words that differ from those the program sends, so that it
    // refuses the reset.
    s.factoryResetGuard = {0x1111, 0x2222};
    auto fixture = sim->Plug(s);
    QTreeWidgetItem* node = WaitForNode("QL-Wash (F-1001)");
    ASSERT_NE(node, nullptr);
    Tree()->setCurrentItem(node->child(0));
    CMessageBox::SetNextAnswer(EAnswer::kYes);
    Trigger("mnuSetFactorySettings");
    const QString refused =
        "Reset factory settings of QL-Wash (F-1001) refused by the fixture (error -56: Invalid "
        "password (magic id)). Check the factory reset guard words (Factory_Reset_Guard_Word_1 "
        "and Factory_Reset_Guard_Word_2) in the program settings file ZORuviziv.ini; they must "
        "be taken from the fixture's documentation.";
    EXPECT_TRUE(WaitLogged(refused));
    // The first box is the question and the second reports the refusal. It is waited for
    // separately, because the log line may appear before the box does.
    ASSERT_TRUE(QTest::qWaitFor([] { return CMessageBox::Answered().size() == 2; }, 5000));
    EXPECT_EQ(QString::fromStdString(CMessageBox::Answered()[1].text), refused);
    // The fixture's own counter proves that the reset was not carried out, which the message alone
    // would not.
    EXPECT_EQ(fixture->FactoryResets(), 0);
}

// Busy directly after the trigger and idle later shows that the window is not blocked until the
// identify is done.
TEST_F(DeviceActionsTest, IdentifyRunsAsAJob) {
    ASSERT_NE(OpenWithFixture(), nullptr);
    Trigger("mnuIdentifyDevice");
    EXPECT_TRUE(Logged("Perform Identify for QL-Wash (F-1001)."));
    EXPECT_TRUE(window->Devices().front()->IsBusy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Devices().front()->IsBusy(); }, 5000));
}

TEST_F(DeviceActionsTest, ReconnectRetiresTheDeviceAndTheFixtureIsFoundAnew) {
    ASSERT_NE(OpenWithFixture(), nullptr);
    CMessageBox::ClearAnswered();
    // Declining comes first, to show that the device stays listed and nothing is logged; the same
    // action is then repeated with Yes.
    CMessageBox::SetNextAnswer(EAnswer::kNo);
    Trigger("mnuReconnect");
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_EQ(CMessageBox::Answered()[0].caption, "Reconnect device");
    EXPECT_EQ(CMessageBox::Answered()[0].defaultButton, 1);
    EXPECT_FALSE(Logged("Initiate Reconnect of QL-Wash (F-1001) manually."));
    EXPECT_EQ(Tree()->topLevelItemCount(), 2);
    CMessageBox::SetNextAnswer(EAnswer::kYes);
    Trigger("mnuReconnect");
    EXPECT_TRUE(Logged("Initiate Reconnect of QL-Wash (F-1001) manually."));
    EXPECT_TRUE(Logged("Disconnected: QL-Wash (F-1001)."));
    // The first connection has already logged this line once, so two are needed to prove a new
    // one. One device in the list means the retired one has left it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return LogText().count("Connected: QL-Wash (F-1001).") == 2 &&
                   window->Devices().size() == 1;
        },
        10000));
    // The retired device went its way through the clean-up.
    EXPECT_TRUE(WaitLogged("Definitely removed: QL-Wash (F-1001)."));
    EXPECT_EQ(Tree()->topLevelItemCount(), 2);
}

// Removes the device while its restart job is still running. The user must learn that the action
// was discarded, and be told just once although both the job and the removal are involved.
TEST_F(DeviceActionsTest, ARestartOfARemovedDeviceShowsTheRemovedBoxOnce) {
    ASSERT_NE(OpenWithFixture(), nullptr);
    CMessageBox::SetNextAnswer(EAnswer::kYes);
    Trigger("mnuRestartDevice");
    // Set again because the second action asks a question of its own.
    CMessageBox::SetNextAnswer(EAnswer::kYes);
    // Remove is disabled while busy in the menu; the action itself still asks.
    Trigger("mnuRemoveDevice");
    // An empty list means the removed device has been cleaned up, so any box its job had to show
    // is already among the answered ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->RemovedDevices().empty(); }, 10000));
    int removedBoxes = 0;
    // Boxes are counted by their text, because the list also holds the two questions; each
    // comparison adds 0 or 1.
    for (const SQuestion& q : CMessageBox::Answered())
        removedBoxes += q.text == "The device has been removed. Action discarded.";
    EXPECT_EQ(removedBoxes, 1);
}
