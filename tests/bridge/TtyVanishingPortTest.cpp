// A port named with --tty whose device file goes away: it is not listed, so the monitor loses
// its fixture, and finds it again when the file is back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "bridge/CTtyBridgeDriver.h"
#include "device/CDeviceFleet.h"
#include "device/CThreadDeviceMonitor.h"
#include "tests/support/CPtySimProcess.h"
#include "tests/support/CRecordingEvents.h"
#include "tests/support/CSilentPty.h"
#include "tests/support/CoreFixture.h"

namespace {
namespace fs = std::filesystem;

struct STempFolder {
    STempFolder() {
        std::string pattern = (fs::temp_directory_path() / "quantar-vanish-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        path = pattern;
    }
    ~STempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

std::vector<std::string> ListedSerials(CTtyBridgeDriver& driver) {
    uint32_t count = 0;
    std::vector<SBridgeDeviceInfo> nodes;
    EXPECT_EQ(driver.CreateDeviceInfoList(count), bridge::kOk);
    EXPECT_EQ(driver.GetDeviceInfoList(nodes), bridge::kOk);
    std::vector<std::string> serials;
    for (const auto& node : nodes)
        serials.push_back(node.serial);
    return serials;
}
}  // namespace

TEST(TtyVanishingPort, ANamedPortIsListedWhileItsDeviceFileIsThere) {
    STempFolder folder;
    const fs::path file = folder.path / "ttyFILE";
    std::ofstream(file) << "";
    fs::create_symlink(file, folder.path / "ttyLINK");
    fs::create_symlink(folder.path / "nothing", folder.path / "ttyDANGLING");
    STtyDriverOptions options;
    options.scanSysfs = false;
    for (const char* name : {"ttyFILE", "ttyLINK", "ttyDANGLING", "ttyMISSING", "ttyFILE/x"})
        options.ports.push_back({(folder.path / name).string(), name, "Quantar QL-Wash"});
    CTtyBridgeDriver driver(options);
    EXPECT_EQ(ListedSerials(driver), (std::vector<std::string>{"ttyFILE", "ttyLINK"}));

    fs::remove(file);  // unplugged: the link dangles too
    EXPECT_EQ(ListedSerials(driver), std::vector<std::string>{});
    std::unique_ptr<CBridgeChannel> channel;
    EXPECT_EQ(driver.OpenBySerial("ttyFILE", channel), bridge::kDeviceNotFound);

    std::ofstream(file) << "";  // back
    EXPECT_EQ(ListedSerials(driver), (std::vector<std::string>{"ttyFILE", "ttyLINK"}));
}

// The fixture behind a link (as /dev/serial/by-id names it) is unplugged and plugged again:
// the monitor reports it gone and found, and the new device reads it.
TEST(TtyVanishingPort, TheMonitorLosesAndFindsAFixtureWhosePortComesAndGoes) {
    STempFolder folder;
    const fs::path link = folder.path / "by-id-quantar";
    auto first =
        std::make_unique<CPtySimProcess>(std::vector<std::string>{"--scenario", "current"});
    ASSERT_TRUE(first->Started());
    fs::create_symlink(first->Path(), link);

    SCoreFixture core;
    STtyDriverOptions options;
    options.ports.push_back({link.string(), "QW25030001", "Quantar QL-Wash"});
    options.scanSysfs = false;
    options.log = [](const std::string&) {};
    core.context.driver = std::make_shared<CTtyBridgeDriver>(options);
    std::unique_ptr<CDeviceEx> device;
    core.events.onConnected = [&](const SKnownFixture& entry) {
        device = std::make_unique<CDeviceEx>(entry, core.context);
        device->SetTimings(SCoreFixture::kQuickTimings);
        device->StartJob(EJobKind::kInit, EReplyKind::kConnect);
    };
    core.events.onDisconnected = [&](const SKnownFixture&) { device.reset(); };
    CThreadDeviceMonitor monitor(core.context, {"Quantar QL-Wash"}, {20, 20, 200});
    monitor.Start();
    ASSERT_TRUE(core.WaitForJobs(1));
    EXPECT_EQ(core.events.jobsDone[0].result, 0);

    first.reset();  // the pseudo-terminal is gone, the link dangles
    EXPECT_TRUE(core.PollUntil([&] { return core.events.disconnected.size() == 1; }));

    CPtySimProcess second({"--scenario", "current"});
    ASSERT_TRUE(second.Started());
    fs::remove(link);
    fs::create_symlink(second.Path(), link);
    ASSERT_TRUE(core.WaitForJobs(2));
    monitor.Stop();
    EXPECT_EQ(core.events.connected.size(), 2u);
    EXPECT_EQ(core.events.jobsDone[1].result, 0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->DeviceName(), "QL-Wash (QLW-250314-0001)");
    device.reset();
}

namespace {
// Gives each fixture the quick timings of the tests before its init starts.
struct SQuickTimings : IFleetObserver {
    void FixtureAdded(CDeviceEx& device) override {
        device.SetTimings(SCoreFixture::kQuickTimings);
    }
};

std::size_t CountLogged(const CRecordingEvents& events, const std::string& start) {
    return static_cast<std::size_t>(
        std::count_if(events.log.begin(), events.log.end(),
                      [&](const SLogLine& line) { return line.text.rfind(start, 0) == 0; }));
}
}  // namespace

// A link to a pseudo-terminal where nothing answers: once its terminal goes and the kernel
// gives that terminal to the next program, the link is valid again. (The link leads through
// a second one that stands for the terminal's name, so the test does not race other programs
// for the kernel's numbers.) The monitor leaves it alone each time (no open, no init failure)
// and says so once a time; a link made anew is a new plug and is read again, and so is one
// the user reconnects.
TEST(TtyVanishingPort, APortWhereNothingAnsweredIsLeftAloneWhenItsTerminalIsGivenOutAgain) {
    STempFolder folder;
    auto pty = std::make_unique<CSilentPty>();
    ASSERT_FALSE(pty->Path().empty());
    const fs::path terminal = folder.path / "pts-name";
    const fs::path link = folder.path / "quantar-link";
    fs::create_symlink(pty->Path(), terminal);
    fs::create_symlink(terminal, link);

    STtyDriverOptions options;
    options.ports.push_back({link.string(), "QW-PTY", "Quantar QL-Wash"});
    options.scanSysfs = false;
    options.log = [](const std::string&) {};
    CRecordingEvents events;
    CDeviceFleet fleet{events, std::make_shared<CTtyBridgeDriver>(options), ""};
    SQuickTimings quick;
    fleet.AddObserver(quick);
    fleet.CreateMonitor({"Quantar QL-Wash"}, {20, 20, 200});
    fleet.StartMonitor();
    auto waitFor = [&](const std::function<bool()>& done) {
        return fleet.Queue().WaitUntil(done, std::chrono::seconds(20));
    };
    auto waitCycles = [&](int count) {
        const int cycles = fleet.Monitor()->Cycles();
        return waitFor([&] { return fleet.Monitor()->Cycles() > cycles + count; });
    };
    ASSERT_TRUE(waitFor([&] { return events.jobsDone.size() == 1; }));
    EXPECT_EQ(events.jobsDone[0].result, err::kPortTimeout);

    const std::string back = "DeviceMonitor: " + link.string() +
                             " is back, but nothing like a fixture answered there before";
    for (std::size_t round = 1; round <= 3; ++round) {
        pty.reset();  // the terminal goes
        ASSERT_TRUE(waitFor([&] { return events.disconnected.size() == 1; })) << round;
        ASSERT_TRUE(waitCycles(2));            // seen gone
        pty = std::make_unique<CSilentPty>();  // another program's
        fs::remove(terminal);
        fs::create_symlink(pty->Path(), terminal);
        ASSERT_TRUE(waitFor([&] { return CountLogged(events, back) == round; })) << round;
        ASSERT_TRUE(waitCycles(5));
        EXPECT_EQ(events.connected.size(), 1u) << round;
        EXPECT_EQ(events.jobsDone.size(), 1u) << round;
    }
    EXPECT_EQ(CountLogged(events, "DeviceMonitor: Quantar QL-Wash found."), 1u);

    fs::remove(link);  // made anew: plugged in again
    fs::create_symlink(terminal, link);
    ASSERT_TRUE(waitFor([&] { return events.jobsDone.size() == 2; }));
    EXPECT_EQ(events.connected.size(), 2u);
    EXPECT_EQ(events.jobsDone[1].result, err::kPortTimeout);

    // Reconnect: the user asks for it to be read again while it is there.
    EXPECT_EQ(fleet.Monitor()->RemoveFixture("QW-PTY"), 1);
    ASSERT_TRUE(waitFor([&] { return events.jobsDone.size() == 3; }));
    EXPECT_EQ(events.connected.size(), 3u);
    fleet.Shutdown();
}
