/*
 * Runs the actions a user can start on a fixture that has already been read: writing or discarding
 * settings, identify, factory reset, restart, reconnect and reading logs. Each test plugs a
 * scenario into the simulated driver, reads the device once, and then compares both sides, the
 * state the device object holds and what the simulated fixture received or stored. Expected values
 * start from the scenario, so a test that changes a setting relies on that initial read.
 */
#include <gtest/gtest.h>

#include "comm/CommErrors.h"
#include "device/DeviceReports.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/CoreFixture.h"
#include "wire/CommandCodes.h"
#include "wire/ProgramIds.h"

namespace {
// Holds a plugged fixture together with a device that has read it. The core is declared first and
// so is destroyed last, after the device that was made from it.
struct SReadDevice {
    explicit SReadDevice(const SSimScenario& s) {
        fixture = core.simDriver->Plug(s);
        device = core.MakeDevice(s);
        // The qualified name calls the CDevice version directly, without virtual dispatch. A
        // constructor cannot use ASSERT_EQ, which returns from the function, so a failed read is
        // recorded and the test goes on.
        EXPECT_EQ(device->CDevice::ReadDeviceData(), 0);
    }
    // Takes the telegram count noted before an action and returns the command codes received from
    // that index on, which leaves out the traffic of the initial read.
    std::vector<uint8_t> CommandsSince(std::size_t first) const {
        std::vector<uint8_t> commands;
        const auto all = fixture->ReceivedTelegrams();
        for (std::size_t i = first; i < all.size(); ++i)
            commands.push_back(all[i].Command());
        return commands;
    }
    SCoreFixture core;
    std::shared_ptr<CSimFixture> fixture;
    std::unique_ptr<CDeviceEx> device;
};
}  // namespace

TEST(DeviceActions, DmxAndFanSettingsWriteAndChangedFlags) {
    SReadDevice d(CurrentFixture());
    // The scenario's address is already 17, so setting it again leaves nothing to write.
    d.device->SetDMXAddress(17);
    EXPECT_FALSE(d.device->DMXChanged()) << "same value";
    d.device->SetDMXAddress(100);
    d.device->SetDMXModeIndex(3);
    d.device->SetSignalLossModeIndex(1);
    EXPECT_TRUE(d.device->DMXChanged());
    ASSERT_EQ(d.device->CDevice::WriteDMXSettings(), 0);
    EXPECT_FALSE(d.device->DMXChanged());
    EXPECT_EQ(d.fixture->DmxAddress(), 100);
    EXPECT_EQ(d.fixture->DmxMode(), 3);
    EXPECT_EQ(d.fixture->SignalLossMode(), 1);

    d.device->SetFanModeIndex(2);
    EXPECT_TRUE(d.device->FanChanged());
    ASSERT_EQ(d.device->CDevice::WriteFanMode(), 0);
    EXPECT_FALSE(d.device->FanChanged());
    EXPECT_EQ(d.fixture->FanMode(), 2);

    // This edit is never written. The read replaces it with the 100 the fixture stored earlier and
    // clears the changed flag as well.
    d.device->SetDMXAddress(5);
    ASSERT_EQ(d.device->CDevice::ReadDMXSettings(), 0);
    EXPECT_EQ(d.device->DMXAddress(), 100) << "read back from the fixture";
    EXPECT_FALSE(d.device->DMXChanged());
}

TEST(DeviceActions, DiscardedChangesGoBackToWhatTheFixtureLastToldWithoutAnExchange) {
    SReadDevice d(CurrentFixture());
    // Written and read back: that is what the fixture holds from then on.
    d.device->SetDMXAddress(100);
    ASSERT_EQ(d.device->WriteDMXSettings(), 0);
    // Only the address 100 was written, so discarding must bring back 100 and not the scenario's
    // 17. The two modes and the fan mode go back to the values of the first read: 2, 2 and 1.
    d.device->SetDMXAddress(200);
    d.device->SetDMXModeIndex(1);
    d.device->SetSignalLossModeIndex(1);
    d.device->SetFanModeIndex(0);
    // An equal count after both discards proves that the old values come from the device object's
    // own memory and not from a new read.
    const auto before = d.fixture->ReceivedTelegrams().size();
    d.device->DiscardDMXChanges();
    d.device->DiscardFanChange();
    EXPECT_EQ(d.fixture->ReceivedTelegrams().size(), before);
    EXPECT_FALSE(d.device->DMXChanged());
    EXPECT_FALSE(d.device->FanChanged());
    EXPECT_EQ(d.device->DMXAddress(), 100);
    EXPECT_EQ(d.device->DMXModeIndex(), 2);
    EXPECT_EQ(d.device->SignalLossModeIndex(), 2);
    EXPECT_EQ(d.device->FanModeIndex(), 1);
    EXPECT_EQ(d.device->LastReadSettings(), (SSettingValues{100, 2, 2, 1}));
}

TEST(DeviceActions, OlderFixtureRefusesWhatItCannot) {
    SSimScenario s = OldFixture();
    s.mainProgram = {true, 1, 66, 3, 0, "Jun  5 2020", "11:11:11"};
    SReadDevice d(s);
    EXPECT_EQ(d.device->CDevice::ReadFanMode(), err::kUnknownCommand);
    // The scenario still carries 0x0301, which a current fixture shows as "3.1", so "3.0" proves
    // that this value was not used.
    EXPECT_EQ(d.device->DMXVersionText(), "3.0") << "derived from the main version";
    // The list stays empty although the scenario names two signal loss modes.
    EXPECT_TRUE(d.device->SignalLossModes().empty());
}

TEST(DeviceActions, IdentifyNewAndOld) {
    SReadDevice current(CurrentFixture());
    ASSERT_EQ(current.device->CDevice::Identify(), 0);
    // A count of one with the light now off means that identify switched it on once and ended it
    // before returning.
    EXPECT_EQ(current.fixture->IdentifyOnCount(), 1);
    EXPECT_FALSE(current.fixture->IdentifyOn());

    SSimScenario old = OldFixture();
    old.mainProgram = {true, 1, 66, 3, 0, "Jun  5 2020", "11:11:11"};
    SReadDevice d(old);
    const auto before = d.fixture->ReceivedTelegrams().size();
    ASSERT_EQ(d.device->CDevice::Identify(), 0);
    // Two on/off pairs and a final on and off make six light commands; with the end command the
    // older fixture receives seven telegrams.
    const std::vector<uint8_t> light(6, cmd::kLightOutput);
    std::vector<uint8_t> expected(light);
    expected.push_back(cmd::kOldIdentifyEnd);
    EXPECT_EQ(d.CommandsSince(before), expected) << "on/off, on/off, on, off, end";
}

TEST(DeviceActions, FactoryResetRestartReconnect) {
    SReadDevice d(CurrentFixture());
    ASSERT_EQ(d.device->CDevice::SetFactoryDefaults(), 0);
    EXPECT_EQ(d.fixture->FactoryResets(), 1);

    ASSERT_EQ(d.device->CDevice::Restart(), 0);
    // The simulated driver keeps its settings under the bridge serial, not under the fixture
    // serial "F-1001" that the device name shows.
    const auto settings = d.core.simDriver->Settings("QTEST001");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->restarts, 1);
    EXPECT_EQ(d.device->DeviceName(), "QL-Wash (F-1001)") << "read again after the restart";

    ASSERT_EQ(d.device->CDevice::Reconnect(), 0);
    EXPECT_EQ(d.core.simDriver->Settings("QTEST001")->cyclePorts, 1);
    EXPECT_EQ(d.device->CDevice::ReadDeviceData(), 0) << "the port opens again after the cycle";
}

// Other guard words than the fixture's: the fixture refuses, and the report says where the
// words come from. Without any words nothing is sent.
TEST(DeviceActions, FactoryResetRefusedForOtherGuardWordsPointsAtTheProgramSettings) {
    SSimScenario s = CurrentFixture();
    // Only the fixture's words change. The program keeps the words from the test core, so the two
    // no longer agree.
    s.factoryResetGuard = {0x1111, 0x2222};
    SReadDevice d(s);
    ASSERT_EQ(d.device->CDevice::SetFactoryDefaults(), err::kInvalidPassword);
    EXPECT_EQ(d.fixture->FactoryResets(), 0);
    // The report is built from the result code passed in, so the code has to be the one the reset
    // returned.
    SReport report = FactoryResetReport(*d.device, err::kInvalidPassword);
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(
        report.lines[0].text,
        "Reset factory settings of QL-Wash (F-1001) refused by the fixture (error -56: Invalid "
        "password (magic id)). Check the factory reset guard words (Factory_Reset_Guard_Word_1 "
        "and Factory_Reset_Guard_Word_2) in the program settings file ZORuviziv.ini; they must "
        "be taken from the fixture's documentation.");
    ASSERT_TRUE(report.box);
    EXPECT_EQ(report.box->text, report.lines[0].text);

    // The device was made before this change and still uses the new words, so it looks them up at
    // the time of the reset.
    d.core.context.factoryResetGuard = {true, 0x1111, 0x2222};
    ASSERT_EQ(d.device->CDevice::SetFactoryDefaults(), 0) << "the words of this fixture";
    EXPECT_EQ(d.fixture->FactoryResets(), 1);

    d.core.context.factoryResetGuard = {};
    // A refusal by the fixture would also leave the reset count unchanged; only the telegram count
    // shows that the device stopped before sending.
    const auto before = d.fixture->ReceivedTelegrams().size();
    ASSERT_EQ(d.device->CDevice::SetFactoryDefaults(), deverr::kNoFactoryResetGuard);
    EXPECT_EQ(d.fixture->ReceivedTelegrams().size(), before) << "nothing sent";
    report = FactoryResetReport(*d.device, deverr::kNoFactoryResetGuard);
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(
        report.lines[0].text,
        "Reset factory settings of QL-Wash (F-1001) not sent (error -63: No factory reset guard "
        "words in the program settings file). Add the factory reset guard words "
        "(Factory_Reset_Guard_Word_1 and Factory_Reset_Guard_Word_2) to the program settings "
        "file ZORuviziv.ini, taken from the fixture's documentation.");
}

TEST(DeviceActions, LogsAndTheirFailureText) {
    SReadDevice d(CurrentFixture());
    std::string text;
    ASSERT_EQ(d.device->CDevice::ReadLog(text, ELogType::kService), 0);
    EXPECT_EQ(text, "boot ok\r\nlamp hours 12\r\n");

    // The same string is passed again, and the result has to begin with the rule, so a read
    // replaces the text and does not append to it.
    ASSERT_EQ(d.device->CDevice::ReadLog(text, ELogType::kError), 0);
    const std::string rule(112, '-');
    // Only the beginning and the end are compared, because the date and time between them differ
    // from run to run.
    EXPECT_TRUE(text.starts_with(rule + "\r\nError Log of Fixture QL-Wash (F-1001)\r\nDate/Time: "))
        << text;
    EXPECT_TRUE(text.ends_with(rule + "\r\nE12 overtemp\r\nE07 fan stall\r\n\r\n" + rule + "\r\n"))
        << text;

    // The fixture stays plugged in but no longer answers, so the read ends in a timeout and not in
    // a failed open.
    SSimFaults silent;
    silent.silent = true;
    d.fixture->SetFaults(silent);
    EXPECT_EQ(d.device->CDevice::ReadLog(text, ELogType::kService), err::kPortTimeout);
    // On failure the caller's text receives the error message in place of the log, so it can be
    // shown the same way.
    EXPECT_EQ(text,
              "Read Service Log of QL-Wash (F-1001) failed! Error -15: Timeout while read/write "
              "to interface port.\r\n\r\n");
}
