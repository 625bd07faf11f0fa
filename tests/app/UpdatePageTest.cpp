/*
 * Drives the update page of a real main window against simulated fixtures and checks what a user
 * would see: rows, ticks, questions, buttons, progress and logs. A test first opens the window and
 * fills the update folder, then plugs a fixture and selects its update node, and only then ticks,
 * starts or browses. Answers to message boxes and folder choices are queued before the click that
 * raises them, because the box comes up inside that click. The boxes shown are recorded in a list
 * shared by the whole program, so tests clear it just before the step they want to examine. Work
 * on a device goes on after a click returns, so tests wait for a log line or for the device to be
 * idle before they look at the outcome.
 */
#include <QDirIterator>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextDocument>

#include "app/CBrowseFolderDlg.h"
#include "app/CUpdatePage.h"
#include "tests/app/WindowFixture.h"
#include "tests/update/UpdateTestSupport.h"

namespace {
// What CurrentFixture() has installed, as update files: equal, older and newer.
const SUpdateFileSpec kPrimaryNewer{
    pgm::kPrimaryBootloader, {3, 7, 0, 1}, "Jun  1 2026", "12:00:00", 3000};
// The page shows the first three numbers only: {3, 8, 0, 1} appears as 3.08.00. That is older than
// the 3.08.02 which CurrentFixture() has installed, so ticking it raises the question about a
// newer installed version.
const SUpdateFileSpec kSecondaryOlder{
    pgm::kSecondaryBootloader, {3, 8, 0, 1}, "Jan  2 2024", "12:00:00", 100};
// Matches the installed main program in version, date and time, so the page neither pre-selects it
// nor lets it be ticked without a question.
const SUpdateFileSpec kMainEqual{pgm::kMainProgram, {1, 74, 2, 0}, "Mar 14 2025", "10:22:31"};
// The last number is the image size in bytes. A large image keeps the transfer going long enough
// for a test to see its progress.
const SUpdateFileSpec kMainNewer{pgm::kMainProgram, {1, 75, 4, 1}, "Jun  3 2026", "12:00:00", 3000};
const SUpdateFileSpec kPwmNewer{pgm::kPwmProcessor, {2, 6, 0, 1}, "Jun  4 2026", "12:00:00", 130};
const SUpdateFileSpec kPanelNewer{pgm::kControlPanel, {1, 13, 0, 1}, "Jun  5 2026", "12:00:00", 70};

// The display name of the default fixture: the device type with the fixture's serial in brackets.
// ShowPage() finds devices by exactly this form.
const char* kName = "QL-Wash (F-1001)";

// The simulated fixtures behind a driver that is no simulator's, as a bridge on a wire is.
class CWireDriver : public CBridgeDriver {
  public:
    // Shares ownership of the simulated driver, so the tests can go on plugging fixtures through
    // their own pointer while the window talks to them through this one.
    explicit CWireDriver(std::shared_ptr<CBridgeDriver> fixtures)
        : fixtures_(std::move(fixtures)) {}
    // All four calls are passed on unchanged, result codes included. The window therefore sees the
    // same nodes and channels as with the simulator, and only the type of the driver differs.
    int CreateDeviceInfoList(uint32_t& count) override {
        return fixtures_->CreateDeviceInfoList(count);
    }
    int GetDeviceInfoList(std::vector<SBridgeDeviceInfo>& nodes) override {
        return fixtures_->GetDeviceInfoList(nodes);
    }
    int OpenByIndex(uint32_t index, std::unique_ptr<CBridgeChannel>& channel) override {
        return fixtures_->OpenByIndex(index, channel);
    }
    int OpenBySerial(const std::string& serial, std::unique_ptr<CBridgeChannel>& channel) override {
        return fixtures_->OpenBySerial(serial, channel);
    }

  private:
    std::shared_ptr<CBridgeDriver> fixtures_;
};
}  // namespace

class UpdatePageTest : public WindowTest {
  protected:
    // The window with the update folder (its default one) holding the description and files.
    void OpenWith(const std::vector<std::pair<QString, SUpdateFileSpec>>& files) {
        // Uses the fixture's standard options. Tests that need another driver call the overload
        // below.
        OpenWith(files, Options());
    }
    // Opens the window first because the folder is read from its settings. The files must then be
    // written before a fixture's update page is shown, since that is when the list is built. A
    // failed assertion in here returns from this helper only, not from the test that called it.
    void OpenWith(const std::vector<std::pair<QString, SUpdateFileSpec>>& files,
                  const SWindowOptions& options) {
        Open(options);
        updates = QString::fromStdString(window->Settings().updatePath);
        ASSERT_TRUE(QDir().mkpath(updates));
        // Without this description the page cannot build a list at all and reports error -200, as
        // a later test shows.
        WriteText(updates + "Update_Quantar QL.ini", kFullDescription);
        // Names are appended straight to the folder, which works because the stored update path
        // ends in a slash.
        for (const auto& [name, spec] : files)
            WriteBytes(updates + name, UpdateFileBytes(spec));
    }
    // Plugs the fixture and shows its update page once it is read and checked.
    CDeviceEx* PlugAndShow(const SSimScenario& s) {
        sim->Plug(s);
        // Builds the same name the tree shows, for example "QL-Wash (F-1001)" from the serial
        // F-1001. A scenario without a first serial is looked up under an empty name.
        return ShowPage(s.serials[0] ? "QL-Wash (" + *s.serials[0] + ")" : std::string());
    }
    // Selects the update node of a fixture that is plugged already and returns its device, or null
    // when the node does not come or no device has that name. The window keeps ownership of the
    // device. Callers assert on the result before they use it.
    CDeviceEx* ShowPage(const std::string& name) {
        QTreeWidgetItem* node = WaitForNode(name);
        EXPECT_NE(node, nullptr) << name;
        if (!node)
            return nullptr;
        // The fourth child of a fixture's node is its update page. Selecting it is what makes the
        // page load and show the list for that device.
        Tree()->setCurrentItem(node->child(3));
        for (const auto& device : window->Devices())
            if (device->DeviceName() == name)
                return device.get();
        return nullptr;
    }
    QTreeWidget* List() const { return Find<QTreeWidget>("lvUpdates"); }
    // Finds a row by the exact component name in the first column. The other columns are the
    // installed version (1), the version of the file (2), the file name (3) and the note on the
    // bootloaders (4). Anything but one match fails the test, and no match gives null.
    QTreeWidgetItem* Row(const QString& component) const {
        const auto found = List()->findItems(component, Qt::MatchExactly, 0);
        EXPECT_EQ(found.size(), 1) << component.toStdString();
        return found.isEmpty() ? nullptr : found[0];
    }
    // The row must exist, since the result of Row() is used without a further check.
    bool Ticked(const QString& component) const {
        return Row(component)->checkState(0) == Qt::Checked;
    }
    // A click on the row's check box as a user makes it, with its questions answered.
    void SetTick(const QString& component, bool ticked) {
        // Changing the state sets off the page's own handling, which may ask a question and put
        // the tick back. Answers must therefore be queued before SetTick() is called, and callers
        // must read the state again instead of assuming it was kept.
        Row(component)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        // Delivers what the change has posted, so the caller can check boxes, ticks and buttons
        // straight afterwards.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Gives a test a known start, whatever the page has pre-selected. Call it before
    // ClearAnswered(), so that a box raised by the unticking would not be counted with those under
    // test.
    void UntickAll() {
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            SetTick(List()->topLevelItem(i)->text(0), false);
    }
    // One button serves both purposes: its text changes from "&Start Update" to "&Cancel Update"
    // while an update runs, so a click during an update asks for a cancel.
    QPushButton* Start() const { return Find<QPushButton>("cmdStartUpdate"); }
    QString UpdateLog() const { return Find<QPlainTextEdit>("redtLogUpdate")->toPlainText(); }
    // Keeps the event loop running while it waits, so the page can take in the results. Returns
    // false when the time is up and the device is still busy.
    bool WaitIdle(CDeviceEx* device, int timeoutMs = 30000) {
        return QTest::qWaitFor([&] { return !device->IsBusy(); }, timeoutMs);
    }
    // Starts the update from the page, the warning answered with OK.
    void StartUpdate() {
        // Must come before the click: the warning is raised while click() runs, and its default is
        // Cancel, which would start nothing.
        CMessageBox::SetNextAnswer(EAnswer::kOk);
        ASSERT_TRUE(Start()->isEnabled());
        Start()->click();
    }
    bool WaitLogged(const std::string& line, int timeoutMs = 30000) {
        return QTest::qWaitFor([&] { return Logged(QString::fromStdString(line)); }, timeoutMs);
    }
    // Copies the texts of the boxes recorded since the last ClearAnswered(), in the order they
    // were shown.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const SQuestion& box : CMessageBox::Answered())
            texts.push_back(box.text);
        return texts;
    }

    // The update folder with its trailing slash, set by OpenWith(). It stays empty in tests that
    // call Open() directly.
    QString updates;
};

// Three fixtures cover the three reasons for a missing PWM version: known not to be installed,
// asked for but not available, and not asked for yet. Each of them leads to a question of its own.
TEST_F(UpdatePageTest, TheQuestionsBeforeATickAndWhatTheirAnswersLeave) {
    OpenWith({{"prbo.hey", kPrimaryNewer},
              {"sebo.hey", kSecondaryOlder},
              {"main.hey", kMainEqual},
              {"pwm.hey", kPwmNewer},
              {"cp.hey", kPanelNewer}});
    SSimScenario s = CurrentFixture();
    s.pwm = {};  // never installed
    // Makes the page ask about the missing panel first and, after a Yes, about the missing
    // firmware as well.
    s.controlPanelPresent = false;
    // Old bootloaders, asked because the main program cannot tell: nothing of the PWM.
    SSimScenario old = OldFixture();
    // The scenario would otherwise carry the serial F-1001 like the current one, and a page could
    // not be picked by name.
    old.serials[0] = "F-1002";
    old.mainProgram = {true, 1, 65, 9, 0, "Jun  5 2020", "11:11:11"};
    // A secondary bootloader that writes the PWM processor on its own.
    old.secondaryBootloader = {true, 2, 10, 0, 0, "Apr  9 2018", "11:31:44"};
    SSimScenario unchecked = CurrentFixture();  // too old to be checked when it comes
    // A second fixture made from the same scenario needs its own bridge serial as well as its own
    // fixture serial to be a separate device.
    unchecked.ftdiSerial = "QTEST003";
    unchecked.serials[0] = "F-1003";
    unchecked.mainProgram = {true, 1, 65, 9, 0, "Jun  5 2020", "11:11:11"};
    // These two only need to be plugged here. ShowPage() waits for the node of each when its turn
    // comes.
    sim->Plug(old);
    sim->Plug(unchecked);
    ASSERT_NE(PlugAndShow(s), nullptr);
    EXPECT_EQ(Row("Main program")->text(1), "1.74.02");
    EXPECT_EQ(Row("Main program")->text(2), "1.74.02");
    EXPECT_EQ(Row("Main program")->text(3), "main.hey");
    EXPECT_EQ(Row("PWM processor")->text(1), "not installed!");
    CDeviceEx* oldDevice = ShowPage("QL-Wash (F-1002)");
    ASSERT_NE(oldDevice, nullptr);
    // This check turns the unknown version into "not available!". F-1003 is deliberately not
    // checked, so its PWM version is still unknown when its cases run.
    Find<QPushButton>("cmdCheckUpdate")->click();
    ASSERT_TRUE(WaitIdle(oldDevice));
    EXPECT_EQ(Row("PWM processor")->text(1), "not available!");

    // Each row is one tick: the answers queued, the start of each box expected in that order, and
    // whether the tick stays. For the control panel, a No to the first question ends it after one
    // box, while Yes and Yes gives two boxes and a tick. For an unknown version, Cancel drops the
    // tick and No keeps it without a check. Yes, which starts a check, has its own test.
    const struct {
        const char* device;
        const char* component;
        std::vector<EAnswer> answers;
        std::vector<const char*> heads;  // of the boxes shown, in order
        bool ticked;
    } cases[] = {
        {"QL-Wash (F-1001)", "Primary Bootloader", {}, {}, true},
        {"QL-Wash (F-1001)",
         "Main program",
         {EAnswer::kNo},
         {"Installed version is up-to-date!"},
         false},
        {"QL-Wash (F-1001)",
         "Main program",
         {EAnswer::kYes},
         {"Installed version is up-to-date!"},
         true},
        {"QL-Wash (F-1001)",
         "Secondary Bootloader",
         {EAnswer::kNo},
         {"Installed firmware version is newer!"},
         false},
        {"QL-Wash (F-1001)",
         "PWM processor",
         {EAnswer::kNo},
         {"Currently not installed!!!"},
         false},
        {"QL-Wash (F-1001)",
         "PWM processor",
         {EAnswer::kYes},
         {"Currently not installed!!!"},
         true},
        {"QL-Wash (F-1001)",
         "Control panel",
         {EAnswer::kNo},
         {"No control panel has been detected for the QL-Wash (F-1001)!"},
         false},
        {"QL-Wash (F-1001)",
         "Control panel",
         {EAnswer::kYes, EAnswer::kYes},
         {"No control panel has been detected for the QL-Wash (F-1001)!",
          "Currently not installed!!!"},
         true},
        {"QL-Wash (F-1002)",
         "PWM processor",
         {EAnswer::kNo},
         {"Installed version is not available!"},
         false},
        {"QL-Wash (F-1002)",
         "PWM processor",
         {EAnswer::kYes},
         {"Installed version is not available!"},
         true},
        {"QL-Wash (F-1003)",
         "PWM processor",
         {EAnswer::kCancel},
         {"Installed version is unknwon!"},
         false},
        {"QL-Wash (F-1003)",
         "PWM processor",
         {EAnswer::kNo},
         {"Installed version is unknwon!"},
         true},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.device) + " " + c.component;
        // Selected anew for each case because the cases move between the three fixtures.
        CDeviceEx* device = ShowPage(c.device);
        ASSERT_NE(device, nullptr);
        UntickAll();
        // Cleared after the unticking, so the count below holds only what this tick raises.
        CMessageBox::ClearAnswered();
        for (EAnswer answer : c.answers)
            CMessageBox::SetNextAnswer(answer);
        // The queued answers are used up in order while this runs.
        SetTick(c.component, true);
        const auto boxes = CMessageBox::Answered();
        // Must stop the test on a mismatch, since the loop below indexes the expected heads with
        // the number of boxes shown.
        ASSERT_EQ(boxes.size(), std::size(c.heads)) << what;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(boxes[i].text.starts_with(c.heads[i])) << what << ": " << boxes[i].text;
            EXPECT_EQ(boxes[i].caption, "Quantar Manager");
            EXPECT_EQ(boxes[i].icon, SQuestion::kQuestion);
        }
        EXPECT_EQ(Ticked(c.component), c.ticked) << what;
        // The device's own list decides what is written, so it must agree with the check box on
        // the page.
        for (const auto& e : device->UpdateList()) {
            if (e.description == c.component) {
                EXPECT_EQ(e.selected, c.ticked) << what;
            }
        }
        // Every other row was unticked before, so the button is enabled exactly when this one tick
        // was kept.
        EXPECT_EQ(Start()->isEnabled(), c.ticked) << what;
        EXPECT_FALSE(device->IsBusy()) << what << ": only Yes to the unknown version checks";
    }
    // The box texts carry the names and versions.
    ShowPage(kName);
    UntickAll();
    CMessageBox::ClearAnswered();
    // No leaves the row unticked. Only the wording, the buttons and the default matter from here
    // on.
    CMessageBox::SetNextAnswer(EAnswer::kNo);
    SetTick("Secondary Bootloader", true);
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    const SQuestion& older = CMessageBox::Answered()[0];
    EXPECT_EQ(older.text,
              "Installed firmware version is newer!\n\nDo you really want to overwrite the "
              "currently installed version of the Secondary Bootloader\n\n\t3.08.02 (Feb 10 2024 "
              "09:10:11)\n\nwith the older version\n\n\t3.08.00 (Jan  2 2024 12:00:00)?");
    EXPECT_EQ(older.buttons, SQuestion::kYesNo);
    // Buttons are counted from 0, so 1 is the second one. For Yes and No that is No, and the older
    // version is not installed by a careless Enter.
    EXPECT_EQ(older.defaultButton, 1) << "No";
}

// Covers the answer left out of the table above. Yes ticks the row and also starts a check, which
// must not lose that tick when it rebuilds the list.
TEST_F(UpdatePageTest, YesToTheUnknownVersionChecksTheFixtureAndKeepsTheTickUntilItsEnd) {
    OpenWith({{"main.hey", kMainNewer}, {"pwm.hey", kPwmNewer}});
    SSimScenario s = CurrentFixture();
    s.mainProgram = {true, 1, 65, 9, 0, "Jun  5 2020", "11:11:11"};
    CDeviceEx* device = PlugAndShow(s);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(Row("PWM processor")->text(1), "???");
    EXPECT_FALSE(Ticked("PWM processor"));
    CMessageBox::ClearAnswered();
    CMessageBox::SetNextAnswer(EAnswer::kYes);
    SetTick("PWM processor", true);
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_EQ(CMessageBox::Answered()[0].buttons, SQuestion::kYesNoCancel);
    EXPECT_TRUE(Logged("Check installed firmware versions of QL-Wash (F-1001)."));
    EXPECT_TRUE(Ticked("PWM processor"));
    // Looked at before any waiting, while the check is still running. Waiting first would miss
    // both the busy state and the locked list.
    EXPECT_TRUE(device->IsBusy());
    EXPECT_FALSE(List()->isEnabled()) << "no ticks while the check holds the list";
    ASSERT_TRUE(WaitIdle(device));
    // The check's end pre-selects the newer updates.
    EXPECT_EQ(Row("PWM processor")->text(1), "2.05");
    // 1.65.09 is older than the file's 1.75.04, and the PWM processor's 2.05 is older than
    // 2.06.00, so both end up ticked. The main program was never ticked by hand.
    EXPECT_EQ(Row("Main program")->text(1), "1.65.09");
    EXPECT_TRUE(Ticked("PWM processor"));
    EXPECT_TRUE(Ticked("Main program"));
    EXPECT_TRUE(List()->isEnabled());
}

TEST_F(UpdatePageTest, ButtonsFollowTheTicksAndTheDevice) {
    OpenWith({{"main.hey", kMainNewer}, {"pwm.hey", kPwmNewer}});
    CDeviceEx* device = PlugAndShow(CurrentFixture());
    ASSERT_NE(device, nullptr);
    auto* check = Find<QPushButton>("cmdCheckUpdate");
    EXPECT_EQ(check->text(), "Check QL-Wash Quantar wash light for possible updates");
    EXPECT_EQ(check->toolTip(),
              "<qt>Check the available firmware updates for relevance for the "
              "connected QL-Wash Quantar wash light</qt>");
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(Ticked("Main program")) << "pre-selected: newer";
    EXPECT_TRUE(Start()->isEnabled());
    // Removes the pre-selection as well, so the tick found after the check can only come from the
    // check itself.
    UntickAll();
    EXPECT_FALSE(Start()->isEnabled()) << "nothing ticked";
    EXPECT_EQ(Start()->text(), "&Start Update");

    // The check from the button: the device is busy, every control waits.
    check->click();
    // Nothing waits between the click and these lines, so the page must have locked its controls
    // by the time click() returns.
    EXPECT_TRUE(Logged("Check installed firmware versions of QL-Wash (F-1001)."));
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(List()->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("cmdBrowseUpdatePath")->isEnabled());
    EXPECT_FALSE(Start()->isEnabled());
    // A check gives its own pre-selection and does not restore the unticked state from before it:
    // 1.75.04 is newer than the installed 1.74.02, so the main program is ticked again.
    ASSERT_TRUE(WaitIdle(device));
    EXPECT_TRUE(Ticked("Main program")) << "the check's end pre-selects again";
    EXPECT_TRUE(check->isEnabled());
}

// Follows one successful update through everything it touches: the warning, the page while it
// runs, the image in the fixture, the log file and the list afterwards.
TEST_F(UpdatePageTest, AWholeUpdateFromThePage) {
    OpenWith({{"main.hey", kMainNewer}, {"pwm.hey", kPwmNewer}});
    CDeviceEx* device = PlugAndShow(CurrentFixture());
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(Ticked("Main program"));
    ASSERT_TRUE(Ticked("PWM processor"));
    // Cleared so that the warning raised by the start is the first box in the record.
    CMessageBox::ClearAnswered();
    StartUpdate();
    ASSERT_GE(CMessageBox::Answered().size(), 1u);
    // A copy, because more boxes may be recorded while the update goes on.
    const SQuestion warning = CMessageBox::Answered()[0];
    EXPECT_TRUE(
        warning.text.starts_with("Attention!\n\nPlease note: The update process must not "
                                 "be interrupted!"));
    EXPECT_TRUE(warning.text.ends_with(
        "The update process of QL-Wash (F-1001) will start after clicking 'Ok'!"));
    EXPECT_EQ(warning.buttons, SQuestion::kOkCancel);
    EXPECT_EQ(warning.defaultButton, 1) << "Cancel";
    EXPECT_EQ(warning.icon, SQuestion::kInformation);
    EXPECT_TRUE(Logged("Start firmware update of QL-Wash (F-1001)."));

    // Away and back while the update holds the list: the rows stay, the log is shown whole.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return UpdateLog().contains("Programming Main program"); }, 30000));
    // The selected node is kept so the test can go to its first sibling and come back to the same
    // page. Returning must neither rebuild the list, which would lose the ticks, nor show only the
    // part of the log written since.
    QTreeWidgetItem* page = Tree()->currentItem();
    Tree()->setCurrentItem(page->parent()->child(0));
    Tree()->setCurrentItem(page);
    EXPECT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_TRUE(Ticked("Main program"));
    EXPECT_TRUE(UpdateLog().startsWith("+++ Initializing update process +++\n"));

    // Highest values seen while waiting. The bars are sampled on every poll because their values
    // at the end do not tell whether they moved during the transfers.
    int totalSeen = 0, fileSeen = 0;
    bool cancelOffered = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            totalSeen = std::max(totalSeen, Find<QProgressBar>("cgTotalProgress")->value());
            fileSeen = std::max(fileSeen, Find<QProgressBar>("cgFileProgress")->value());
            cancelOffered |= Start()->text() == "&Cancel Update";
            // Evaluated last, so each poll takes its samples before it can end the wait.
            return Logged("Firmware update of QL-Wash (F-1001) finished.");
        },
        60000));
    EXPECT_GT(totalSeen, 500);
    EXPECT_GT(fileSeen, 500);
    EXPECT_TRUE(cancelOffered);
    const QString shown = UpdateLog();
    EXPECT_TRUE(shown.startsWith("+++ Initializing update process +++\n")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("+++ Programming Main program +++\n"));
    EXPECT_TRUE(shown.contains("+++ Programming PWM processor +++\n"));
    EXPECT_TRUE(shown.contains("Update process finished successfully!\n"));
    // The page shows plain line feeds, while the log file may use carriage returns too. The
    // comparison with the file below converts them for that reason.
    EXPECT_FALSE(shown.contains('\r'));
    // The page was left and shown again during the update, so a log that was appended instead of
    // replaced would hold this line twice.
    EXPECT_EQ(shown.count("Initializing update process"), 1) << "each line shown once";
    EXPECT_EQ(shown.count("+++ Programming Main program +++"), 1);
    // The log alone does not prove the transfer. The fixture must have received exactly the bytes
    // the file was made from.
    EXPECT_EQ(sim->Fixture("QTEST001")->ReceivedImage(pgm::kMainProgram), MakeImage(kMainNewer));

    // The update log file, named with the fixture's serial, holds the whole log.
    const QStringList files = QDir(updates).entryList({"*_F-1001_Update.log"});
    ASSERT_EQ(files.size(), 1) << files.join(',').toStdString();
    EXPECT_TRUE(
        QRegularExpression("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_F-1001_Update\\.log$")
            .match(files[0])
            .hasMatch());
    QFile file(updates + files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString written = QString::fromUtf8(file.readAll());
    // Compares the complete text, so a line missing either from the file or from the page fails
    // here.
    EXPECT_EQ(written.replace("\r\n", "\n"), shown);

    // After the refresh job the list shows what is installed now, nothing newer is ticked.
    ASSERT_TRUE(WaitIdle(device));
    // The "finished" line comes before the device is idle, so the new versions may be checked only
    // after the wait above. Installed and offered versions are then equal, nothing is
    // pre-selected, and the button has nothing to start.
    EXPECT_EQ(Row("Main program")->text(1), "1.75.04");
    EXPECT_EQ(Row("PWM processor")->text(1), "2.06.00");
    EXPECT_FALSE(Ticked("Main program"));
    EXPECT_FALSE(Ticked("PWM processor"));
    EXPECT_EQ(Start()->text(), "&Start Update");
    EXPECT_FALSE(Start()->isEnabled());
}

// The same cancel button behaves differently by component: it is disabled during the primary
// bootloader, and during the main program it works but asks first.
TEST_F(UpdatePageTest, CancelWaitsOutThePrimaryBootloaderAndThenStopsTheUpdate) {
    OpenWith({{"prbo.hey", kPrimaryNewer}, {"main.hey", kMainNewer}});
    SSimScenario s = CurrentFixture();
    // Slows each block down so that both transfers last long enough to be caught in the middle.
    s.timing.blockWriteMs = 25;
    CDeviceEx* device = PlugAndShow(s);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(Ticked("Primary Bootloader"));
    ASSERT_TRUE(Ticked("Main program"));
    StartUpdate();
    auto* file = Find<QProgressBar>("cgFileProgress");
    // True while the component under this heading is being transferred. The second search starts
    // at the heading, so the "Transfering" line of an earlier component does not count; without a
    // match it gives -1 and the test is false. The limit of 700 leaves time for the checks and the
    // cancel before the transfer ends.
    auto inTransfer = [&](const char* heading) {
        const QString log = UpdateLog();
        const int at = log.indexOf(heading);
        return at >= 0 && log.indexOf("Transfering", at) > at && file->value() > 0 &&
               file->value() < 700;
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return inTransfer("Programming Primary Bootloader"); }, 30000))
        << UpdateLog().toStdString();
    EXPECT_EQ(Start()->text(), "&Cancel Update");
    // The text already offers a cancel, so the disabled state is what protects this component.
    EXPECT_FALSE(Start()->isEnabled()) << "the primary bootloader cannot be cancelled";

    ASSERT_TRUE(QTest::qWaitFor([&] { return inTransfer("Programming Main program"); }, 30000))
        << UpdateLog().toStdString();
    EXPECT_EQ(Start()->text(), "&Cancel Update");
    ASSERT_TRUE(Start()->isEnabled());
    // Broken off here the fixture has no main program: asked first, and No goes on.
    CMessageBox::ClearAnswered();
    // No answer is queued for this click, so the box is closed with its default, No, and the
    // update goes on.
    Start()->click();
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_TRUE(BoxTexts()[0].starts_with(
        "Cancel now and leave the QL-Wash (F-1001) without a main program?"))
        << BoxTexts()[0];
    EXPECT_EQ(CMessageBox::Answered()[0].buttons, SQuestion::kYesNo);
    EXPECT_EQ(CMessageBox::Answered()[0].defaultButton, 1) << "No";
    // Declining must leave no trace of a stop, neither in the log nor on the button.
    EXPECT_FALSE(Logged("Stop firmware update of QL-Wash (F-1001)."));
    EXPECT_EQ(Start()->text(), "&Cancel Update") << "still updating";
    // The second click asks the same question again, and this time the stop goes through.
    CMessageBox::SetNextAnswer(EAnswer::kYes);
    Start()->click();
    EXPECT_TRUE(Logged("Stop firmware update of QL-Wash (F-1001)."));
    // The stop is only requested by the click. The update ends later on its own, so its final line
    // has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return LogText().contains("Firmware update of QL-Wash (F-1001) cancelled!"); },
        30000))
        << LogText().toStdString();
    EXPECT_FALSE(LogText().contains("Firmware update of QL-Wash (F-1001) finished."));
    EXPECT_TRUE(UpdateLog().contains("The fixture has no main program! Run the update again"))
        << UpdateLog().toStdString();
    EXPECT_TRUE(UpdateLog().contains("Transfering main.hey... cancelled!\n"))
        << UpdateLog().toStdString();
    // The main program was broken off, so its image is incomplete, while the primary bootloader,
    // finished before the cancel, stays fully written.
    EXPECT_NE(sim->Fixture("QTEST001")->ReceivedImage(pgm::kMainProgram), MakeImage(kMainNewer));
    EXPECT_EQ(sim->Fixture("QTEST001")->ReceivedImage(pgm::kPrimaryBootloader),
              MakeImage(kPrimaryNewer));
    ASSERT_TRUE(WaitIdle(device));
    EXPECT_EQ(Start()->text(), "&Start Update");
}

// The same failure is reported differently by component. For the control panel it is called
// optional and may be ignored, for the main program the update has failed.
TEST_F(UpdatePageTest, FailedComponentsAreReportedByWhetherTheyWereOptional) {
    OpenWith({{"main.hey", kMainNewer}, {"cp.hey", kPanelNewer}});
    CDeviceEx* device = PlugAndShow(CurrentFixture());
    ASSERT_NE(device, nullptr);
    // The status is what the fixture answers after programming: 1 leads to error -35 and 2 to
    // error -36. The box breaks the line before "Error" and adds a hint for optional components,
    // while the log has everything on one line without the hint.
    const struct {
        const char* component;
        uint8_t status;
        const char* box;
        const char* line;
    } cases[] = {
        {"Control panel", 1,
         "Firmware update of QL-Wash (F-1001) failed for an optional component!\nError -35: "
         "Programming failed.\n\nYou can ignore this if this component is not built-in to the "
         "device.",
         "Firmware update of QL-Wash (F-1001) failed for an optional component! Error -35: "
         "Programming failed."},
        {"Control panel", 2,
         "Firmware update of QL-Wash (F-1001) failed for an optional component!\nError -36: "
         "Programming ok, but no response.\n\nYou can ignore this if this component is not "
         "built-in to the device.",
         "Firmware update of QL-Wash (F-1001) failed for an optional component! Error -36: "
         "Programming ok, but no response."},
        // The same code from a component that is not optional fails the update.
        {"Main program", 1,
         "Firmware update of QL-Wash (F-1001) failed! Error -35: Programming "
         "failed.",
         "Firmware update of QL-Wash (F-1001) failed! Error -35: Programming failed."},
    };
    for (const auto& c : cases) {
        // The previous case's update is followed by a new read of the fixture. Faults and ticks
        // may be changed only once that is over.
        ASSERT_TRUE(WaitIdle(device));
        // Starts from no faults in every case, so the fault of the case before does not carry
        // over.
        SSimFaults faults;
        // One side is a std::string, so the texts are compared and not the pointers.
        faults.programmingStatus[c.component == std::string("Main program") ? pgm::kMainProgram
                                                                            : pgm::kControlPanel] =
            c.status;
        sim->Fixture("QTEST001")->SetFaults(faults);
        UntickAll();
        CMessageBox::ClearAnswered();
        // Yes to whatever the last failure makes the page ask.
        CMessageBox::SetNextAnswer(EAnswer::kYes);
        // A second Yes, because the control panel can ask two questions in a row, as the first
        // test's table shows.
        CMessageBox::SetNextAnswer(EAnswer::kYes);
        SetTick(c.component, true);
        ASSERT_TRUE(Ticked(c.component)) << c.component;
        // Drops the boxes raised by the tick, so only those of the update itself are searched
        // below.
        CMessageBox::ClearAnswered();
        StartUpdate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Logged(c.line); }, 60000))
            << c.line << "\n"
            << LogText().toStdString();
        const auto texts = BoxTexts();
        // Searched for instead of taken by position, since the start warning is recorded before
        // it.
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.box), texts.end()) << c.box;
        for (const SQuestion& box : CMessageBox::Answered())
            if (box.text == c.box) {
                EXPECT_EQ(box.caption, "Firmware update");
                EXPECT_EQ(box.icon, SQuestion::kWarning);
            }
    }
}

// A failed update's box waits in the window's queue: the update's thread ends and the
// fixture is read again while the box is still open.
TEST_F(UpdatePageTest, AFailedUpdatesBoxHoldsNeitherTheUpdateNorTheNextRead) {
    OpenWith({{"main.hey", kMainNewer}});
    CDeviceEx* device = PlugAndShow(CurrentFixture());
    ASSERT_NE(device, nullptr);
    // The first read must be over, so that the busy state seen later belongs to the update and the
    // read after it.
    ASSERT_TRUE(WaitIdle(device));
    SSimFaults faults;
    faults.programmingStatus[pgm::kMainProgram] = 1;
    sim->Fixture("QTEST001")->SetFaults(faults);
    UntickAll();
    SetTick("Main program", true);
    StartUpdate();
    // Switched off only after the start: the warning before the update still needs its answer, but
    // the failure's box has to stay open.
    CMessageBox::SetAnswerByDefault(false);  // nobody answers the failure's box
    // Counts visible boxes only, since a closed box can still be a child of the window.
    const auto openBoxes = [&] {
        int open = 0;
        for (const QMessageBox* box : window->findChildren<QMessageBox*>())
            open += box->isVisible();
        return open;
    };
    ASSERT_TRUE(
        WaitLogged("Firmware update of QL-Wash (F-1001) failed! Error -35: Programming "
                   "failed.",
                   60000))
        << LogText().toStdString();
    // The box goes through the window's queue and may appear after the log line, so it gets its
    // own wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openBoxes() == 1; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !device->IsBusy(); }, 30000))
        << "the update and the read after it ended while the box was open";
    // Checked again after the device became idle: the box must have been open all that time, or
    // the wait above would prove nothing.
    EXPECT_EQ(openBoxes(), 1);
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
        if (box->isVisible())
            box->done(QMessageBox::Ok);
    // This setting belongs to the class and not to the window, so it would otherwise stay in force
    // for the tests that follow.
    CMessageBox::SetAnswerByDefault(true);
}

// Choosing a folder always changes it for the device. The global folder, in memory and in the
// settings file, changes only when the setting asks for it.
TEST_F(UpdatePageTest, BrowseTakesTheFolderForTheDeviceAndTheGlobalOneWhenAsked) {
    OpenWith({{"main.hey", kMainNewer}});
    CDeviceEx* device = PlugAndShow(CurrentFixture());
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    const std::string globalBefore = window->Settings().updatePath;
    // The pass without the setting comes first, so that the global path still has its original
    // value to be compared with.
    for (const bool follow : {false, true}) {
        window->MutableSettings().changeGlobalUpdateFilesPath = follow;
        // A different folder in each pass, so the second choice is a real change for the device
        // too.
        const QString other = folder.filePath(follow ? "other-on" : "other-off");
        ASSERT_TRUE(QDir().mkpath(other));
        WriteText(other + "/Update_Quantar QL.ini", kFullDescription);
        WriteBytes(other + "/pwm.hey", UpdateFileBytes(kPwmNewer));
        WriteBytes(other + "/cp.hey", UpdateFileBytes(kPanelNewer));
        // Queued before the click, because the folder dialog is opened and answered inside it.
        CBrowseFolderDlg::SetNextChoice(other);
        Find<QPushButton>("cmdBrowseUpdatePath")->click();
        // The choice has no trailing slash and the page adds one: ".../other-off" becomes
        // ".../other-off/". Other code appends file names directly to this path.
        const std::string chosen = other.toStdString() + "/";
        EXPECT_EQ(Find<QLineEdit>("edtUpdatePath")->text().toStdString(), chosen);
        EXPECT_EQ(device->UpdateFolder(), chosen);
        // The new folder holds two files and the old one had only the main program, so two rows
        // mean the list was read again from the new place.
        ASSERT_EQ(List()->topLevelItemCount(), 2) << follow;
        EXPECT_EQ(Row("PWM processor")->text(3), "pwm.hey");
        // Taking a new folder does not check the fixture, so even a newer file is not pre-selected
        // yet.
        EXPECT_EQ(Row("PWM processor")->text(1), "???") << "not checked yet";
        EXPECT_FALSE(Ticked("PWM processor"));
        EXPECT_EQ(window->Settings().updatePath, follow ? chosen : globalBefore) << follow;
        const QString stored = SettingsFileText();
        // Reads the file on disk, so a followed choice must be saved at once and one for the
        // device alone must not appear there.
        EXPECT_EQ(stored.contains(QString::fromStdString("UpdatePath=" + chosen)), follow)
            << stored.toStdString();
    }
    // Cancelled: nothing changes.
    CBrowseFolderDlg::SetNextChoice("");
    Find<QPushButton>("cmdBrowseUpdatePath")->click();
    // The device still has the folder from the second pass.
    EXPECT_EQ(device->UpdateFolder(), folder.filePath("other-on").toStdString() + "/");
}

// A folder of update files that carries the examples' marker.
QString MakeExamples(const QString& folder) {
    // An expectation and not an assertion, because an assertion returns without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(QDir().mkpath(folder));
    WriteText(folder + "/Update_Quantar QL.ini", kFullDescription);
    WriteBytes(folder + "/pwm.hey", UpdateFileBytes(kPwmNewer));
    // The marker file is what makes the folder an example folder. Its description and update file
    // are otherwise ordinary, so a refusal can have no other cause.
    WriteText(folder + "/SIMULATED-FIXTURES-ONLY.txt", "examples\n");
    return folder;
}

// The full text the page must show. The folder is passed without its trailing slash, which is
// added here as the page does.
QString ExamplesRefusal(const QString& folder) {
    return "The update files folder " + folder +
           "/ holds the example updates for simulated fixtures (it carries "
           "SIMULATED-FIXTURES-ONLY.txt): their images are filler bytes, not firmware, and are "
           "never written to a real fixture. Choose the folder of the real update files.";
}

TEST_F(UpdatePageTest, TheExampleFolderIsNotTakenForARealFixture) {
    SWindowOptions options = Options();
    // The window gets the wrapped driver while the test still plugs fixtures through the
    // simulator. To the page, the same fixture now counts as a real one.
    options.driver = std::make_shared<CWireDriver>(sim);
    OpenWith({{"main.hey", kMainNewer}}, options);
    const QString examples = MakeExamples(folder.filePath("examples"));
    CDeviceEx* device = PlugAndShow(CurrentFixture());
    ASSERT_NE(device, nullptr);
    const std::string before = device->UpdateFolder();
    // Turned on so the test also shows that a refused folder does not become the global one.
    window->MutableSettings().changeGlobalUpdateFilesPath = true;
    CMessageBox::ClearAnswered();
    CBrowseFolderDlg::SetNextChoice(examples);
    Find<QPushButton>("cmdBrowseUpdatePath")->click();
    const QString refusal = ExamplesRefusal(examples);
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_EQ(QString::fromStdString(CMessageBox::Answered()[0].text), refusal);
    EXPECT_EQ(CMessageBox::Answered()[0].icon, SQuestion::kError);
    EXPECT_TRUE(Logged(refusal)) << LogText().toStdString();
    // The refusal has to come before anything is stored: the device, the path field, the global
    // setting, the file and the list must all still show the old folder.
    EXPECT_EQ(device->UpdateFolder(), before);
    EXPECT_EQ(Find<QLineEdit>("edtUpdatePath")->text().toStdString(), before);
    EXPECT_EQ(window->Settings().updatePath, before);
    EXPECT_FALSE(SettingsFileText().contains(examples)) << SettingsFileText().toStdString();
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_EQ(Row("Main program")->text(3), "main.hey") << "the list of the folder kept";
}

// Chosen while the fixtures were simulated, the examples stay the global folder: a real
// fixture's page lists nothing of them and says why.
TEST_F(UpdatePageTest, TheExamplesAsTheGlobalFolderListNothingForARealFixture) {
    const QString examples = MakeExamples(folder.filePath("examples"));
    ASSERT_TRUE(QDir().mkpath(folder.filePath("settings")));
    // Written before the window is opened, so that it starts with this path. OpenWith() cannot be
    // used here, because it would fill the folder with files of its own.
    WriteText(folder.filePath("settings/ZORuviziv.ini"),
              "[Settings]\nUpdatePath=" + examples.toStdString() + "\n");
    SWindowOptions options = Options();
    options.driver = std::make_shared<CWireDriver>(sim);
    Open(options);
    CDeviceEx* device = PlugAndShow(CurrentFixture());
    ASSERT_NE(device, nullptr);
    // The folder stays set, and a slash is added to the path from the settings. Only the listing
    // is refused, so the user can still see which folder is meant.
    EXPECT_EQ(device->UpdateFolder(), examples.toStdString() + "/");
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    const std::string said = "Fatal error -206: " + ExamplesRefusal(examples).toStdString();
    ASSERT_FALSE(CMessageBox::Answered().empty());
    // The last box is the one to compare, since others may have come before it.
    EXPECT_EQ(CMessageBox::Answered().back().text, said);
    EXPECT_TRUE(Logged(QString::fromStdString(said))) << LogText().toStdString();
}

TEST_F(UpdatePageTest, AListWithoutAnyDescriptionFileIsReported) {
    // Opened without OpenWith(), so the update folder has no description file.
    Open();
    sim->Plug(CurrentFixture());
    QTreeWidgetItem* node = WaitForNode(kName);
    ASSERT_NE(node, nullptr);
    // Neither the update folder nor the program's folder describes the updates.
    ASSERT_TRUE(QFile::remove(folder.filePath("ZORuviziv.ini")));
    // The page is selected by hand and not through PlugAndShow(), because the file must be removed
    // and the record cleared between the node's arrival and the loading of the list.
    CMessageBox::ClearAnswered();
    Tree()->setCurrentItem(node->child(3));
    const std::string text = "Fatal error -200: Quantar Manager settings file not found!";
    EXPECT_TRUE(Logged(QString::fromStdString(text)));
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_EQ(CMessageBox::Answered()[0].text, text);
    EXPECT_EQ(CMessageBox::Answered()[0].icon, SQuestion::kError);
    EXPECT_EQ(CMessageBox::Answered()[0].caption, "Quantar Manager");
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_FALSE(Find<QPushButton>("cmdCheckUpdate")->isEnabled()) << "nothing to check";
}

// File names and dates come from outside. Shown as rich text without escaping, their tags would
// change the display and vanish from the text.
TEST_F(UpdatePageTest, MarkupFromFilesAndFixturesShowsAsItStands) {
    SUpdateFileSpec marked = kMainNewer;
    marked.date = "<b>Jun</b>";
    OpenWith({{"<b>main.hey", marked}});
    CDeviceEx* device = PlugAndShow(CurrentFixture());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(Row("Main program")->text(3), "<b>main.hey");
    // Renders the tool tip as a rich text widget would. An unescaped "<b>" would be taken as
    // formatting and be missing from the plain text compared below.
    QTextDocument tip;
    tip.setHtml(Row("Main program")->toolTip(0));
    EXPECT_EQ(tip.toPlainText().replace(QChar::LineSeparator, '\n'),
              "Current: 1.74.02 (Mar 14 2025 10:22:31)\nUpdate: 1.75.04 "
              "(<b>Jun</b> 12:00:00)\nCurrently selected for update!");
    ASSERT_TRUE(Ticked("Main program"));
    // The name is not only displayed: the update must also open the file under it and write it to
    // the log unchanged.
    StartUpdate();
    ASSERT_TRUE(WaitLogged("Firmware update of QL-Wash (F-1001) finished."));
    EXPECT_TRUE(UpdateLog().contains("Open file <b>main.hey\n")) << UpdateLog().toStdString();
}

TEST_F(UpdatePageTest, AFileWithoutAnImageIsShownSoAndItsTickOnlyExplains) {
    OpenWith({{"pwm.hey", kPwmNewer}});
    // Only its version block, which claims a newer main program.
    std::vector<uint8_t> bytes = UpdateFileBytes(kMainNewer);
    // Keeps the version information readable and cuts off the image. The file still claims 1.75.04
    // against the installed 1.74.02, so by its version alone it would be pre-selected.
    bytes.resize(64);
    WriteBytes(updates + "main.hey", bytes);
    CDeviceEx* device = PlugAndShow(CurrentFixture());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(Row("Main program")->text(3), "main.hey (no image!)");
    EXPECT_FALSE(Ticked("Main program")) << "never pre-selected";
    // A file without an image affects only its own row, and the others are pre-selected as usual.
    EXPECT_TRUE(Ticked("PWM processor"));
    EXPECT_TRUE(Row("Main program")->toolTip(0).contains("no firmware image"));

    UntickAll();
    CMessageBox::ClearAnswered();
    CMessageBox::SetNextAnswer(EAnswer::kYes);  // would agree to any question
    SetTick("Main program", true);
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    const SQuestion box = CMessageBox::Answered()[0];
    EXPECT_TRUE(box.text.starts_with("The update file main.hey holds no firmware image!"))
        << box.text;
    EXPECT_EQ(box.icon, SQuestion::kInformation);
    // With a single button the queued Yes cannot turn this into a consent, so the tick is always
    // taken back.
    EXPECT_EQ(box.buttons, SQuestion::kOk) << "nothing to answer";
    EXPECT_FALSE(Ticked("Main program"));
    // Looks at the device's list too, because the update works from it and not from the check
    // boxes.
    for (const auto& e : device->UpdateList())
        EXPECT_FALSE(e.selected) << e.description;
    EXPECT_FALSE(Start()->isEnabled());
}

// On old bootloaders: a primary bootloader 1.20 takes no 3.x, a secondary 1.30 writes the PWM
// processor and the panel only in its own update. The list says so, the pre-selection and the
// ticks keep to it, and a failed update leaves the user's ticks.
TEST_F(UpdatePageTest, TheInstalledBootloadersDecideWhatCanBeTicked) {
    // A version 2 update, which these old bootloaders do take, unlike the 3.x files used
    // elsewhere.
    const SUpdateFileSpec secondaryTwo{pgm::kSecondaryBootloader, {2, 20, 0, 1}};
    OpenWith({{"prbo.hey", kPrimaryNewer},
              {"sebo.hey", secondaryTwo},
              {"main.hey", kMainNewer},
              {"pwm.hey", kPwmNewer},
              {"cp.hey", kPanelNewer}});
    CDeviceEx* device = PlugAndShow(OldFixture());
    ASSERT_NE(device, nullptr);
    const QString notPossible = "not possible with the installed bootloaders";
    const QString withSecondary = "only with the Secondary Bootloader update";
    // The expected note and pre-selection for each component. The PWM processor is ticked although
    // it needs the Secondary Bootloader, because that one is pre-selected along with it.
    const struct {
        const char* component;
        QString note;
        bool ticked;
    } rows[] = {
        {"Primary Bootloader", notPossible, false},
        {"Secondary Bootloader", "", true},
        {"Main program", "", true},
        {"PWM processor", withSecondary, true},
        {"Control panel", withSecondary, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Row(r.component)->text(4), r.note) << r.component;
        EXPECT_EQ(Ticked(r.component), r.ticked) << r.component;
    }
    EXPECT_TRUE(Row("Primary Bootloader")->toolTip(0).contains("takes no update of version 3"));

    // A tick on what cannot go only explains.
    CMessageBox::ClearAnswered();
    // No answer is queued, since the box only informs. The tick is refused whatever is clicked.
    SetTick("Primary Bootloader", true);
    ASSERT_EQ(CMessageBox::Answered().size(), 1u);
    EXPECT_EQ(CMessageBox::Answered()[0].text,
              "Not possible with the installed bootloaders!\n\nThe installed Primary Bootloader "
              "1.20 takes no update of version 3 or later directly, so it cannot be updated to "
              "3.07.00. An update to a version 2 must come first.");
    EXPECT_EQ(CMessageBox::Answered()[0].icon, SQuestion::kInformation);
    EXPECT_FALSE(Ticked("Primary Bootloader"));

    // The PWM processor follows the secondary bootloader's tick.
    SetTick("Secondary Bootloader", false);
    // A dependent tick must not outlive the one it needs, or the update would start with something
    // it cannot write.
    EXPECT_FALSE(Ticked("PWM processor"));
    CMessageBox::ClearAnswered();
    SetTick("PWM processor", true);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_TRUE(BoxTexts()[0].starts_with("Only together with the Secondary Bootloader!"))
        << BoxTexts()[0];
    EXPECT_TRUE(BoxTexts()[0].ends_with("Tick the Secondary Bootloader first.")) << BoxTexts()[0];
    EXPECT_FALSE(Ticked("PWM processor"));
    // The order matters: the Secondary Bootloader first, which then lets the PWM processor be
    // ticked. The earlier tick does not come back by itself.
    SetTick("Secondary Bootloader", true);
    SetTick("PWM processor", true);
    EXPECT_TRUE(Ticked("PWM processor"));

    // The main program unticked by hand stays so after an update that failed.
    SetTick("Main program", false);
    SSimFaults faults;
    // Only the PWM processor fails, so the Secondary Bootloader before it is written successfully
    // and the fixture is left in a mixed state.
    faults.programmingStatus[pgm::kPwmProcessor] = 1;
    sim->Fixture("QTEST002")->SetFaults(faults);
    StartUpdate();
    ASSERT_TRUE(
        WaitLogged("Firmware update of QL-Wash (F-1001) failed! Error -35: Programming "
                   "failed."))
        << LogText().toStdString();
    // The main program's file is still newer, so a fresh pre-selection would have ticked it.
    // Finding it unticked shows that the user's choice was kept.
    EXPECT_FALSE(Ticked("Main program"));
    EXPECT_TRUE(Ticked("Secondary Bootloader"));
    EXPECT_TRUE(Ticked("PWM processor"));
    // The bootloader already shows its new version after the failed update, and with it the
    // restriction on the PWM processor is gone.
    EXPECT_EQ(Row("Secondary Bootloader")->text(1), "2.20.00");
    EXPECT_EQ(Row("PWM processor")->text(4), "") << "the secondary bootloader 2.20 writes it alone";
    ASSERT_TRUE(WaitIdle(device));
}

// A cancel in the main program's transfer of an old fixture, asked and agreed to: the check
// that follows offers only what brings the main program back.
TEST_F(UpdatePageTest, AfterACancelLeftNoMainProgramOnlyItIsOffered) {
    // Small on purpose: 480 bytes on this slow fixture still give a transfer that can be
    // interrupted without a long wait.
    const SUpdateFileSpec main{pgm::kMainProgram, {1, 75, 4, 1}, "Jun  3 2026", "12:00:00", 480};
    OpenWith({{"prbo.hey", kPrimaryNewer},
              {"sebo.hey", kSecondaryOlder},
              {"main.hey", main},
              {"pwm.hey", kPwmNewer}});
    SSimScenario s = OldFixture();
    // 80 blocks at 10 ms each make at least 0.8 s, enough to catch the transfer in the middle.
    s.timing.blockWriteMs = 10;  // 80 blocks of 6 bytes
    CDeviceEx* device = PlugAndShow(s);
    ASSERT_NE(device, nullptr);
    // Shortens the wait for a restart in this test and must be set before the update is started.
    // The timings not named keep their defaults.
    Find<CUpdatePage>("tshUpdate")->SetUpdateTimings({.restartWaitMs = 20});
    EXPECT_TRUE(Ticked("Main program"));
    // Both bootloader files are version 3, which these bootloaders do not take. The PWM processor
    // could only go with a Secondary Bootloader update, so it is ruled out too.
    for (const char* component : {"Primary Bootloader", "Secondary Bootloader", "PWM processor"}) {
        EXPECT_FALSE(Ticked(component)) << component;
        EXPECT_EQ(Row(component)->text(4), "not possible with the installed bootloaders")
            << component;
    }
    StartUpdate();
    auto* file = Find<QProgressBar>("cgFileProgress");
    // The lower limit makes sure some progress was made, from which a remaining time can be
    // estimated. The upper one leaves room to cancel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->value() > 100 && file->value() < 700; }, 30000))
        << UpdateLog().toStdString();
    EXPECT_TRUE(QRegularExpression("^about \\d+s left$")
                    .match(Find<QLabel>("lblTimeLeft")->text())
                    .hasMatch())
        << Find<QLabel>("lblTimeLeft")->text().toStdString();
    // The main program is already incomplete here, so the cancel asks first and needs a Yes to go
    // through.
    CMessageBox::SetNextAnswer(EAnswer::kYes);
    Start()->click();
    ASSERT_TRUE(WaitLogged("Firmware update of QL-Wash (F-1001) cancelled!"))
        << LogText().toStdString();
    EXPECT_TRUE(UpdateLog().contains("The fixture has no main program! Run the update again"));
    // The estimate must go when the update ends, or it would stand beside an update that no longer
    // runs.
    EXPECT_EQ(Find<QLabel>("lblTimeLeft")->text(), "");
    ASSERT_TRUE(WaitIdle(device));

    // The check reads the fixture in its new state. Without a main program the PWM version cannot
    // be had either, so it becomes "not available!".
    Find<QPushButton>("cmdCheckUpdate")->click();
    ASSERT_TRUE(WaitIdle(device));
    EXPECT_EQ(Row("Main program")->text(1), "not installed!");
    EXPECT_EQ(Row("PWM processor")->text(1), "not available!");
    // Only the main program is pre-selected, so a plain click on start would bring the fixture
    // back.
    EXPECT_TRUE(Ticked("Main program"));
    for (const char* component : {"Primary Bootloader", "Secondary Bootloader", "PWM processor"})
        EXPECT_FALSE(Ticked(component)) << component;
}
