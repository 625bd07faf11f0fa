// The window's boxes while fixtures come and go, on X11 with real boxes that nobody answers:
// a technician away from the bench.
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <map>

#include "bridge/CTtyBridgeDriver.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/CSilentPty.h"

namespace {
// The threads of this process, as the kernel lists them.
int ThreadCount() {
    return static_cast<int>(
        QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// How many reports a box stands for: "(Reported N times.)" at its end, else one.
int ReportCount(const QString& text) {
    const QRegularExpressionMatch m =
        QRegularExpression(R"(\n\n\(Reported (\d+) times\.\)$)").match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 1;
}

QString WithoutCount(QString text) {
    return text.remove(QRegularExpression(R"(\n\n\(Reported \d+ times\.\)$)"));
}
}  // namespace

class X11BoxesTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        CMessageBox::SetAnswerByDefault(false);
        // Whatever a test leaves open, and on the old nesting whatever holds the test up,
        // is closed after a while, as a user coming back would.
        rescue.setInterval(30000);
        QObject::connect(&rescue, &QTimer::timeout, [this] {
            rescued = true;
            while (!OpenBoxes().isEmpty())
                OpenBoxes().front()->done(QMessageBox::Ok);
        });
        rescue.start();
        // Every box open at one time, seen while the test waits.
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            if (window)
                mostOpen = std::max(mostOpen, static_cast<int>(OpenBoxes().size()));
        });
        watch.start();
    }
    void TearDown() override {
        watch.stop();
        rescue.stop();
        if (window)
            for (QMessageBox* box : OpenBoxes())
                box->done(QMessageBox::Ok);
        WindowTest::TearDown();
    }
    TfrmMain& OpenShown() {
        Open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    QList<QMessageBox*> OpenBoxes() const {
        QList<QMessageBox*> open;
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            if (box->isVisible())
                open << box;
        return open;
    }
    // Clicks OK of the box open, as a user does.
    void CloseBox(QMessageBox* box) {
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    }
    // Closes the boxes one after the other: their texts, each with its count.
    std::map<QString, int> CloseEveryBox() {
        std::map<QString, int> seen;
        while (QTest::qWaitFor([&] { return !OpenBoxes().isEmpty(); }, 500)) {
            QMessageBox* box = OpenBoxes().front();
            const QString text = box->text();
            EXPECT_EQ(seen.count(WithoutCount(text)), 0u) << "two boxes of one kind";
            seen[WithoutCount(text)] += ReportCount(text);
            CloseBox(box);
            if (!QTest::qWaitFor([&] { return !OpenBoxes().contains(box); }, 3000))
                break;
        }
        return seen;
    }
    bool HasFixtureNode() const { return Tree()->topLevelItemCount() > 1; }

    QTimer rescue;
    QTimer watch;
    bool rescued = false;
    int mostOpen = 0;
};

// A fixture unplugged while it is read, again and again, with nobody at the boxes: each cut
// read is logged at once and its thread ends; the boxes open one at a time, the same report
// counted into one box.
TEST_F(X11BoxesTest, FixturesCutOffMidReadEndTheirThreadsWhileTheBoxWaits) {
    TfrmMain& w = OpenShown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Fleet().Monitor()->Cycles() > 0; }, 5000));
    const int threadsBefore = ThreadCount();
    constexpr int kRounds = 24;
    SSimScenario s = Fixture("QA", "A-1");
    std::shared_ptr<CSimFixture> fixture;
    for (int round = 0; round < kRounds; ++round) {
        // Cut at a few points of the read: before and after the fixture told its serial.
        SSimFaults faults;
        faults.unplugAfterTelegrams = 1 + round % 4;
        if (!fixture) {
            s.faults = faults;
            fixture = sim->Plug(s);
        } else {
            fixture->SetFaults(faults);
            sim->Plug(fixture);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Devices().empty(); }, 5000)) << round;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return fixture->Unplugged() && w.Devices().empty() && !HasFixtureNode(); }, 5000))
            << round;
        ASSERT_FALSE(rescued) << "the window waited for the boxes, round " << round;
    }
    EXPECT_EQ(mostOpen, 1) << "boxes opened inside one another";
    // The user is still away: no thread waits for the box.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ThreadCount() <= threadsBefore; }, 10000))
        << ThreadCount() << " threads, " << threadsBefore << " before";
    EXPECT_EQ(LogText().count(QRegularExpression(R"(Init of .* failed! Error )")), kRounds);

    const std::map<QString, int> boxes = CloseEveryBox();
    int reports = 0;
    for (const auto& [text, count] : boxes) {
        EXPECT_TRUE(text.startsWith("Init of ") && text.contains(" failed! Error "))
            << text.toStdString();
        reports += count;
    }
    EXPECT_EQ(reports, kRounds);
    EXPECT_LT(boxes.size(), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(mostOpen, 1);
}

// The port of a fixture whose init failed vanishes while the failure's box is open: its node
// leaves the tree all the same, and the box stays until the user closes it.
TEST_F(X11BoxesTest, AFixtureWhosePortIsGoneLeavesTheTreeWhileItsBoxIsOpen) {
    TfrmMain& w = OpenShown();
    sim->PlugForeign("QX", "Quantar QL-Wash");  // opens, never answers
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OpenBoxes().isEmpty(); }, 10000));
    QMessageBox* box = OpenBoxes().front();
    EXPECT_EQ(box->text(),
              "Init of Quantar (QX) failed! Error -15: Timeout while read/write to interface "
              "port.");
    EXPECT_EQ(box->windowTitle(), "Init Device");
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasFixtureNode(); }, 5000));

    ASSERT_TRUE(sim->Unplug("QX"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !HasFixtureNode() && w.Devices().empty(); }, 5000));
    EXPECT_TRUE(Logged("Disconnected: Quantar (QX)."));
    EXPECT_TRUE(OpenBoxes().contains(box));
    CloseBox(box);
    EXPECT_TRUE(QTest::qWaitFor([&] { return OpenBoxes().isEmpty(); }, 3000));
    EXPECT_FALSE(rescued);
}

// A link to a pseudo-terminal where nothing answers, whose terminal the kernel gives to one
// program after another: the link is valid again each time. (It leads through a second link
// that stands for the terminal's name, so the test does not race other programs for the
// kernel's numbers.) It is read once, with one box; each time it is back the log says it is
// left alone. A link made anew is read again, and its failure, the same, is counted into the
// one box.
TEST_F(X11BoxesTest, APseudoTerminalGivenToOtherProgramsIsReadOnceWithOneBox) {
    auto pty = std::make_unique<CSilentPty>();
    ASSERT_FALSE(pty->Path().empty());
    const QString terminal = folder.filePath("pts-name");
    const QString link = folder.filePath("quantar-link");
    ASSERT_TRUE(QFile::link(QString::fromStdString(pty->Path()), terminal));
    ASSERT_TRUE(QFile::link(terminal, link));
    SWindowOptions options = Options();
    STtyDriverOptions tty;
    tty.ports.push_back({link.toStdString(), "QW-PTY", "Quantar QL-Wash"});
    tty.scanSysfs = false;
    options.driver = std::make_shared<CTtyBridgeDriver>(tty);
    Open(options);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TfrmMain& w = *window;
    auto waitCycles = [&](int count) {
        const int target = w.Fleet().Monitor()->Cycles() + count;
        return QTest::qWaitFor([&] { return w.Fleet().Monitor()->Cycles() > target; }, 10000);
    };
    const QString failure =
        "Init of Quantar (QW-PTY) failed! Error -15: Timeout while read/write to interface port.";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OpenBoxes().isEmpty(); }, 10000));
    QMessageBox* box = OpenBoxes().front();
    EXPECT_EQ(box->text(), failure);
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasFixtureNode(); }, 5000));

    for (int round = 1; round <= 3; ++round) {
        pty.reset();  // the terminal goes
        ASSERT_TRUE(QTest::qWaitFor([&] { return !HasFixtureNode(); }, 5000)) << round;
        ASSERT_TRUE(waitCycles(2));
        pty = std::make_unique<CSilentPty>();  // another program's
        ASSERT_TRUE(QFile::remove(terminal));
        ASSERT_TRUE(QFile::link(QString::fromStdString(pty->Path()), terminal));
        ASSERT_TRUE(waitCycles(5));
        EXPECT_EQ(LogText().count("found. FTDI serial 'QW-PTY'."), 1) << round;
        EXPECT_EQ(LogText().count(failure), 1) << round;
        EXPECT_FALSE(HasFixtureNode()) << round;
        EXPECT_EQ(LogText().count(" is back, but nothing like a fixture answered"), round);
    }
    EXPECT_EQ(OpenBoxes(), QList<QMessageBox*>{box});
    EXPECT_EQ(box->text(), failure);
    EXPECT_TRUE(Logged("DeviceMonitor: " + link +
                       " is back, but nothing like a fixture answered there before: left "
                       "alone until it is plugged in anew. FTDI serial 'QW-PTY'."))
        << LogText().toStdString();

    ASSERT_TRUE(QFile::remove(link));  // made anew: plugged in again
    ASSERT_TRUE(QFile::link(terminal, link));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogText().count(failure) == 2; }, 10000));
    EXPECT_TRUE(HasFixtureNode());
    EXPECT_EQ(OpenBoxes(), QList<QMessageBox*>{box});
    EXPECT_EQ(box->text(), failure + "\n\n(Reported 2 times.)");
    CloseBox(box);
    EXPECT_TRUE(QTest::qWaitFor([&] { return OpenBoxes().isEmpty(); }, 3000));
    EXPECT_FALSE(rescued);
}
