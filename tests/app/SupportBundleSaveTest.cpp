// "Save support bundle..." on the fixed node: the archive the window writes from its own
// fixtures, and a failed save.

#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <map>

#include "app/COpenFileDlg.h"
#include "sim/SSimScenario.h"
#include "tests/app/WindowFixture.h"
#include "tests/cli/QuantarProcess.h"
#include "tests/support/ArchiveReading.h"

namespace {
// OpenWith gives the tests a window over known simulated fixtures, Save drives the menu and the
// file dialog to the end of a save, and the tests then read the log, the message boxes and the
// archive. The ASSERTs inside these void helpers leave only the helper: the test itself goes on
// after a failed wait, so later failures may just follow from the first one.
class SupportBundleSaveTest : public WindowTest {
  protected:
    // The window with the built-in scenarios the command line knows by the same names.
    void OpenWith(const std::vector<const char*>& scenarios) {
        Open();
        // The fixtures are plugged into a window that is already open, one for each name, and a
        // name that is not a built-in scenario stops the loop.
        for (const char* name : scenarios) {
            SSimScenario scenario;
            std::string error;
            ASSERT_TRUE(LoadBuiltInSimScenario(name, scenario, error)) << error;
            sim->Plug(scenario);
        }
        // The tests index the tree and count archive entries by fixture, so nothing may start
        // before the window is done with all of them.
        ASSERT_TRUE(window->WaitForFixtures(30000));
        ASSERT_EQ(window->Devices().size(), scenarios.size());
    }
    QTreeWidgetItem* ProgramNode() const {
        // Fixtures are placed before the fixed node, so it is the last top-level item however many
        // are plugged.
        return Tree()->topLevelItem(Tree()->topLevelItemCount() - 1);
    }
    void RightClick(QTreeWidgetItem* node) {
        // Both menus are hidden first: one that is visible afterwards was opened by this click and
        // not left over from an earlier one.
        for (const char* name : {"popupMenuTV", "popupMenuProgram"})
            Find<QMenu>(name)->hide();
        // The request is emitted directly, with a point in the viewport's coordinates, which is
        // what visualItemRect returns.
        emit Tree()->customContextMenuRequested(Tree()->visualItemRect(node).center());
    }
    // Saves to the file chosen in the dialog and waits for the window's line about it.
    void Save(const QString& chosen) {
        RightClick(ProgramNode());
        ASSERT_TRUE(Find<QMenu>("popupMenuProgram")->isVisible());
        Find<QMenu>("popupMenuProgram")->hide();
        // The choice has to be queued before the action is triggered, because the trigger is what
        // asks for the file.
        COpenFileDlg::SetNextChoice(chosen);
        // Counted before the trigger, so a line written at once also counts as new: with 5 pieces
        // before, the wait needs at least 6.
        const int lines = LogText().split('\n').size();
        Find<QAction>("mnuSaveSupportBundle")->trigger();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // A new line alone could be about something else, so the action must also be
                // enabled again before the save counts as ended.
                return LogText().split('\n').size() > lines &&
                       Find<QAction>("mnuSaveSupportBundle")->isEnabled();
            },
            60000));
    }
};

TEST_F(SupportBundleSaveTest, TheEntryIsOnTheFixedNodeOnly) {
    OpenWith({"current"});
    auto* program = Find<QMenu>("popupMenuProgram");
    auto* fixture = Find<QMenu>("popupMenuTV");
    auto* entry = Find<QAction>("mnuSaveSupportBundle");
    EXPECT_EQ(entry->text(), "Save support bundle...");
    EXPECT_FALSE(fixture->actions().contains(entry));

    QTreeWidgetItem* fixed = ProgramNode();
    ASSERT_EQ(fixed->text(0), "Quantar Manager");
    RightClick(fixed);
    EXPECT_TRUE(program->isVisible());
    EXPECT_FALSE(fixture->isVisible());
    EXPECT_TRUE(entry->isEnabled());
    // The right click also makes the node current, so the page shown and the menu belong together.
    EXPECT_EQ(Tree()->currentItem(), fixed);

    // A fixture and its pages have the fixture's menu; the fixed node's children none.
    QTreeWidgetItem* device = Tree()->topLevelItem(0);
    // The fixture's own node and one of its pages stand for both levels on which the fixture's
    // menu opens.
    for (QTreeWidgetItem* node : {device, device->child(1)}) {
        RightClick(node);
        EXPECT_TRUE(fixture->isVisible()) << node->text(0).toStdString();
        EXPECT_FALSE(program->isVisible()) << node->text(0).toStdString();
    }
    for (int i = 0; i < fixed->childCount(); ++i) {
        RightClick(fixed->child(i));
        EXPECT_FALSE(fixture->isVisible()) << fixed->child(i)->text(0).toStdString();
        EXPECT_FALSE(program->isVisible()) << fixed->child(i)->text(0).toStdString();
    }
}

TEST_F(SupportBundleSaveTest, TwoFixturesGiveTheirInfoAsTheCommandLinePrintsIt) {
    OpenWith({"current", "old"});
    // Used only in a failure message, to show which log file the window was set to write.
    const QString log = window->Settings().systemMessagesLogPath.c_str();
    // The user settings file is written at the first change.
    window->SettingsFile().WriteInteger(userkey::kMainFormXPos, 7);
    // A name without the ending gets it.
    Save(folder.filePath("bundle"));
    // The dialog's answer was "bundle"; the log line and the file on disk must both carry the
    // completed name.
    const QString path = folder.filePath("bundle.tar.gz");
    ASSERT_TRUE(Logged("Support bundle saved to " + path + ".")) << LogText().toStdString();
    EXPECT_TRUE(CMessageBox::Answered().empty());

    const auto files = ReadArchive(path);
    QStringList names;
    for (const auto& [name, bytes] : files)
        names << name;
    for (const char* name : {"doctor.json", "versions.txt", "files.txt",
                             "settings/user-ZORuviziv.ini", "settings/program-ZORuviziv.ini"})
        EXPECT_TRUE(names.contains(name)) << name << " in " << names.join(' ').toStdString();
    // A name missing from the map makes at() throw, which ends the test as failed even though the
    // EXPECTs above let it go on.
    EXPECT_EQ(files.at("settings/user-ZORuviziv.ini"), SettingsFileText().toUtf8());
    // One info file for each of the two fixtures.
    EXPECT_EQ(names.filter(QRegularExpression("^info-.*\\.json$")).size(), 2)
        << names.join(' ').toStdString();
    EXPECT_TRUE(names.filter(QRegularExpression("^connect-")).isEmpty());
    // The window's own system-messages file, which it writes while it runs.
    EXPECT_EQ(names.filter(QRegularExpression("^system-messages/.*_SysMsg\\.log$")).size(), 1)
        << log.toStdString() << ": " << names.join(' ').toStdString();

    for (const char* scenario : {"current", "old"}) {
        // The command line simulates the same built-in scenario, so its output is the reference
        // for the window's file. Both are compared as parsed objects: key order and white space do
        // not count.
        const SRun cli = Quantar({"--simulate", scenario, "info", "--json"});
        ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
        const QJsonObject expected = QJsonDocument::fromJson(cli.out.toUtf8()).object();
        // The info file is named by the bridge's serial, which is taken from the command line's
        // output and not written out here.
        const QString info = "info-" + expected["ftdiSerial"].toString() + ".json";
        ASSERT_TRUE(files.count(info)) << info.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(files.at(info)).object(), expected) << scenario;
    }

    // The system's checks, without an exchange with the fixtures, and files.txt says so.
    const QJsonArray checks = QJsonDocument::fromJson(files.at("doctor.json")).array();
    // Without this an empty list would pass the loop below with nothing checked.
    ASSERT_FALSE(checks.isEmpty());
    for (const QJsonValue& check : checks)
        EXPECT_FALSE(check["name"].toString().startsWith("exchange:"));
    const QString listing = QString::fromUtf8(files.at("files.txt"));
    EXPECT_TRUE(listing.contains("connect-*.trc: none: the window takes no trace"))
        << listing.toStdString();
    EXPECT_TRUE(listing.contains("the exchange with each fixture is left out"))
        << listing.toStdString();
}

// A FIFO chosen as the file is left as it is (the archive used to be renamed over it).
TEST_F(SupportBundleSaveTest, AnUnwritableFileGivesTheReasonAndLeavesNothing) {
    OpenWith({"current"});
    const QString fifo = folder.filePath("fifo.tar.gz");
    // The FIFO has to exist before the save, since the second case is about a path that is already
    // taken by something other than a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // An empty reason checks the line only up to the colon after the path, leaving the text that
    // follows open; the FIFO's reason is compared in full.
    const struct {
        QString path;
        const char* reason;
    } cases[] = {{folder.filePath("missing/b.tar.gz"), ""},
                 {fifo, "it is a FIFO, no regular file."}};
    for (const auto& c : cases) {
        // Each pass expects exactly one box, so the one from the pass before must not be counted.
        CMessageBox::ClearAnswered();
        Save(c.path);
        const QString reason = "Cannot write the support bundle " + c.path + ": " + c.reason;
        EXPECT_TRUE(LogText().contains(reason)) << LogText().toStdString();
        EXPECT_FALSE(LogText().contains("Support bundle saved")) << LogText().toStdString();
        ASSERT_EQ(CMessageBox::Answered().size(), 1u);
        EXPECT_TRUE(QString::fromStdString(CMessageBox::Answered()[0].text).startsWith(reason));
        EXPECT_EQ(CMessageBox::Answered()[0].icon, SQuestion::kWarning);
    }
    // The save must not create the folder it did not find.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("missing")));
    struct stat node {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &node), 0);
    // The file type is what counts: a regular file renamed over the path would exist too, but
    // would no longer be a FIFO.
    EXPECT_TRUE(S_ISFIFO(node.st_mode));

    // Cancelling the dialog saves nothing and says nothing.
    const QString before = LogText();
    // An empty choice stands for a cancelled dialog.
    COpenFileDlg::SetNextChoice(QString());
    Find<QAction>("mnuSaveSupportBundle")->trigger();
    // Nothing is expected to happen, so there is no condition to wait for: a fixed 200 ms gives a
    // wrong line the time to appear.
    QTest::qWait(200);
    EXPECT_EQ(LogText(), before);
}
}  // namespace
