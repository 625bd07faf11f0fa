/*
 * Checks what a device holds after reading a simulated fixture, and which questions it put to the
 * fixture on the way. The running program and the main program's version decide the path: some
 * commands are sent only from a certain version on, and a fixture in its bootloader is described
 * by its bridge. Tests therefore change single values of the current scenario and look at both the
 * device's values and the telegrams the fixture received. A failed read stops early but still
 * leaves the device with a usable name.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "comm/CommErrors.h"
#include "device/DeviceReports.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/CoreFixture.h"
#include "wire/CommandCodes.h"
#include "wire/ProgramIds.h"

namespace {
// Searches the telegrams the fixture received, whether or not it answered them, so a probe that
// timed out still counts as asked.
bool AskedNode(const CSimFixture& fixture, uint8_t node) {
    for (const auto& t : fixture.ReceivedTelegrams())
        if (t.Address() == node)
            return true;
    return false;
}
bool AskedCommand(const CSimFixture& fixture, uint8_t command) {
    for (const auto& t : fixture.ReceivedTelegrams())
        if (t.Command() == command)
            return true;
    return false;
}
}  // namespace

TEST(DeviceRead, CurrentFixtureIsReadWhole) {
    SCoreFixture core;
    const SSimScenario s = CurrentFixture();
    core.simDriver->Plug(s);
    auto device = core.MakeDevice(s);
    ASSERT_EQ(device->CDevice::ReadDeviceData(), 0);

    // The name joins the first word of the type text with the serial: "QL-Wash Quantar wash light"
    // and "F-1001" give "QL-Wash (F-1001)".
    EXPECT_EQ(device->DeviceName(), "QL-Wash (F-1001)");
    EXPECT_EQ(device->TypeText(), "QL-Wash Quantar wash light");
    EXPECT_EQ(device->Manufacturer(), "Quantar Lighting");
    // These stand in the order of kAllSerials. The scenario has no value for the last one, which
    // reads back as empty text.
    const char* serials[] = {"F-1001", "C-2002", "P-3003", "S-4004", "L-5005", ""};
    for (std::size_t i = 0; i < kSerialCount; ++i)
        EXPECT_EQ(device->SerialNumber(kAllSerials[i]), serials[i]);
    EXPECT_EQ(device->HardwareVersionText(), "3");
    EXPECT_EQ(device->MainVersionText(), "1.74.02");
    // The one-digit major is padded with a space and the zero build is left out; the secondary
    // bootloader's build 2 appears as ".02".
    EXPECT_EQ(device->PrBLVersionText(), " 3.06");
    EXPECT_EQ(device->SeBLVersionText(), " 3.08.02");
    EXPECT_TRUE(device->HasExtendedVersion());
    EXPECT_EQ(device->RunningPgmId(), pgm::kMainProgram);
    EXPECT_TRUE(device->ControlPanelPresent());
    EXPECT_FALSE(device->CalibrationDateText().empty());
    EXPECT_TRUE(device->Capabilities().signalLossModes);

    ASSERT_EQ(device->DMXModes().size(), 3u);
    // Shown numbers start at 1 and are padded to two places, which matches the mode indexes below:
    // index 2 is " 2 - Extended".
    EXPECT_EQ(device->DMXModes()[0].name, " 1 - Standard");
    EXPECT_EQ(device->DMXModes()[1].footprint, 16);
    EXPECT_EQ(device->DMXModes()[2].footprint, 0);
    EXPECT_EQ(device->SignalLossModes(),
              (std::vector<std::string>{" 1 - Hold last", " 2 - Blackout"}));
    EXPECT_EQ(device->FanModes(),
              (std::vector<std::string>{" 1 - Auto", " 2 - Silent", " 3 - Full"}));
    EXPECT_EQ(device->DMXAddress(), 17);
    EXPECT_EQ(device->DMXModeIndex(), 2);
    EXPECT_EQ(device->SignalLossModeIndex(), 2);
    EXPECT_EQ(device->FanModeIndex(), 1);
    // The scenario's 0x0301 splits into high byte 3 and low byte 1.
    EXPECT_EQ(device->DMXVersionText(), "3.1");
    EXPECT_FALSE(device->DMXChanged());
}

TEST(DeviceRead, VersionSourceAndControlPanelProbeByMainVersion) {
    // The cases sit on both sides of two limits. The version record is asked for from 1.69 on, and
    // the control panel from 1.66.07 on, so 1.66.06 reports no panel although one is there.
    struct Case {
        uint16_t minor, build;
        bool panel;
        bool extended, probed, present;
    } cases[] = {
        {68, 9, true, false, true, true},    // 0x42 answer still
        {69, 0, true, true, true, true},     // the 32-byte record
        {66, 6, true, false, false, false},  // too old to probe
        {66, 7, false, false, true, false},  // probe times out: no panel, no failure
    };
    for (const auto& c : cases) {
        // Each case gets its own core and fixture, so telegrams from an earlier case cannot make a
        // command look asked.
        SCoreFixture core;
        SSimScenario s = CurrentFixture();
        s.mainProgram = {true, 1, c.minor, c.build, 0, "Jun  5 2020", "11:11:11"};
        s.controlPanelPresent = c.panel;
        auto fixture = core.simDriver->Plug(s);
        auto device = core.MakeDevice(s);
        // The read has to succeed in each case, also where the control panel probe gets no answer.
        ASSERT_EQ(device->CDevice::ReadDeviceData(), 0) << c.minor << "." << c.build;
        EXPECT_EQ(device->HasExtendedVersion(), c.extended) << c.minor;
        EXPECT_EQ(AskedCommand(*fixture, cmd::kVersionRecord), c.extended) << c.minor;
        EXPECT_EQ(AskedNode(*fixture, telegram::kNodeControlPanel), c.probed) << c.minor;
        EXPECT_EQ(device->ControlPanelPresent(), c.present) << c.minor;
        EXPECT_EQ(device->MainVersion().minor, c.minor);
        EXPECT_EQ(device->MainVersion().build, c.minor >= 69 ? c.build : c.build);
    }
}

TEST(DeviceRead, FixtureInBootloaderIsNamedByItsBridge) {
    SCoreFixture core;
    SSimScenario s = CurrentFixture();
    s.startProgram = pgm::kPrimaryBootloader;
    core.simDriver->Plug(s);
    auto device = core.MakeDevice(s);
    ASSERT_EQ(device->CDevice::ReadDeviceData(), 0);
    EXPECT_EQ(device->RunningPgmId(), pgm::kPrimaryBootloader);
    EXPECT_EQ(device->TypeText(), "Quantar QL-Wash");
    EXPECT_EQ(device->DeviceName(), "Quantar (QTEST001)");
    EXPECT_FALSE(device->Capabilities().dmxCommands);
    EXPECT_FALSE(device->Capabilities().factoryReset);
    // The scenario does have a control panel, but a fixture in its bootloader is not reported with
    // one.
    EXPECT_FALSE(device->ControlPanelPresent());
}

// A bootloader tells whether the main program is there; only a missing one gets the red line
// that an update completes it.
TEST(DeviceRead, FixtureInBootloaderTellsWhetherItsMainProgramIsMissing) {
    struct Case {
        const char* what;
        uint16_t startProgram;
        bool mainInstalled;
        bool missing;
    } cases[] = {
        {"primary bootloader, main program erased", pgm::kPrimaryBootloader, false, true},
        {"secondary bootloader, main program erased", pgm::kSecondaryBootloader, false, true},
        {"waits in its bootloader, main program there", pgm::kPrimaryBootloader, true, false},
        {"runs its main program", pgm::kMainProgram, true, false},
    };
    const std::string missingLine =
        "Main program of Quantar (QTEST001) is missing, as after an interrupted update! A "
        "firmware update completes it.";
    for (const Case& c : cases) {
        SCoreFixture core;
        SSimScenario s = CurrentFixture();
        s.startProgram = c.startProgram;
        // Only the installed flag changes; the version numbers stay in the scenario, so the result
        // cannot come from an empty version.
        s.mainProgram.installed = c.mainInstalled;
        auto fixture = core.simDriver->Plug(s);
        auto device = core.MakeDevice(s);
        ASSERT_EQ(device->CDevice::ReadDeviceData(), 0) << c.what;
        EXPECT_EQ(device->RunningPgmId(), c.startProgram) << c.what;
        EXPECT_EQ(device->MainProgramMissing(), c.missing) << c.what;
        const SReport report = CapabilityReport(*device);
        // The whole text is compared, so a change in wording fails the cases that expect the line,
        // while those that expect none would still pass.
        const auto line = std::find_if(report.lines.begin(), report.lines.end(),
                                       [&](const SLogLine& l) { return l.text == missingLine; });
        EXPECT_EQ(line != report.lines.end(), c.missing) << c.what;
        // The iterator may be read only if the line was found; whether it should be there was
        // checked just before.
        if (line != report.lines.end()) {
            EXPECT_EQ(line->colour, logcolour::kRed) << c.what;
        }
        EXPECT_TRUE(fixture->ProtocolErrors().empty()) << c.what;
    }
}

TEST(DeviceRead, FailureStopsAndFallsBackToTheBridgeIdentity) {
    SCoreFixture core;
    SSimScenario s = CurrentFixture();
    // The third telegram still reaches the fixture but gets no answer, which is why the count
    // below is 3 and not 2.
    s.faults.unplugAfterTelegrams = 3;  // answers the program query and the serial, no more
    auto fixture = core.simDriver->Plug(s);
    auto device = core.MakeDevice(s);
    const int rc = device->CDevice::ReadDeviceData();
    EXPECT_NE(rc, 0);
    // A value read before the failure is kept; only what was not reached falls back to the bridge.
    EXPECT_EQ(device->SerialNumber(ESerial::kFixture), "F-1001");
    EXPECT_EQ(device->TypeText(), "Quantar QL-Wash") << "falls back to the bridge description";
    EXPECT_EQ(fixture->ReceivedTelegrams().size(), 3u) << "nothing after the first failure";

    // Nothing is plugged into this second core, so the open itself fails and the name has to use
    // the bridge serial in place of "F-1001".
    SCoreFixture noFixture;
    auto absent = noFixture.MakeDevice(s);
    EXPECT_EQ(absent->CDevice::ReadDeviceData(), err::kPortOpenFailed);
    EXPECT_EQ(absent->DeviceName(), "Quantar (QTEST001)");
    EXPECT_EQ(GetErrorText(err::kPortOpenFailed), "Interface port could not be opened");
}
