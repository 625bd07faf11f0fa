// The tty driver through the kernel: quantar-sim serves a fixture on a pseudo-terminal and the
// protocol runs over the FTDI port over the tty driver, as the tool does with a real bridge.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "comm/CommErrors.h"
#include "sim/SSimScenario.h"
#include "tests/support/CPtySimProcess.h"
#include "tests/bridge/TtyConnection.h"
#include "tests/support/ProgrammingExchange.h"
#include "wire/ProgramIds.h"

namespace {
namespace fs = std::filesystem;

// Starts the simulator as a process of its own, connects the protocol stack to its pseudo-terminal
// and compares the answers with the scenario the simulator was given. A test starts the simulator
// first, since its path is needed to build the connection, and then opens. Faults such as silence,
// noise or an unplugged port are requested through a scenario file written before the start. The
// simulator's exit status counts as well: stopping it reveals protocol errors it noticed during
// the run.
SSimScenario Current() {
    SSimScenario scenario;
    std::string error;
    EXPECT_TRUE(LoadBuiltInSimScenario("current", scenario, error)) << error;
    return scenario;
}

// A fresh folder for one test's files.
fs::path TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "quantar-tty-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    return made ? fs::path(made) : fs::path();
}

// Declare it before the simulator in a test: locals are destroyed in reverse order, so the folder
// is removed only after the process that uses it has been dealt with.
struct STempFolder {
    fs::path path = TempFolder();
    ~STempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

void WriteFile(const fs::path& path, const std::string& text) {
    // The temporary stream replaces earlier content and closes at the end of the statement, so the
    // file is complete before a simulator is started on it.
    std::ofstream(path) << text;
}

// Binary mode keeps the bytes as they are. A missing file gives an empty vector, so the caller's
// comparison fails instead of an exception ending the test.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(TtyEndToEnd, IdentityVersionsAndSerialsComeThroughTheKernel) {
    // Loaded from the same built-in scenario the simulator is told to play, so expected values
    // need not be repeated here.
    const SSimScenario s = Current();
    CPtySimProcess sim({"--scenario", "current"});
    ASSERT_TRUE(sim.Started());
    STtyConnection c(sim.Path(), s.ftdiSerial, s.ftdiDescription);

    uint32_t count = 0;
    std::vector<SBridgeDeviceInfo> nodes;
    ASSERT_EQ(c.driver->CreateDeviceInfoList(count), bridge::kOk);
    ASSERT_EQ(c.driver->GetDeviceInfoList(nodes), bridge::kOk);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].serial, s.ftdiSerial);
    EXPECT_EQ(nodes[0].description, s.ftdiDescription);
    EXPECT_EQ(nodes[0].flags & bridge::kFlagOpened, 0u);

    ASSERT_EQ(c.comm->Open(), 0) << "DTR and RTS fail on a pseudo-terminal; configure goes on";
    // The list was created before the port was opened, yet its entry now shows the opened flag and
    // a handle: these follow the current state.
    ASSERT_EQ(c.driver->GetDeviceInfoList(nodes), bridge::kOk);
    EXPECT_EQ(nodes[0].flags & bridge::kFlagOpened, bridge::kFlagOpened);
    EXPECT_NE(nodes[0].handle, 0u);

    uint16_t running = 0;
    ASSERT_EQ(c.comm->ReadRunningPgmId(telegram::kNodeController, running), 0);
    EXPECT_EQ(running, pgm::kMainProgram);
    std::string text;
    ASSERT_EQ(c.comm->ReadDescription(text), 0);
    EXPECT_EQ(text, s.description);
    ASSERT_EQ(c.comm->ReadManufacturer(text), 0);
    EXPECT_EQ(text, s.manufacturer);
    for (ESerial item : kAllSerials) {
        const auto index = static_cast<std::size_t>(item);
        ASSERT_EQ(c.comm->ReadSerialNumber(item, text), 0) << index;
        // A serial the scenario leaves out is no error: the read succeeds and gives an empty text.
        EXPECT_EQ(text, s.serials[index].value_or("")) << index;
    }
    SVersionAnswer versions;
    ASSERT_EQ(c.comm->ReadVersions(telegram::kNodeController, versions), 0);
    EXPECT_EQ(versions.hardware, s.hardwareVersion);
    EXPECT_EQ(std::make_tuple(versions.mainMajor, versions.mainMinor, versions.mainBuild),
              std::make_tuple(s.mainProgram.major, s.mainProgram.minor, s.mainProgram.build));
    SVersionInfoBlock block;
    ASSERT_EQ(c.comm->ReadVersionInfo(pgm::kSecondaryBootloader, block), 0);
    EXPECT_EQ(block.Part(2), s.secondaryBootloader.minor);
    EXPECT_EQ(block.DateText(), s.secondaryBootloader.date);
}

TEST(TtyEndToEnd, DmxSettingsWrittenAreReadBackAfterReopening) {
    const SSimScenario s = Current();
    CPtySimProcess sim({"--scenario", "current"});
    ASSERT_TRUE(sim.Started());
    STtyConnection c(sim.Path(), s.ftdiSerial);
    ASSERT_EQ(c.comm->Open(), 0);
    ASSERT_EQ(c.comm->WriteDMXAddress(431), 0);
    ASSERT_EQ(c.comm->WriteDMXMode(2), 0);
    ASSERT_EQ(c.comm->WriteSignalLossMode(3), 0);
    // Closing drops the connection but leaves the simulator running, so the values read after the
    // second Open come from the fixture and not from this side.
    ASSERT_EQ(c.comm->Interface().Close(), 0);

    ASSERT_EQ(c.comm->Open(), 0);
    uint16_t address = 0;
    ASSERT_EQ(c.comm->ReadDMXAddress(address), 0);
    EXPECT_EQ(address, 431);
    uint8_t mode = 0;
    std::string name;
    int footprint = 0;
    ASSERT_EQ(c.comm->ReadDMXMode(mode, name, footprint), 0);
    // The mode is widened to int because gtest would print a uint8_t as a character when the
    // comparison fails.
    EXPECT_EQ(std::make_tuple(int{mode}, name, footprint), std::make_tuple(2, "Extended", 24));
    ASSERT_EQ(c.comm->ReadSignalLossMode(mode, name), 0);
    EXPECT_EQ(std::make_tuple(int{mode}, name), std::make_tuple(3, "Fade out"));
}

TEST(TtyEndToEnd, LogsAreRead) {
    const SSimScenario s = Current();
    CPtySimProcess sim({"--scenario", "current"});
    ASSERT_TRUE(sim.Started());
    STtyConnection c(sim.Path(), s.ftdiSerial);
    ASSERT_EQ(c.comm->Open(), 0);
    std::string text;
    ASSERT_EQ(c.comm->ReadServiceLog(0, text), 0);
    // The CR LF pairs must survive the way through the terminal; a line that translates carriage
    // returns would change them.
    EXPECT_EQ(text, "Operating hours: 1234\r\nLamp starts: 5678\r\nLast service: 2025-01-15\r\n");
    ASSERT_EQ(c.comm->ReadErrorLog(text), 0);
    EXPECT_EQ(text,
              "2025-02-01 08:15 E12 LED engine over temperature\r\n"
              "2025-02-03 19:40 E07 fan stalled\r\n");
}

TEST(TtyEndToEnd, MainProgramUpdateArrivesByteForByte) {
    const SSimScenario s = Current();
    STempFolder images;
    CPtySimProcess sim({"--scenario", "current", "--images", images.path.string()});
    ASSERT_TRUE(sim.Started());
    STtyConnection c(sim.Path(), s.ftdiSerial);
    ASSERT_EQ(c.comm->Open(), 0);

    uint16_t pgmId = 0;
    // The order is fixed: from the main program to the primary bootloader, from there to the
    // secondary one, and only then is the main program replaced. Each jump reports the program
    // that runs afterwards, and the test checks it before the next step.
    ASSERT_EQ(c.comm->JumpFromMainToPrimaryBootloader(pgmId), 0);
    EXPECT_EQ(pgmId, pgm::kPrimaryBootloader);
    ASSERT_EQ(c.comm->JumpToSecondaryBootloader(pgmId), 0);
    EXPECT_EQ(pgmId, pgm::kSecondaryBootloader);
    const std::vector<uint8_t> image = MakeProgramImage(pgm::kMainProgram, 1, 80, 2, 1000);
    int blocks = 0;
    ASSERT_EQ(ProgramImage(*c.comm, pgm::kMainProgram, image, 128, blocks), 0);
    // With blocks of 128 bytes, 8 x 128 + 40 = 1064 bytes fill nine blocks, and the empty one at
    // the end makes ten.
    EXPECT_EQ(blocks, 10) << "eight full blocks, one of 40 bytes, the empty last one";
    ASSERT_EQ(c.comm->StartMainProgram(pgmId), 0);
    EXPECT_EQ(pgmId, pgm::kMainProgram);
    SVersionInfoBlock installed;
    ASSERT_EQ(c.comm->ReadVersionInfo(pgm::kMainProgram, installed), 0);
    EXPECT_EQ(std::make_tuple(installed.Part(1), installed.Part(2), installed.Part(3)),
              std::make_tuple(1, 80, 2));

    // The simulator is stopped before its image file is read, so the file is no longer being
    // written, and the result 0 says that it saw no protocol error.
    ASSERT_EQ(sim.Stop(), 0);
    EXPECT_EQ(ReadBytes(images.path / "9083.bin"), image);
}

TEST(TtyEndToEnd, VanishedPortFailsClosesAndReopensOnceBack) {
    STempFolder folder;
    const fs::path scenario = folder.path / "unplug.json";
    // The driver is given this link and not the terminal's own path, so the same name can lead to
    // the fixture again after it has been plugged back in.
    const fs::path link = folder.path / "fixture";
    WriteFile(scenario, R"({"ftdiSerial": "QSIM0002", "faults": {"unplugAfterTelegrams": 3}})");
    CPtySimProcess sim(
        {"--scenario", scenario.string(), "--link", link.string(), "--replug-ms", "300"});
    ASSERT_TRUE(sim.Started());
    STtyConnection c(link.string(), "QSIM0002");
    ASSERT_EQ(c.comm->Open(), 0);

    uint16_t before = 0;
    ASSERT_EQ(c.comm->ReadRunningPgmId(telegram::kNodeController, before), 0);
    uint16_t pgmId = 0;
    int rc = 0;
    // Starts at 1 for the answer already received above, so at the break it equals the number of
    // successful answers. The limit of 10 ends the loop if the port never vanishes; the check on
    // rc then fails.
    int answered = 1;
    for (; answered < 10; ++answered) {
        rc = c.comm->ReadRunningPgmId(telegram::kNodeController, pgmId);
        if (rc != 0)
            break;
    }
    EXPECT_EQ(rc, err::kPortReadFailed) << "after " << answered << " answers";
    EXPECT_FALSE(c.port->IsOpen()) << "a port whose status fails is closed";
    EXPECT_EQ(c.comm->ReadRunningPgmId(telegram::kNodeController, pgmId), err::kPortNotOpen);
    // Has to run within the 300 ms the simulator keeps the fixture unplugged, so nothing slow
    // belongs between the failure and this line.
    EXPECT_EQ(c.comm->Open(), err::kPortOpenFailed) << "the fixture is not back yet";

    // Waits for the line the simulator prints on plugging in again, instead of sleeping for a
    // guessed time.
    ASSERT_FALSE(sim.NextLine(5000).empty()) << "the simulator plugs the fixture in again";
    // The same objects are opened again: a port that closed itself after a failure needs no
    // rebuilding.
    ASSERT_EQ(c.comm->Open(), 0);
    EXPECT_EQ(c.comm->ReadRunningPgmId(telegram::kNodeController, pgmId), 0);
    EXPECT_EQ(pgmId, before) << "the fixture runs on where it was";
}

TEST(TtyEndToEnd, WhatTheKernelPathCannotDoFailsWithItsCodeAndTheRestGoesOn) {
    CPtySimProcess sim({"--scenario", "current"});
    ASSERT_TRUE(sim.Started());
    STtyConnection c(sim.Path(), "QW25030001");
    ASSERT_EQ(c.comm->Open(), 0);
    // A pseudo-terminal has neither a reset line nor a USB port to cycle. Each call must report
    // its own error code and leave the port open, as the read at the end shows.
    EXPECT_EQ(c.port->RestartPulse(), err::kFtdiSetBitModeFailed);
    EXPECT_EQ(c.port->CyclePort(), err::kFtdiCyclePortFailed);
    // Exactly two lines, one for each refused call, also means that Open logged nothing, although
    // DTR and RTS cannot be set here.
    ASSERT_EQ(c.log->size(), 2u);
    EXPECT_NE((*c.log)[0].find("reset line"), std::string::npos) << (*c.log)[0];
    EXPECT_NE((*c.log)[1].find("not cycled"), std::string::npos) << (*c.log)[1];
    uint16_t pgmId = 0;
    EXPECT_EQ(c.comm->ReadRunningPgmId(telegram::kNodeController, pgmId), 0);
}

TEST(TtyEndToEnd, SilentFixtureTimesOutAndNoiseIsSkipped) {
    STempFolder folder;
    struct SCase {
        const char* faults;
        int expected;
    };
    // Silence ends in a time-out, a wrong checksum has its own code, and 40 bytes of noise are
    // skipped, so that the answer still gets through with 0.
    const SCase cases[] = {
        {R"({"silent": true})", err::kPortTimeout},
        {R"({"noiseBytes": 40, "faultCount": 1})", 0},
        {R"({"badChecksum": true})", err::kPortChecksum},
    };
    for (const SCase& test : cases) {
        const fs::path scenario = folder.path / "faults.json";
        // Wraps the case's faults into a whole scenario, for example {"faults": {"silent": true}}.
        // The file is rewritten for each case, before that case's simulator starts.
        WriteFile(scenario, std::string(R"({"faults": )") + test.faults + "}");
        CPtySimProcess sim({"--scenario", scenario.string()});
        ASSERT_TRUE(sim.Started()) << test.faults;
        STtyConnection c(sim.Path(), "QSIM0001");
        ASSERT_EQ(c.comm->Open(), 0);
        uint16_t pgmId = 0;
        EXPECT_EQ(c.comm->ReadRunningPgmId(telegram::kNodeController, pgmId), test.expected)
            << test.faults;
        // A bad or missing answer does not close the port, unlike a terminal that has vanished:
        // the caller may simply try again.
        EXPECT_TRUE(c.port->IsOpen()) << test.faults;
    }
}

TEST(TtyEndToEnd, MissingPathFailsToOpen) {
    STtyConnection c("/dev/quantar-no-such-port", "NOPE");
    EXPECT_EQ(c.comm->Open(), err::kPortOpenFailed);
    // /dev/null exists and can be opened like a file, so this shows that the driver also refuses a
    // path that is no terminal.
    STtyConnection notATerminal("/dev/null", "NULL");
    EXPECT_EQ(notATerminal.comm->Open(), err::kPortOpenFailed);
}

// A wrong request over the pseudo-terminal: quantar-sim says so on its standard error and in
// its exit status, and the test helper fails the test on it.
TEST(TtyEndToEnd, ProtocolErrorsOfTheSimulatorFailTheTest) {
    const SSimScenario s = Current();
    CPtySimProcess sim({"--scenario", "current"});
    ASSERT_TRUE(sim.Started());
    {
        // The connection lives in a block of its own, so that it is gone before the simulator is
        // stopped.
        STtyConnection c(sim.Path(), s.ftdiSerial, s.ftdiDescription);
        ASSERT_EQ(c.comm->Open(), 0);
        // No node has this address, so the request stays unanswered and the caller sees a plain
        // time-out. The simulator counts it as a protocol error, which comes out only when it
        // stops.
        c.comm->SetNodeAddress(0xFE, 0x10);  // nobody on the fixture's bus
        std::string text;
        EXPECT_EQ(c.comm->ReadManufacturer(text), err::kPortTimeout);
    }
    testing::TestPartResultArray failures;
    int code = 0;
    {
        // Catches the failure that Stop reports, which would otherwise fail this test. The block
        // ends right after the call, so the checks below report in the normal way again.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        code = sim.Stop();
    }
    EXPECT_EQ(code, 3);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("protocol errors"),
              std::string::npos);
}
