/*
 * Runs the fleet page and the history page over a history file in a temporary folder and reads
 * back what their widgets show, finding each widget by its object name. The fixture opens the
 * database and appends four events. A test then gives a page the same path, so the test's database
 * and the page share nothing but the file. Events appended after that reach a page through
 * HistoryChanged(), or when a hidden page is shown again. The last test needs no database, as it
 * covers a path that cannot be read and an empty one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "app/CFleetPage.h"
#include "app/CHistoryPage.h"
#include "app/COpenFileDlg.h"
#include "csv/CsvText.h"
#include "history/CHistoryDatabase.h"
#include "history/HistoryErrors.h"
#include "history/HistoryFields.h"
#include "tests/app/WindowFixture.h"

// The history's pages over a history file, as a technician reads them.
namespace {
// The caller's time replaces the one in the made event, so the order of events is fixed and does
// not depend on the clock. The serial "QLW-2" is paired with "FTQLW-2", the same pair
// ShowFixture() is given further down.
SHistoryEvent Event(const QString& kind, const QString& fixture, const QString& time,
                    const QJsonObject& data = {}) {
    SHistoryEvent event = MakeHistoryEvent({"bench-a", "tech", "0.1.0", "quantar-manager"}, kind,
                                           "FT" + fixture, fixture);
    event.time = time;
    event.data = data;
    return event;
}

class HistoryPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(folder_.isValid());
        ASSERT_EQ(db_.Open(Path()), history::kOk);
        // Four events for three fixtures: QLW-2 is seen at 10:00 and fails its update at 11:00, so
        // the fleet has three rows and not four. Its type starts with "=" for the sake of the CSV
        // test.
        ASSERT_EQ(
            db_.Append({
                Event("seen", "QLW-1", "2026-03-01T10:00:00.000Z",
                      {{"type", "QL-Wash"}, {"firmwareVersion", "1.67.00"}}),
                Event("seen", "QLW-2", "2026-03-02T10:00:00.000Z",
                      {{"type", "=cmd|' /C calc'!A0"}, {"firmwareVersion", "1.66.00"}}),
                Event("update", "QLW-2", "2026-03-02T11:00:00.000Z",
                      {{"result", -36}, {"text", "No response"}, {"leftWithoutMainProgram", true}}),
                Event("seen", "QLS-3", "2026-03-03T10:00:00.000Z",
                      {{"type", "QL-Spot"}, {"firmwareVersion", "2.01.00"}}),
            }),
            history::kOk);
    }
    QString Path() const { return folder_.filePath("history.sqlite"); }
    // Goes from top to bottom and leaves out hidden rows, so one comparison covers both the order
    // and the filter. Each row in view must have an item in the column.
    static QStringList Column(const QTableWidget& table, int column) {
        QStringList cells;
        for (int row = 0; row < table.rowCount(); ++row)
            if (!table.isRowHidden(row))
                cells << table.item(row, column)->text();
        return cells;
    }

    QTemporaryDir folder_;
    // Declared after folder_, so it is destroyed first, before the temporary folder and the file
    // in it are removed.
    CHistoryDatabase db_;
};

TEST_F(HistoryPagesTest, TheFleetShowsEachFixtureTheBrokenOneFirstAndFiltersAndSorts) {
    CFleetPage page;
    page.SetHistoryFile(Path());
    auto& table = *page.findChild<QTableWidget*>("lvFleet");
    // By serial alone QLS-3 would come first, as the sort below shows; the failed update is what
    // puts QLW-2 on top.
    EXPECT_EQ(Column(table, 1), QStringList({"QLW-2", "QLW-1", "QLS-3"}));
    EXPECT_EQ(Column(table, 0), QStringList({"!", "", ""}));
    EXPECT_TRUE(page.findChild<QLabel*>("lblFleetState")
                    ->text()
                    .contains("1 left without a main program by the last update"));

    // No serial contains "spot"; the match comes from the type "QL-Spot", so the filter looks
    // beyond the serial and ignores case.
    page.findChild<QLineEdit*>("edtFleetFilter")->setText("spot");
    EXPECT_EQ(Column(table, 1), QStringList({"QLS-3"}));
    page.findChild<QLineEdit*>("edtFleetFilter")->clear();

    table.sortItems(1, Qt::AscendingOrder);  // a click on the column's header
    EXPECT_EQ(Column(table, 1), QStringList({"QLS-3", "QLW-1", "QLW-2"}));
}

TEST_F(HistoryPagesTest, ExportCsvWritesTheRowsShownAndGuardsAFixturesFormula) {
    CFleetPage page;
    page.SetHistoryFile(Path());
    // Leaves two of the three fixtures, so the file must hold three rows: the header, QLW-2 and
    // QLW-1.
    page.findChild<QLineEdit*>("edtFleetFilter")->setText("QLW");
    const QString file = folder_.filePath("fleet.csv");
    // Set before the click, because the click asks for the file name while it is being handled.
    COpenFileDlg::SetNextChoice(file);
    page.findChild<QPushButton*>("cmdExportFleetCsv")->click();

    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const std::string text = written.readAll().toStdString();
    const auto rows = ParseCsv(text);
    ASSERT_EQ(rows.size(), 3u) << text;
    EXPECT_EQ(rows[0][0], "Fixture serial");
    EXPECT_EQ(rows[1][0], "QLW-2");
    EXPECT_EQ(rows[1][1], "=cmd|' /C calc'!A0") << "read back as it was";
    EXPECT_EQ(text.find(",\"=cmd"), std::string::npos) << "but never as a formula";
    EXPECT_EQ(rows[2][0], "QLW-1");
}

TEST_F(HistoryPagesTest, TheFleetFollowsNewEventsAndAHiddenOneCatchesUpWhenShown) {
    CFleetPage page;
    page.SetHistoryFile(Path());
    page.show();
    auto& table = *page.findChild<QTableWidget*>("lvFleet");
    ASSERT_EQ(table.rowCount(), 3);
    ASSERT_EQ(db_.Append({Event("seen", "QLW-9", "2026-03-04T10:00:00.000Z")}), history::kOk);
    page.HistoryChanged();
    page.HistoryChanged();  // a burst is one read
    // Lets the event loop run until the fourth row is there, as the read may come later than the
    // call that asked for it.
    QTRY_COMPARE(table.rowCount(), 4);

    page.hide();
    ASSERT_EQ(db_.Append({Event("seen", "QLW-10", "2026-03-05T10:00:00.000Z")}), history::kOk);
    page.HistoryChanged();
    // Gives a delayed read the time to happen, so that a count still at 4 means something.
    QTest::qWait(500);
    EXPECT_EQ(table.rowCount(), 4) << "a hidden page reads nothing";
    // The count is checked with no wait in between, so the missed event must be read within show()
    // itself.
    page.show();
    EXPECT_EQ(table.rowCount(), 5);
}

TEST_F(HistoryPagesTest, AFixturesHistoryIsNewestFirstFilteredByKindWithDetails) {
    // At 12:00 this comes after the update at 11:00 and the sighting at 10:00, so it heads a list
    // of three.
    SHistoryEvent log =
        Event("log-read", "QLW-2", "2026-03-02T12:00:00.000Z", {{"log", "service"}, {"lines", 2}});
    log.logText = "Operating hours: 1234\n<b>Lamp</b> starts: 5678\n";
    ASSERT_EQ(db_.Append({log}), history::kOk);
    CHistoryPage page;
    page.SetHistoryFile(Path());
    page.ShowFixture("QLW-2", "FTQLW-2");
    auto& list = *page.findChild<QTreeWidget*>("lvHistory");
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(list.topLevelItem(0)->text(1), "log-read");
    // Put together from the event's data: result -36, the text "No response" and the flag
    // leftWithoutMainProgram.
    EXPECT_EQ(list.topLevelItem(1)->text(2),
              "update failed: -36 No response, left without main program");
    EXPECT_EQ(list.topLevelItem(2)->text(1), "seen");

    list.setCurrentItem(list.topLevelItem(0));
    const QString details = page.findChild<QPlainTextEdit*>("edtHistoryDetails")->toPlainText();
    EXPECT_TRUE(details.contains("<b>Lamp</b> starts: 5678")) << "the log as read, not markup";

    auto& kind = *page.findChild<QComboBox*>("cmbHistoryKind");
    kind.setCurrentIndex(kind.findText("update"));
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(list.topLevelItem(0)->text(1), "update");
}

TEST(HistoryPages, AHistoryThatCannotBeReadSaysWhy) {
    EnsureApplication();
    QTemporaryDir folder;
    // A folder takes the name of the history file, so the path exists but cannot be opened as a
    // file.
    ASSERT_TRUE(QDir().mkpath(folder.filePath("history.sqlite")));
    CFleetPage fleet;
    fleet.SetHistoryFile(folder.filePath("history.sqlite"));
    EXPECT_TRUE(fleet.findChild<QLabel*>("lblFleetState")
                    ->text()
                    .startsWith("The history path is no file: "));
    // An empty path counts as switched off, not as an error, and replaces the message from the
    // failed read.
    fleet.SetHistoryFile({});
    EXPECT_EQ(fleet.findChild<QLabel*>("lblFleetState")->text(), "The history is switched off");
}
}  // namespace
