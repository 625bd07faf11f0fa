// A fixture unplugged while a job runs: the window waits for the device's threads with its
// own events running, and the job does not wait out its sleep.
#include <QTimer>

#include "tests/app/WindowFixture.h"

namespace {
constexpr int kLongIdentifyMs = 120000;
}  // namespace

TEST_F(WindowTest, UnpluggingAnIdentifyingFixtureKeepsTheWindowRunning) {
    const SSimScenario s = CurrentFixture();
    auto fixture = sim->Plug(s);
    SWindowOptions options = Options();
    options.deviceTimings.newIdentifyMs = kLongIdentifyMs;
    TfrmMain& w = Open(options);
    ASSERT_NE(WaitForNode("QL-Wash (F-1001)"), nullptr);
    ASSERT_EQ(w.Devices().size(), 1u);
    w.Devices()[0]->StartJob(EJobKind::kIdentify, EReplyKind::kIdentify);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture->IdentifyOn(); }, 20000));

    // What the window has to do meanwhile: a timer and a posted call.
    bool inDisconnect = false;
    bool timerDuringWait = false;
    bool postedDuringWait = false;
    QTimer::singleShot(5, &w, [&] { timerDuringWait = inDisconnect; });
    QMetaObject::invokeMethod(
        &w, [&] { postedDuringWait = inDisconnect; }, Qt::QueuedConnection);
    // As the monitor reports it, on the main thread.
    inDisconnect = true;
    w.Fleet().DeviceDisconnected(SKnownFixture{s.ftdiSerial, s.ftdiDescription, 0});
    inDisconnect = false;

    EXPECT_TRUE(timerDuringWait);
    EXPECT_TRUE(postedDuringWait);
    EXPECT_FALSE(fixture->IdentifyOn()) << "the cancelled identify switched it off";
    EXPECT_EQ(fixture->IdentifyOnCount(), 1);
    EXPECT_TRUE(Logged("Disconnected: QL-Wash (F-1001)."));
    EXPECT_TRUE(w.Devices().empty());
    ASSERT_EQ(w.RemovedDevices().size(), 1u);
    EXPECT_FALSE(w.RemovedDevices()[0]->JobRunning());
    EXPECT_EQ(Tree()->topLevelItemCount(), 1) << "only the fixed node";
}

// Gone before its first read ended: no node comes for it when that read ends.
TEST_F(WindowTest, FixtureUnpluggedDuringItsFirstReadGetsNoNode) {
    const SSimScenario s = CurrentFixture();
    auto fixture = sim->Plug(s);
    sim->SetLineTiming({true, 200, true});  // a slow bridge: the read takes seconds
    TfrmMain& w = Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Devices().empty(); }, 10000));
    ASSERT_TRUE(w.Devices()[0]->IsBusy());
    ASSERT_EQ(Tree()->topLevelItemCount(), 1) << "no node while the first read runs";

    w.Fleet().DeviceDisconnected(SKnownFixture{s.ftdiSerial, s.ftdiDescription, 0});
    EXPECT_TRUE(w.Devices().empty());
    ASSERT_EQ(w.RemovedDevices().size(), 1u);
    EXPECT_FALSE(w.RemovedDevices()[0]->JobRunning());
    QTest::qWait(300);  // what the read's end queued has run
    EXPECT_TRUE(LogText().contains("Disconnected: "));
    EXPECT_EQ(Tree()->topLevelItemCount(), 1) << "only the fixed node";
}
