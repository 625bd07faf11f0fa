// The fleet over simulated fixtures: who hears what, in which order, and what it owns when a
// fixture comes, goes, is removed, and when the front end ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/CSimBridgeDriver.h"
#include "device/CDeviceFleet.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/CRecordingEvents.h"
#include "tests/support/SimProtocolCheck.h"

namespace {
constexpr SMonitorTimings kQuick{20, 20, 80};
constexpr SDeviceTimings kQuickDevice{50, 20, 50, 20};
constexpr int kLongIdentifyMs = 120000;

SSimScenario Fixture(const char* serial) {
    SSimScenario s = CurrentFixture();
    s.ftdiSerial = serial;
    return s;
}

// What an observer such as a history recorder hears, as one line per call.
class CRecordingObserver : public IFleetObserver {
  public:
    explicit CRecordingObserver(const CDeviceFleet& fleet) : fleet_(fleet) {}
    std::vector<std::string> heard;
    std::vector<const CDeviceEx*> lost;

    void FixtureAdded(CDeviceEx& device) override {
        // Set up before its init starts (idle still), as a front end does.
        device.SetTimings(kQuickDevice);
        heard.push_back("added " + device.GetFTDISerial() + (device.IsBusy() ? " reading" : " idle"));
    }
    void FixtureLost(CDeviceEx& device) override {
        lost.push_back(&device);
        heard.push_back("lost " + device.GetFTDISerial() +
                        (fleet_.Contains(&device) ? " listed" : ""));
    }
    void FixtureJobDone(const SJobDone& job) override {
        heard.push_back("job " + job.device->GetFTDISerial() + " " + std::to_string(job.result));
    }

  private:
    const CDeviceFleet& fleet_;
};

struct SFleetFixture {
    SFleetFixture() {
        fleet.AddObserver(observer);
        fleet.CreateMonitor({"Quantar QL-Wash"}, kQuick);
        fleet.StartMonitor();
    }
    bool WaitFor(const std::function<bool()>& done) {
        return fleet.Queue().WaitUntil(done, std::chrono::seconds(20));
    }
    // Plugged and read.
    CDeviceEx& Ready(const char* serial) {
        sim->Plug(Fixture(serial));
        const bool read = WaitFor([&] {
            return std::any_of(events.jobsDone.begin(), events.jobsDone.end(),
                               [&](const SJobDone& j) { return j.device == fleet.Find(serial); });
        });
        EXPECT_TRUE(read) << serial;
        return *fleet.Find(serial);
    }

    CSimProtocolCheck protocolCheck;  // first: it ends after the core
    std::shared_ptr<CSimBridgeDriver> sim = std::make_shared<CSimBridgeDriver>();
    CRecordingEvents events;
    CDeviceFleet fleet{events, sim, ""};
    CRecordingObserver observer{fleet};
};
}  // namespace

TEST(DeviceFleet, FixtureFoundReadAndUnpluggedPassesFrontEndThenObservers) {
    SFleetFixture f;
    // The front end reads the listed device when the monitor's report reaches it.
    bool listedWhenGone = false;
    f.events.onDisconnected = [&](const SKnownFixture& entry) {
        listedWhenGone = f.fleet.Find(entry.serial) != nullptr;
    };
    CDeviceEx& device = f.Ready("QA");
    EXPECT_EQ(f.events.connected.size(), 1u);
    ASSERT_EQ(f.events.jobsDone.size(), 1u);
    EXPECT_EQ(f.events.jobsDone[0].replyKind, EReplyKind::kConnect);
    EXPECT_EQ(f.events.jobsDone[0].result, 0);
    EXPECT_EQ(f.fleet.Devices().size(), 1u);
    EXPECT_TRUE(f.events.Logged("DeviceMonitor: Quantar QL-Wash found. FTDI serial 'QA'."))
        << "the monitor's log lines reach the front end";

    f.sim->Unplug("QA");
    ASSERT_TRUE(f.WaitFor([&] { return !f.events.disconnected.empty(); }));
    EXPECT_TRUE(listedWhenGone);
    EXPECT_TRUE(f.fleet.Devices().empty());
    ASSERT_EQ(f.fleet.RemovedDevices().size(), 1u);
    EXPECT_EQ(f.fleet.RemovedDevices()[0].get(), &device);
    EXPECT_TRUE(device.ThreadsEnded());
    EXPECT_EQ(f.observer.heard, (std::vector<std::string>{"added QA idle", "job QA 0", "lost QA"}));

    int forgotten = 0;
    f.fleet.ForgetRemoved([&](CDeviceEx& gone) { forgotten += &gone == &device ? 1 : 0; });
    EXPECT_EQ(forgotten, 1);
    EXPECT_TRUE(f.fleet.RemovedDevices().empty());
}

TEST(DeviceFleet, UnpluggedWhileBusyIsWaitedForWithTheFrontEndsStepRunning) {
    SFleetFixture f;
    CDeviceEx& device = f.Ready("QA");
    device.SetTimings({kLongIdentifyMs, 20, 50, 20});
    device.StartJob(EJobKind::kIdentify, EReplyKind::kIdentify);
    ASSERT_TRUE(f.WaitFor([&] { return f.sim->Fixture("QA")->IdentifyOn(); }));
    int steps = 0;
    bool waitingSeen = false;
    f.fleet.SetWaitStep([&] {
        ++steps;
        waitingSeen = f.fleet.WaitingForThreads();
        f.fleet.Queue().WaitUntil([] { return false; }, std::chrono::milliseconds(5));
    });

    f.fleet.DeviceDisconnected({"QA", "Quantar QL-Wash", 0});  // as the monitor reports it
    EXPECT_GE(steps, 1);
    EXPECT_TRUE(waitingSeen);
    EXPECT_FALSE(f.fleet.WaitingForThreads());
    EXPECT_FALSE(f.sim->Fixture("QA")->IdentifyOn()) << "the cancelled identify switched it off";
    ASSERT_EQ(f.fleet.RemovedDevices().size(), 1u);
    EXPECT_FALSE(f.fleet.RemovedDevices()[0]->JobRunning());
    EXPECT_TRUE(f.fleet.Devices().empty());
}

// A front end that opens a box in a job's report runs its events meanwhile; the monitor's
// report that the fixture is gone comes in there. The job's thread can end only once the box
// is closed, so the fleet does not wait for it: the fixture leaves the list at once and its
// device is deleted once idle.
TEST(DeviceFleet, FixtureGoneWhileItsJobsReportIsOpenLeavesAtOnce) {
    SFleetFixture f;
    f.fleet.SetWaitStep(
        [&] { f.fleet.Queue().WaitUntil([] { return false; }, std::chrono::milliseconds(5)); });
    SSimScenario s = Fixture("QA");
    s.faults.unplugAfterTelegrams = 2;  // the read is cut off
    bool listedAfterTheBox = true;
    bool boxOpened = false;
    f.events.onJobDone = [&](const SJobDone& job) {
        boxOpened = true;
        // The box's own loop, until its fixture is reported gone.
        EXPECT_TRUE(f.WaitFor([&] { return !f.events.disconnected.empty(); }));
        listedAfterTheBox = f.fleet.Contains(job.device);
    };
    f.sim->Plug(s);
    ASSERT_TRUE(f.WaitFor([&] { return boxOpened && !f.events.disconnected.empty(); }));
    EXPECT_FALSE(listedAfterTheBox);
    EXPECT_TRUE(f.fleet.Devices().empty());
    ASSERT_EQ(f.fleet.RemovedDevices().size(), 1u);
    // The box closed, the job's thread ends and the device goes with the next clean-up.
    ASSERT_TRUE(f.WaitFor([&] { return !f.fleet.RemovedDevices()[0]->IsBusy(); }));
    f.fleet.DeleteIdle(false);
    EXPECT_TRUE(f.fleet.RemovedDevices().empty());
    EXPECT_EQ(f.events.jobsDone.size(), 1u);
}

TEST(DeviceFleet, RemovedByTheUserLeavesTheListAndIsDeletedOnlyWhenIdle) {
    SFleetFixture f;
    CDeviceEx& busy = f.Ready("QA");
    CDeviceEx& idle = f.Ready("QB");
    busy.SetTimings({kLongIdentifyMs, 20, 50, 20});
    busy.StartJob(EJobKind::kIdentify, EReplyKind::kIdentify);
    f.observer.heard.clear();

    f.fleet.Retire(busy);
    EXPECT_EQ(f.observer.heard, (std::vector<std::string>{"lost QA"}))
        << "out of the list before the observers hear it";
    EXPECT_FALSE(f.fleet.Contains(&busy));
    std::vector<std::pair<const CDeviceEx*, bool>> visited;
    f.fleet.DeleteIdle(false, [&](CDeviceEx& d, bool isIdle) { visited.emplace_back(&d, isIdle); });
    EXPECT_EQ(visited, (std::vector<std::pair<const CDeviceEx*, bool>>{{&busy, false}}));
    ASSERT_EQ(f.fleet.RemovedDevices().size(), 1u) << "busy: kept";
    EXPECT_EQ(f.fleet.Devices().size(), 1u) << "the listed ones stay";

    // As the window closes: the idle listed device goes, the busy removed one stays.
    f.fleet.DeleteIdle(true);
    EXPECT_EQ(f.observer.heard, (std::vector<std::string>{"lost QA", "lost QB"}));
    EXPECT_EQ(f.observer.lost.back(), &idle);
    EXPECT_TRUE(f.fleet.Devices().empty());
    ASSERT_EQ(f.fleet.RemovedDevices().size(), 1u);
    EXPECT_EQ(f.fleet.RemovedDevices()[0].get(), &busy);
}

TEST(DeviceFleet, ClosingFrontEndTakesNoFixtureAndLetsNoneGo) {
    SFleetFixture f;
    f.Ready("QA");
    f.fleet.StopTakingFixtures();
    f.sim->Plug(Fixture("QB"));
    f.sim->Unplug("QA");
    const int target = f.fleet.Monitor()->Cycles() + 10;  // QA's age runs out meanwhile
    ASSERT_TRUE(f.WaitFor([&] { return f.fleet.Monitor()->Cycles() >= target; }));
    EXPECT_EQ(f.events.connected.size(), 1u);
    EXPECT_TRUE(f.events.disconnected.empty());
    ASSERT_EQ(f.fleet.Devices().size(), 1u) << "left for the close sequence";
    EXPECT_EQ(f.fleet.Devices()[0]->GetFTDISerial(), "QA");
    EXPECT_EQ(f.observer.heard, (std::vector<std::string>{"added QA idle", "job QA 0"}));
}

TEST(DeviceFleet, ShutdownEndsTheMonitorAndCancelsBusyDevices) {
    SFleetFixture f;
    CDeviceEx& device = f.Ready("QA");
    device.SetTimings({kLongIdentifyMs, 20, 50, 20});
    device.StartJob(EJobKind::kIdentify, EReplyKind::kIdentify);
    ASSERT_TRUE(f.WaitFor([&] { return f.sim->Fixture("QA")->IdentifyOn(); }));
    const std::size_t jobs = f.events.jobsDone.size();
    f.observer.heard.clear();

    f.fleet.Shutdown();
    EXPECT_FALSE(f.fleet.Monitor()->Running());
    EXPECT_EQ(f.events.log.back().text, "DeviceMonitor: Stopped.");
    EXPECT_FALSE(f.sim->Fixture("QA")->IdentifyOn()) << "the identify was cancelled";
    EXPECT_EQ(f.events.jobsDone.size(), jobs) << "no job end after the end";
    EXPECT_TRUE(f.observer.heard.empty());
    EXPECT_TRUE(f.fleet.Devices().empty());
}
