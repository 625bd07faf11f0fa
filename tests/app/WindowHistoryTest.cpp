// The window's service history: what it records, the pages that show it, and a history
// file that cannot be used.
#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/CMessageBox.h"
#include "history/CHistoryDatabase.h"
#include "history/CHistoryServer.h"
#include "history/HistoryErrors.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/CPostgresServer.h"

namespace {
class WindowHistoryTest : public WindowTest {
  protected:
    SWindowOptions HistoryOptions() {
        SWindowOptions options = Options();
        options.historyFile = folder.filePath("data/history.sqlite").toStdString();
        return options;
    }
    QTreeWidgetItem* FleetNode() const {
        QTreeWidgetItem* program = Tree()->topLevelItem(Tree()->topLevelItemCount() - 1);
        for (int i = 0; i < program->childCount(); ++i)
            if (program->child(i)->text(0) == "Fleet")
                return program->child(i);
        return nullptr;
    }
};

TEST_F(WindowHistoryTest, AFixtureReadInTheWindowIsOnItsHistoryPageAndInTheFleet) {
    Open(HistoryOptions());
    sim->Plug(Fixture("QH000001", "QLW-HIST-1"));
    QTreeWidgetItem* node = WaitForNode("QL-Wash (QLW-HIST-1)");
    ASSERT_NE(node, nullptr);

    ASSERT_NE(FleetNode(), nullptr);
    Tree()->setCurrentItem(FleetNode());
    auto* fleet = Find<QTableWidget>("lvFleet");
    QTRY_COMPARE_WITH_TIMEOUT(fleet->rowCount(), 1, 10000);
    EXPECT_EQ(fleet->item(0, 1)->text(), "QLW-HIST-1");
    EXPECT_EQ(fleet->item(0, 3)->text(), "QH000001");

    Tree()->setCurrentItem(node->child(Children(node).indexOf("History")));
    auto* events = Find<QTreeWidget>("lvHistory");
    QTRY_VERIFY_WITH_TIMEOUT(events->topLevelItemCount() >= 1, 10000);
    EXPECT_EQ(events->topLevelItem(0)->text(1), "seen");
    EXPECT_TRUE(events->topLevelItem(0)->text(2).startsWith("QL-Wash, firmware "));

    // Closing the window lets the fixture go; it was not lost.
    window->close();
    window.reset();
    CHistoryDatabase db;
    std::vector<SHistoryEvent> recorded;
    ASSERT_EQ(db.OpenForReading(folder.filePath("data/history.sqlite")), history::kOk);
    ASSERT_EQ(db.Events({}, recorded), history::kOk);
    for (const SHistoryEvent& event : recorded)
        EXPECT_NE(event.kind, "lost");
}

TEST_F(WindowHistoryTest, AHistoryThatCannotBeWrittenIsOneBoxAndTheFixtureIsReadAllTheSame) {
    ASSERT_TRUE(QDir().mkpath(folder.filePath("data/history.sqlite")));  // a folder in its place
    Open(HistoryOptions());
    sim->Plug(Fixture("QH000001", "QLW-HIST-1"));
    sim->Plug(Fixture("QH000002", "QLW-HIST-2"));
    ASSERT_NE(WaitForNode("QL-Wash (QLW-HIST-1)"), nullptr);
    ASSERT_NE(WaitForNode("QL-Wash (QLW-HIST-2)"), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(LogText().contains("The history path is no file: "), 10000);
    QTest::qWait(200);
    int boxes = 0;
    for (const SQuestion& box : CMessageBox::Answered())
        boxes += QString::fromStdString(box.text).startsWith("The history path is no file: ");
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(LogText().count("The history path is no file: "), 1) << "told once, not per event";
}

TEST_F(WindowHistoryTest,
       TheStatusBarShowsTheHistoryServerLostAndFoundAgainAndTheLogTellsEachOnce) {
    CPostgresServer server;
    QString url;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    ASSERT_TRUE(server.AddBench("bench", "Window-5a1b", "history", url));
    qputenv("PGPASSFILE", server.PassFile().toUtf8());
    {
        CHistoryServer setUp;
        ASSERT_EQ(setUp.Connect(url), history::kOk) << setUp.Detail().toStdString();
        ASSERT_EQ(setUp.InitSchema(), history::kOk);
    }
    SWindowOptions options = HistoryOptions();
    options.historyServer = url.toStdString();
    Open(options);
    auto* state = Find<QLabel>("stbHistoryState");
    const auto onServer = [&] {
        return server.Value("history", "SELECT count(*) FROM history_events").toInt();
    };
    sim->Plug(Fixture("QH000001", "QLW-HIST-1"));
    ASSERT_NE(WaitForNode("QL-Wash (QLW-HIST-1)"), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(onServer() >= 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith("History: synced at "), 10000);

    ASSERT_TRUE(server.Stop());
    sim->Plug(Fixture("QH000002", "QLW-HIST-2"));
    sim->Plug(Fixture("QH000003", "QLW-HIST-3"));
    ASSERT_NE(WaitForNode("QL-Wash (QLW-HIST-3)"), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(state->text().contains(" waiting, server unreachable (synced at "),
                             10000);
    EXPECT_TRUE(state->toolTip().contains("go at the next sync")) << state->toolTip().toStdString();

    ASSERT_TRUE(server.StartAgain()) << server.Error().toStdString();
    sim->Plug(Fixture("QH000004", "QLW-HIST-4"));
    QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith("History: synced at "), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(onServer() >= 4, 10000);
    EXPECT_EQ(LogText().count("The history server cannot be reached"), 1) << "once, not per event";
    EXPECT_EQ(LogText().count("The history is synced with " + url + " again."), 1);
}
}  // namespace
