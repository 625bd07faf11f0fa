// The state beside each fixture's name in the tree: what a technician reads down a tree of
// many fixtures.
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <map>

#include "tests/app/WindowFixture.h"
#include "tests/update/UpdateTestSupport.h"
#include "wire/ProgramIds.h"

namespace {
constexpr int kStateColumn = 1;
const SUpdateFileSpec kMainNewer{pgm::kMainProgram, {1, 75, 4, 1}, "Jun  3 2026", "12:00:00", 3000};

SSimScenario BuiltIn(const char* name) {
    SSimScenario s;
    std::string error;
    EXPECT_TRUE(LoadBuiltInSimScenario(name, s, error)) << error;
    return s;
}

class FixtureStatesTest : public WindowTest {
  protected:
    // The window, its update folder holding a newer main program.
    void OpenWithUpdate() {
        Open();
        const QString updates = QString::fromStdString(window->Settings().updatePath);
        ASSERT_TRUE(QDir().mkpath(updates));
        WriteText(updates + "Update_Quantar QL.ini", kFullDescription);
        WriteBytes(updates + "main.hey", UpdateFileBytes(kMainNewer));
    }
    // Every state each top-level node showed, in order, as the tree's model reported them.
    void RecordStates() {
        QObject::connect(Tree()->model(), &QAbstractItemModel::dataChanged, window.get(),
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             for (int row = from.row(); row <= to.row(); ++row) {
                                 const QModelIndex state = from.sibling(row, kStateColumn);
                                 if (state.parent().isValid() || kStateColumn < from.column() ||
                                     kStateColumn > to.column())
                                     continue;
                                 QStringList& seen =
                                     shown[state.siblingAtColumn(0).data().toString()];
                                 const QString text = state.data().toString();
                                 if (seen.isEmpty() || seen.back() != text)
                                     seen << text;
                             }
                         });
    }
    QTreeWidgetItem* Node(const QString& name) const {
        const auto found = Tree()->findItems(name, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found[0];
    }
    bool AllIdle() const {
        return std::none_of(window->Devices().begin(), window->Devices().end(),
                            [](const auto& d) { return d->IsBusy(); });
    }
    // Starts the update from the fixture's update page as a user does, OK to the warning.
    bool StartUpdate(QTreeWidgetItem* node) {
        Tree()->setCurrentItem(node->child(3));
        auto* start = Find<QPushButton>("cmdStartUpdate");
        if (!start->isEnabled())
            return false;
        CMessageBox::SetNextAnswer(EAnswer::kOk);
        start->click();
        return true;
    }
    static bool IsRed(const QTreeWidgetItem* node) {
        return node->foreground(kStateColumn).color() == QColor(Qt::red);
    }

    std::map<QString, QStringList> shown;
};

// 64 fixtures read, then all updating at once, each started from its page: every node goes
// through its percent upwards to "updated", and the log says each one finished.
TEST_F(FixtureStatesTest, SixtyFourFixturesUpdatingAtOnceEachShowTheirProgressAndEnd) {
    constexpr int kFixtures = 64;
    OpenWithUpdate();
    RecordStates();
    QStringList names;
    for (int i = 0; i < kFixtures; ++i) {
        const std::string serial = "F-" + std::to_string(2000 + i);
        char ftdi[16];
        std::snprintf(ftdi, sizeof ftdi, "QFLEET%02d", i);
        sim->Plug(Fixture(ftdi, serial.c_str()));
        names << QString::fromStdString("QL-Wash (" + serial + ")");
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Tree()->topLevelItemCount() == kFixtures + 1 && AllIdle(); }, 120000));
    for (const QString& name : names) {
        QTreeWidgetItem* node = Node(name);
        ASSERT_NE(node, nullptr) << name.toStdString();
        EXPECT_EQ(node->text(kStateColumn), "ready") << name.toStdString();
    }
    for (const QString& name : names)
        ASSERT_TRUE(StartUpdate(Node(name))) << name.toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return AllIdle() && std::all_of(names.begin(), names.end(), [&](const QString& n) {
                       return Node(n)->text(kStateColumn) != "ready";
                   });
        },
        240000));

    const QRegularExpression percent("^updating (\\d+) %$");
    for (const QString& name : names) {
        QTreeWidgetItem* node = Node(name);
        EXPECT_EQ(node->text(kStateColumn), "updated") << name.toStdString();
        EXPECT_FALSE(IsRed(node)) << name.toStdString();
        EXPECT_TRUE(Logged("Firmware update of " + name + " finished.")) << name.toStdString();
        // The percent only climbs, and more than one step of it was shown.
        std::vector<int> percents;
        for (const QString& state : shown[name])
            if (const auto match = percent.match(state); match.hasMatch())
                percents.push_back(match.captured(1).toInt());
        EXPECT_GE(percents.size(), 2u) << (name + ": " + shown[name].join(" | ")).toStdString();
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()))
            << (name + ": " + shown[name].join(" | ")).toStdString();
        EXPECT_LE(percents.empty() ? 0 : percents.back(), 100);
        // After the update the fixture is read again before it says so.
        const int last = static_cast<int>(shown[name].size()) - 1;
        ASSERT_GE(last, 1);
        EXPECT_EQ(shown[name][last - 1], "reading") << shown[name].join(" | ").toStdString();
    }
    for (int i = 0; i < kFixtures; ++i) {
        char ftdi[16];
        std::snprintf(ftdi, sizeof ftdi, "QFLEET%02d", i);
        EXPECT_EQ(sim->Fixture(ftdi)->ReceivedImage(pgm::kMainProgram), MakeImage(kMainNewer))
            << ftdi;
    }
}

// What needs a technician stands out in red and says so; a fixture without its main program
// says what brings it back.
TEST_F(FixtureStatesTest, FixturesThatNeedATechnicianSayWhy) {
    OpenWithUpdate();
    SSimScenario silent = Fixture("QSILENT1", "F-3001");
    silent.faults.silent = true;
    sim->Plug(BuiltIn("interrupted"));
    sim->Plug(BuiltIn("bootloader"));
    sim->Plug(Fixture("QFAILS01", "F-3002"));
    SSimScenario slow = Fixture("QCANCEL1", "F-3003");
    slow.timing.blockWriteMs = 25;  // time to cancel in
    sim->Plug(slow);
    sim->Plug(silent);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Tree()->topLevelItemCount() == 6 && AllIdle(); }, 60000));

    // A failed programming of the main program, and a cancel while the main program is sent.
    SSimFaults fails;
    fails.programmingStatus[pgm::kMainProgram] = 1;
    sim->Fixture("QFAILS01")->SetFaults(fails);
    ASSERT_TRUE(StartUpdate(Node("QL-Wash (F-3002)")));
    QTreeWidgetItem* cancelled = Node("QL-Wash (F-3003)");
    ASSERT_TRUE(StartUpdate(cancelled));
    auto* file = Find<QProgressBar>("cgFileProgress");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Find<QPlainTextEdit>("redtLogUpdate")->toPlainText().contains("Transfering") &&
                   file->value() > 0 && file->value() < 700;
        },
        30000));
    auto* cancel = Find<QPushButton>("cmdStartUpdate");
    ASSERT_TRUE(cancel->isEnabled());
    CMessageBox::SetNextAnswer(EAnswer::kYes);  // it leaves no main program
    cancel->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllIdle(); }, 60000));
    ASSERT_TRUE(Logged("Firmware update of QL-Wash (F-3003) cancelled!"))
        << LogText().toStdString();

    const struct {
        const char* ftdiSerial;
        const char* state;  // the whole text, or how it starts
        bool red;
    } cases[] = {
        {"QW25030017", "no main program: update it", true},
        {"QW24080007", "in bootloader", false},
        {"QFAILS01", "update failed", true},
        {"QCANCEL1", "update cancelled", true},
        {"QSILENT1", "read failed", true},
    };
    for (const auto& c : cases) {
        const CDeviceEx* device = nullptr;
        for (const auto& d : window->Devices())
            if (d->IsFTDISerial(c.ftdiSerial))
                device = d.get();
        ASSERT_NE(device, nullptr) << c.ftdiSerial;
        QTreeWidgetItem* node = Node(QString::fromStdString(device->DeviceName()));
        ASSERT_NE(node, nullptr) << c.ftdiSerial;
        EXPECT_TRUE(node->text(kStateColumn).startsWith(c.state))
            << c.ftdiSerial << ": " << node->text(kStateColumn).toStdString();
        EXPECT_EQ(IsRed(node), c.red) << c.ftdiSerial;
    }
}
}  // namespace
