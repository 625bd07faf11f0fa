/*
 * Runs the device monitor against simulated bridges that are plugged and unplugged while it looks
 * for them in cycles. A supported fixture is first logged as found, then reported as connected
 * after a settling wait, and reported as disconnected once it has been absent long enough or the
 * user removes it. The tests wait through the main thread's queue, where the reports arrive, and
 * then read the recorded events. Fixtures are plugged in before the monitor starts wherever the
 * order of the reports matters.
 */
#include <gtest/gtest.h>

#include "device/CThreadDeviceMonitor.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/CoreFixture.h"

namespace {
// Milliseconds, short enough for many cycles to fit into the ten seconds the tests allow.
constexpr SMonitorTimings kQuick{20, 20, 80};

// The scenarios differ in the FTDI serial alone, by which the reports tell one fixture from
// another.
SSimScenario Fixture(const char* serial) {
    SSimScenario s = CurrentFixture();
    s.ftdiSerial = serial;
    return s;
}

// The base class is built first and destroyed last, so the context and queue handed to the monitor
// outlive it.
struct SMonitorFixture : SCoreFixture {
    explicit SMonitorFixture(SMonitorTimings timings = kQuick)
        : monitor(context, {"Quantar QL-Wash"}, timings) {}
    bool WaitForCycles(int more) {
        // Counted from now, as cycles may already have passed. The comparison is "at least", since
        // several can end between two tests of the condition.
        const int target = monitor.Cycles() + more;
        return queue.WaitUntil([&] { return monitor.Cycles() >= target; },
                               std::chrono::seconds(10));
    }
    CThreadDeviceMonitor monitor;
};
}  // namespace

TEST(Monitor, ReportsSupportedFixturesOnlyOneAfterTheOther) {
    SMonitorFixture m;
    m.simDriver->Plug(Fixture("QA"));
    SSimScenario other = Fixture("QX");
    // This name is not in the monitor's list of models. It and the foreign bridge stand between QA
    // and QB, so QB's report shows that the look goes on past both.
    other.ftdiDescription = "Some Other Lamp";
    m.simDriver->Plug(other);
    m.simDriver->PlugForeign("FT1234", "FT232R USB UART");
    m.simDriver->Plug(Fixture("QB"));
    m.monitor.Start();
    ASSERT_TRUE(m.WaitForCycles(2));
    ASSERT_EQ(m.events.connected.size(), 2u);
    EXPECT_EQ(m.events.connected[0].serial, "QA");
    EXPECT_EQ(m.events.connected[1].serial, "QB");
    EXPECT_EQ(m.events.connected[0].description, "Quantar QL-Wash");
    // Stopped before the log is read, so that its last line is the final one. Stopping must not
    // report the plugged fixtures as gone.
    m.monitor.Stop();
    EXPECT_TRUE(m.events.disconnected.empty());

    ASSERT_GE(m.events.log.size(), 3u);
    EXPECT_EQ(m.events.log[0].text, "DeviceMonitor: Started. Wait for connections.");
    EXPECT_EQ(m.events.log[0].colour, logcolour::kNavy);
    EXPECT_TRUE(m.events.Logged("DeviceMonitor: Quantar QL-Wash found. FTDI serial 'QA'."));
    EXPECT_EQ(m.events.log.back().text, "DeviceMonitor: Stopped.");
}

TEST(Monitor, UnpluggedFixtureIsReportedGoneAfterItsAgeRunsOut) {
    SMonitorFixture m;
    m.simDriver->Plug(Fixture("QA"));
    m.monitor.Start();
    ASSERT_TRUE(m.WaitForCycles(1));
    ASSERT_EQ(m.events.connected.size(), 1u);
    m.simDriver->Unplug("QA");
    // One missed look is not enough: three more cycles must pass without a report before the test
    // waits for it to come.
    ASSERT_TRUE(m.WaitForCycles(3));
    EXPECT_TRUE(m.events.disconnected.empty()) << "still young";
    ASSERT_TRUE(m.queue.WaitUntil([&] { return !m.events.disconnected.empty(); },
                                  std::chrono::seconds(10)));
    EXPECT_EQ(m.events.disconnected[0].serial, "QA");
    EXPECT_TRUE(
        m.events.Logged("DeviceMonitor: Quantar QL-Wash probably removed. FTDI serial 'QA'."));
}

TEST(Monitor, FixtureRemovedByTheUserComesBackWhileStillPlugged) {
    SMonitorFixture m;
    m.simDriver->Plug(Fixture("QA"));
    m.monitor.Start();
    ASSERT_TRUE(m.WaitForCycles(1));
    // Returns how many fixtures were removed, 0 for an unknown serial. The queue is not run before
    // the next check, so the report must be there when the call returns.
    EXPECT_EQ(m.monitor.RemoveFixture("QA"), 1);
    EXPECT_EQ(m.monitor.RemoveFixture("QZ"), 0);
    ASSERT_EQ(m.events.disconnected.size(), 1u);
    EXPECT_TRUE(m.events.Logged("DeviceMonitor: Quantar QL-Wash removed. FTDI serial 'QA'."));
    ASSERT_TRUE(m.WaitForCycles(2));
    // The second entry is QA again, found anew by a look after its removal.
    EXPECT_EQ(m.events.connected.size(), 2u);
}

TEST(Monitor, TerminateEndsAWaitAtOnce) {
    SMonitorFixture m({600000, 600000, 4000});
    m.simDriver->Plug(Fixture("QA"));
    m.monitor.Start();
    // The found line is logged before the settling wait, so seeing it means the monitor is about
    // to enter that wait or already in it.
    ASSERT_TRUE(m.queue.WaitUntil(
        [&] { return m.events.Logged("DeviceMonitor: Quantar QL-Wash found. FTDI serial 'QA'."); },
        std::chrono::seconds(10)));
    m.monitor.Stop();  // inside the ten-minute wait before the report
    EXPECT_FALSE(m.monitor.Running());
    EXPECT_TRUE(m.events.connected.empty());
}

TEST(Monitor, FixturesFoundInOneLookSettleTogether) {
    SMonitorFixture m;
    for (const char* serial : {"QA", "QB", "QC"})
        m.simDriver->Plug(Fixture(serial));
    std::vector<std::size_t> foundLinesAtConnect;
    // Notes at each report how many found lines the log holds by then. Three fixtures settling one
    // after the other would give 1, 2, 3 instead of 3, 3, 3.
    m.events.onConnected = [&](const SKnownFixture&) {
        std::size_t found = 0;
        for (const auto& line : m.events.log)
            found += line.text.find(" found. FTDI serial ") != std::string::npos;
        foundLinesAtConnect.push_back(found);
    };
    m.monitor.Start();
    ASSERT_TRUE(m.queue.WaitUntil([&] { return m.events.connected.size() == 3; },
                                  std::chrono::seconds(10)));
    // One shared settle: every fixture of the look is found before the first is reported.
    EXPECT_EQ(foundLinesAtConnect, (std::vector<std::size_t>{3, 3, 3}));
    EXPECT_EQ(m.events.connected[0].serial, "QA");
    EXPECT_EQ(m.events.connected[2].serial, "QC");
}

TEST(Monitor, FixtureGoneWhileOthersArePluggedInIsReportedOnTime) {
    SMonitorFixture m;
    m.simDriver->Plug(Fixture("QA"));
    m.simDriver->Plug(Fixture("QB"));
    m.monitor.Start();
    ASSERT_TRUE(m.queue.WaitUntil([&] { return m.events.connected.size() == 2; },
                                  std::chrono::seconds(10)));
    m.simDriver->Unplug("QB");
    // A new fixture in every look; QB's own absence decides, not the others' arrival.
    for (int i = 0; i < 12 && m.events.disconnected.empty(); ++i) {
        m.simDriver->Plug(Fixture(("Q" + std::to_string(i)).c_str()));
        ASSERT_TRUE(m.WaitForCycles(1));
    }
    ASSERT_EQ(m.events.disconnected.size(), 1u);
    EXPECT_EQ(m.events.disconnected[0].serial, "QB");
}

TEST(Monitor, BridgeThatStaysNamelessDoesNotHoldTheAges) {
    SMonitorFixture m;
    m.simDriver->PlugForeign("", "");  // listed without texts, as one we may not read
    m.simDriver->Plug(Fixture("QA"));
    m.monitor.Start();
    ASSERT_TRUE(m.WaitForCycles(1));
    ASSERT_EQ(m.events.connected.size(), 1u);
    // The nameless bridge stays plugged in, so QA has to age and be reported gone while that one
    // is still listed.
    m.simDriver->Unplug("QA");
    ASSERT_TRUE(m.queue.WaitUntil([&] { return !m.events.disconnected.empty(); },
                                  std::chrono::seconds(10)));
    EXPECT_EQ(m.events.disconnected[0].serial, "QA");
}
