// Settings changed on a page and not written: every way off the page asks, and the page never
// shows them as what the fixture holds.
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>

#include "tests/app/WindowFixture.h"

namespace {
// Type and serial as the tree shows them; the questions and log lines are compared with it.
const char* const kName = "QL-Wash (F-1001)";

// A page with a setting to change: the DMX address (17 in the fixture) or the fan mode
// (" 2 - Silent").
struct SPageCase {
    const char* page;
    // Index of the page's node under the fixture. It also equals the entry's index in kPages.
    int child;
    const char* notWritten;  // the page's mark of unwritten changes
    const char* setButton;
    const char* changed;  // the log's name of the change
};
// The order must follow the child index, since a test picks its entry with kPages[c.child].
const SPageCase kPages[] = {
    {"tshDMX", 0, "lblDMXNotWritten", "cmdSetDMXSettings", "DMX address: 100"},
    {"tshFan", 1, "lblFanNotWritten", "cmdSetFanMode", "FAN Mode:  1 - Auto"},
};
}  // namespace

// Each pass gets a new window over a new simulated fixture through OpenOn. Change edits the page
// as a user would, while Shown and FixtureValue read the two sides apart: what the page displays
// and what the simulated fixture holds. Comparing them tells a change that was written from one
// that is only on the page.
class UnwrittenSettingsTest : public WindowTest {
  protected:
    // A new window over the fixture, its page shown.
    QTreeWidgetItem* OpenOn(const SPageCase& c) { return OpenOn(c.child); }
    QTreeWidgetItem* OpenOn(int child) {
        // The window goes before its driver is replaced, and the boxes of the pass before are
        // forgotten, so tests can count questions from zero.
        window.reset();
        sim = std::make_shared<CSimBridgeDriver>();
        CMessageBox::ClearAnswered();
        Open();
        // Kept so that a test can read the fixture's values and set its faults without going
        // through the window.
        fixture = sim->Plug(CurrentFixture());
        QTreeWidgetItem* node = WaitForNode(kName);
        if (node)
            Tree()->setCurrentItem(node->child(child));
        // Null when the node did not come in time; callers assert on it before they use a page.
        return node;
    }
    // Changes the setting: to address 100 or fan mode " 1 - Auto", else when the page shows
    // that already to 200 or " 3 - Full".
    void Change(const SPageCase& c) {
        if (c.child == 0) {
            const char* to = Address()->text() == "100" ? "200" : "100";
            // The old text is selected so that the typed digits replace it: without this, 17 and
            // 100 would run together. Typing is used because QLineEdit reports textEdited for keys
            // but not for setText.
            Address()->selectAll();
            QTest::keyClicks(Address(), to);
        } else {
            auto* modes = Find<QComboBox>("cmbFanModes");
            modes->setCurrentIndex(modes->currentIndex() == 0 ? 2 : 0);
        }
    }
    // The log's lines since the mark.
    QString NewLines() const { return LogText().mid(logMark_); }
    // What the page shows of the setting, and whether it is the fixture's own.
    QString Shown(const SPageCase& c) const {
        return c.child == 0 ? Address()->text() : Find<QComboBox>("cmbFanModes")->currentText();
    }
    QString FixtureValue(const SPageCase& c) const {
        // The fixture holds the mode as a number that serves as the index in the list, so the
        // list's own text is comparable with what Shown returns.
        return c.child == 0 ? QString::number(fixture->DmxAddress())
                            : Find<QComboBox>("cmbFanModes")->itemText(fixture->FanMode());
    }
    bool Marked(const SPageCase& c) const { return Find<QLabel>(c.notWritten)->isVisible(); }
    QLineEdit* Address() const { return Find<QLineEdit>("edtDMXAddress"); }
    QWidget* ActivePage() const { return Find<QStackedWidget>("pctrlTasks")->currentWidget(); }
    CDeviceEx& Device() const { return *window->Devices().front(); }
    // The question asked, as its first line.
    static QString Asked(std::size_t i) {
        // A question that was not asked gives an empty text, so the comparison fails instead of
        // reading past the end.
        const auto& boxes = CMessageBox::Answered();
        return i < boxes.size() ? QString::fromStdString(boxes[i].text).section('\n', 0, 0)
                                : QString();
    }

    std::shared_ptr<CSimFixture> fixture;
    // Length of the log at the mark. It is needed where one window logs the same line in several
    // steps.
    qsizetype logMark_ = 0;
};

TEST_F(UnwrittenSettingsTest, DiscardTakesTheChangeBackAndAChangeIsMarkedUntilWritten) {
    for (const SPageCase& c : kPages) {
        SCOPED_TRACE(c.page);
        QTreeWidgetItem* node = OpenOn(c);
        ASSERT_NE(node, nullptr);
        // Read before the change, to compare with after the discard.
        const QString own = Shown(c);
        EXPECT_FALSE(Marked(c));
        Change(c);
        EXPECT_TRUE(Marked(c));

        // kNo is the button labelled "Discard" here, the second of the three.
        CMessageBox::SetNextAnswer(EAnswer::kNo);
        // Selecting another page is what raises the question; the answer is already queued.
        Tree()->setCurrentItem(node->child(2));
        ASSERT_EQ(CMessageBox::Answered().size(), 1u);
        EXPECT_EQ(CMessageBox::Answered()[0].buttonTexts,
                  (std::vector<std::string>{"Apply", "Discard", "Cancel"}));
        // Coming back shows what the fixture holds, nothing to write.
        Tree()->setCurrentItem(node->child(c.child));
        EXPECT_EQ(CMessageBox::Answered().size(), 1u) << "nothing left to ask about";
        EXPECT_EQ(ActivePage()->objectName(), c.page);
        EXPECT_EQ(Shown(c), own);
        EXPECT_EQ(Shown(c), FixtureValue(c));
        EXPECT_FALSE(Marked(c));
        EXPECT_FALSE(Find<QPushButton>(c.setButton)->isEnabled());
        // The device must have dropped its pending change too, not only the page its text.
        EXPECT_FALSE(Device().DMXChanged() || Device().FanChanged());

        // A written change is the fixture's: no mark.
        Change(c);
        // The write is done when click() returns, so the page and the fixture can be compared at
        // once.
        Find<QPushButton>(c.setButton)->click();
        EXPECT_EQ(Shown(c), FixtureValue(c));
        EXPECT_FALSE(Marked(c));
    }
}

TEST_F(UnwrittenSettingsTest, ReadingAnewAndClosingAskFirstAndFollowTheAnswer) {
    // One way of leaving the shown values, reading anew or closing, with the answer given to its
    // question.
    struct SStep {
        bool close;  // else F5
        EAnswer answer;
    };
    // One window for each run; a close that goes through ends the run.
    const std::vector<SStep> runs[] = {
        {{false, EAnswer::kCancel},
         {false, EAnswer::kNo},
         {false, EAnswer::kYes},
         {true, EAnswer::kCancel},
         {true, EAnswer::kYes}},
        {{true, EAnswer::kNo}},
    };
    for (const SPageCase& page : kPages) {
        for (const auto& run : runs) {
            ASSERT_NE(OpenOn(page), nullptr);
            for (const SStep& c : run) {
                SCOPED_TRACE(std::string(page.page) + (c.close ? " close " : " F5 ") +
                             std::to_string(static_cast<int>(c.answer)));
                // Yes and No both let the action go on and differ only in whether the change is
                // written first; Cancel stops it.
                const bool done = c.answer != EAnswer::kCancel;
                // For the address, the first run goes: F5 with Cancel leaves 100 on the page and
                // 17 in the fixture; F5 with No needs no new change and brings 17 back; F5 with
                // Yes writes 100; the close with Cancel then has to change to 200, and the close
                // with Yes writes it.
                const QString own = FixtureValue(page);
                // Another value than the fixture's, each time.
                if (Shown(page) == own)
                    Change(page);
                const QString changed = Shown(page);
                ASSERT_NE(changed, own);
                CMessageBox::ClearAnswered();
                CMessageBox::SetNextAnswer(c.answer);
                // Earlier steps of the run have logged the same refresh lines, so only what comes
                // after this mark may count.
                logMark_ = LogText().size();
                if (c.close)
                    window->close();
                else
                    emit Find<QShortcut>("shortcutRefresh")->activated();
                ASSERT_EQ(CMessageBox::Answered().size(), 1u);
                EXPECT_EQ(Asked(0),
                          QString(c.close ? "Do you want to apply %1 to %2 before Quantar "
                                            "Manager closes?"
                                          : "Do you want to apply %1 to %2 before its data "
                                            "is read anew?")
                              .arg(page.child == 0 ? "the changed DMX Settings"
                                                   : "the changed FAN Mode settings",
                                   kName));
                // Only Yes writes; after No and Cancel the fixture still holds what it held before
                // the step.
                EXPECT_EQ(FixtureValue(page), c.answer == EAnswer::kYes ? changed : own);
                if (c.close) {
                    EXPECT_EQ(!window->isVisible(), done);
                    EXPECT_EQ(Logged("Exit program."), done);
                    // There is no refresh to wait for after a close, and one that went through has
                    // hidden the page.
                    continue;
                }
                EXPECT_EQ(
                    NewLines().contains("Initiate Refresh data of QL-Wash (F-1001) manually."),
                    done);
                if (done) {
                    // The refresh runs on after the shortcut returns, so the page is compared only
                    // once its last line is there.
                    ASSERT_TRUE(QTest::qWaitFor(
                        [&] { return NewLines().contains("QL-Wash (F-1001) data refreshed."); },
                        10000));
                }
                // What the page shows is the fixture's, or marked as not written.
                EXPECT_EQ(Shown(page), done ? FixtureValue(page) : changed);
                EXPECT_EQ(Marked(page), !done);
            }
        }
    }
}

TEST_F(UnwrittenSettingsTest, AnApplyThatFailsKeepsThePageAndItsChangeInView) {
    for (const SPageCase& page : kPages) {
        SCOPED_TRACE(page.page);
        QTreeWidgetItem* node = OpenOn(page);
        ASSERT_NE(node, nullptr);
        Change(page);
        SSimFaults silent;
        silent.silent = true;
        // The fixture goes silent only after the page was filled and changed, so the write is the
        // first thing to fail.
        fixture->SetFaults(silent);
        CMessageBox::SetNextAnswer(EAnswer::kYes);
        // Yes starts the write, its failure has to stop the change of page, and the tree's
        // selection must go back to the page that stays.
        Tree()->setCurrentItem(node->child(2));
        // The question, then the failed write's box; the page stays with its change marked.
        ASSERT_EQ(CMessageBox::Answered().size(), 2u);
        EXPECT_EQ(CMessageBox::Answered()[1].icon, SQuestion::kWarning);
        EXPECT_EQ(ActivePage()->objectName(), page.page);
        EXPECT_EQ(Tree()->currentItem(), node->child(page.child));
        EXPECT_TRUE(Marked(page));
        // The fixture answers again before the next pass takes its window down.
        fixture->SetFaults({});
    }
}

TEST_F(UnwrittenSettingsTest, AnUnpluggedFixtureTakesItsPagesAlongAndTheLogNamesWhatWasNotWritten) {
    // The first two cases have a change on the page when the fixture goes; the others have none,
    // and the line must then end after the name.
    const struct {
        int child;
        const char* page;
        const char* note;  // after "Disconnected: QL-Wash (F-1001)."
    } cases[] = {
        {0, "tshDMX", " Not written: DMX address: 100."},
        {1, "tshFan", " Not written: FAN Mode:  1 - Auto."},
        {0, "tshDMX", ""},  // nothing changed
        {2, "tshDiag", ""},
        {3, "tshUpdate", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_NE(OpenOn(c.child), nullptr);
        ASSERT_EQ(ActivePage()->objectName(), c.page);
        // Only cases with a note make a change, and their child is 0 or 1, so the index stays
        // within the two entries of kPages.
        if (*c.note)
            Change(kPages[c.child]);
        sim->Unplug("QTEST001");
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Devices().empty(); }, 10000));
        EXPECT_TRUE(Logged(QString("Disconnected: QL-Wash (F-1001).") + c.note));
        EXPECT_TRUE(CMessageBox::Answered().empty()) << "nobody is asked about a fixture gone";
        // With the fixture gone the fixed node is the only one left, at index 0, and must be
        // selected with its own page and header.
        EXPECT_EQ(Tree()->currentItem(), Tree()->topLevelItem(0));
        EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "Quantar Manager");
        EXPECT_EQ(ActivePage()->objectName(), "tshApp");
        EXPECT_EQ(Find<QLabel>("lblHeader")->text(), "Quantar Manager");
    }
}

TEST_F(UnwrittenSettingsTest, TheBoxesNameTheirActionsOnTheirButtons) {
    ASSERT_NE(OpenOn(kPages[0]), nullptr);
    // Real boxes: each is read as it shows and left by Escape, which must mean Cancel.
    CMessageBox::SetAnswerByDefault(false);
    const struct {
        const char* action;
        QStringList buttons;
    } cases[] = {
        {"mnuRemoveDevice", {"Remove", "Cancel"}},
        {"mnuSetFactorySettings", {"Reset", "Cancel"}},
        {"mnuRestartDevice", {"Restart", "Cancel"}},
        {"mnuReconnect", {"Reconnect", "Cancel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QStringList shown;
        QString focused;
        // Queued before the trigger because the box blocks there: the timer fires inside the box's
        // own event loop, reads the buttons and closes it.
        QTimer::singleShot(0, [&] {
            // Without a box the lambda leaves the lists empty, and the comparison below fails.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton* button : box->buttons())
                shown << button->text();
            focused = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        Find<QAction>(c.action)->trigger();
        // The order of buttons in a box depends on the platform, so both lists are sorted and only
        // the set of texts is compared.
        shown.sort();
        QStringList wanted = c.buttons;
        wanted.sort();
        EXPECT_EQ(shown, wanted);
        EXPECT_EQ(focused, "Cancel");
    }
    // Escape did none of them.
    EXPECT_EQ(window->Devices().size(), 1u);
    EXPECT_FALSE(LogText().contains("Initiate"));
    EXPECT_EQ(fixture->FactoryResets(), 0);
}

TEST_F(UnwrittenSettingsTest, ActionsThatReplaceTheSettingsSayWhatWasNotWritten) {
    // The change is lost in all three cases, so the log line has to name it.
    const struct {
        const char* action;  // else a termination signal
        const char* line;
    } cases[] = {
        {"mnuRestartDevice",
         "Initiate Restart of QL-Wash (F-1001) manually. Not written: DMX address: 100."},
        {"mnuSetFactorySettings",
         "Initiate Reset factory settings of QL-Wash (F-1001) manually. "
         "Not written: DMX address: 100."},
        {nullptr, "Quantar Manager closes. Not written: DMX address: 100."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_NE(OpenOn(kPages[0]), nullptr);
        Change(kPages[0]);
        if (!c.action) {
            // Nobody is there to answer.
            window->CloseBySignal("SIGTERM");
            EXPECT_TRUE(CMessageBox::Answered().empty());
            EXPECT_TRUE(Logged(c.line));
            EXPECT_TRUE(Logged("Exit program."));
            continue;
        }
        // Yes confirms the action itself; the settings are not written by it.
        CMessageBox::SetNextAnswer(EAnswer::kYes);
        Find<QAction>(c.action)->trigger();
        EXPECT_TRUE(Logged(c.line));
        EXPECT_FALSE(Marked(kPages[0]));
        // The action and the refresh that follows run on after the trigger returns. Each case has
        // its own window, so "refreshed" cannot come from an earlier one.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !Device().IsBusy() && LogText().contains("refreshed"); }, 20000));
        // After the refresh the page shows whatever the fixture holds now, and no longer the 100
        // that was typed.
        EXPECT_EQ(Shown(kPages[0]), FixtureValue(kPages[0]));
        EXPECT_FALSE(Marked(kPages[0]));
    }
}
