/*
 * Runs the command set against a simulated fixture and compares three things: the result and
 * values a call returns, the state the fixture ends up in, and the telegrams it received. Each
 * test builds its own connection from a scenario, sometimes changed first, so no settings carry
 * over between tests. Inside a test they do carry over, and many checks rely on the calls before
 * them. Where a test breaks the protocol on purpose, it announces the expected complaint to the
 * protocol check.
 */
#include <gtest/gtest.h>

#include "comm/CommErrors.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/SimConnection.h"
#include "wire/CommandCodes.h"
#include "wire/ProgramIds.h"

// The same version numbers are read in three forms that must agree: the short version answer, the
// 32-byte record and the version block. Each gives 1, 74 and 2 for the main program.
TEST(Identity, ReadsTextsVersionsAndRecords) {
    SSimConnection c(CurrentFixture());
    std::string text;
    ASSERT_EQ(c.comm->ReadManufacturer(text), 0);
    EXPECT_EQ(text, "Quantar Lighting");
    ASSERT_EQ(c.comm->ReadDescription(text), 0);
    EXPECT_EQ(text, "QL-Wash Quantar wash light");

    SVersionAnswer v;
    ASSERT_EQ(c.comm->ReadVersions(telegram::kNodeController, v), 0);
    EXPECT_EQ(v.hardware, 3);
    EXPECT_EQ(v.primaryBootloader, 0x0306);
    EXPECT_EQ(v.secondaryBootloader, 0x0308);
    EXPECT_EQ(std::make_tuple(v.mainMajor, v.mainMinor, v.mainBuild), std::make_tuple(1, 74, 2));

    std::array<uint8_t, 32> record{};
    ASSERT_EQ(c.comm->ReadVersionRecord(telegram::kNodeController, record), 0);
    EXPECT_EQ(record[6], 3);                      // hardware
    // The record spends a 16-bit word, low byte first, on each part. Major 3 and minor 6 stand
    // apart here, while the version answer packs them into 0x0306.
    EXPECT_EQ(record[8] | record[9] << 8, 3);     // PrBL major
    EXPECT_EQ(record[10] | record[11] << 8, 6);   // PrBL minor
    EXPECT_EQ(record[26] | record[27] << 8, 74);  // main minor
    EXPECT_EQ(record[28] | record[29] << 8, 2);   // main build

    SVersionInfoBlock block;
    ASSERT_EQ(c.comm->ReadVersionInfo(pgm::kMainProgram, block), 0);
    EXPECT_EQ(block.PgmId(), pgm::kMainProgram);
    EXPECT_EQ(std::make_tuple(block.Part(1), block.Part(2), block.Part(3)),
              std::make_tuple(1, 74, 2));
    EXPECT_EQ(block.DateText(), "Mar 14 2025");
    EXPECT_EQ(block.TimeText(), "10:22:31");
}

// The older fixture sends the version answer without a build number, so the build reads as 0.
TEST(Identity, ShortVersionAnswerOfOlderFirmware) {
    SSimConnection c(OldFixture());
    SVersionAnswer v;
    ASSERT_EQ(c.comm->ReadVersions(telegram::kNodeController, v), 0);
    EXPECT_EQ(std::make_tuple(v.mainMajor, v.mainMinor, v.mainBuild), std::make_tuple(1, 66, 0));
    EXPECT_EQ(v.primaryBootloader, 0x0114);
    std::array<uint8_t, 32> record{};
    // Filled with something other than zero, so that the zeros checked below can only come from
    // the failed call.
    record.fill(7);
    EXPECT_EQ(c.comm->ReadVersionRecord(telegram::kNodeController, record), err::kUnknownCommand);
    EXPECT_EQ(record, (std::array<uint8_t, 32>{})) << "zero-filled on failure";
}

TEST(Identity, SerialNumbersAndCalibrationValue) {
    SSimScenario s = CurrentFixture();
    // Longer than one read can return: the requests ask for 32 bytes, so 32 of the 40 characters
    // come back.
    s.serials[simserial::kController] = std::string(40, 'K');
    SSimConnection c(s);
    // In the order of the ESerial values 0 to 5. The last one is empty and still counts as a
    // successful read.
    const char* expected[] = {
        "F-1001", "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK", "P-3003", "S-4004", "L-5005", ""};
    for (int item = 0; item < 6; ++item) {
        std::string serial = "stale";
        EXPECT_EQ(c.comm->ReadSerialNumber(static_cast<ESerial>(item), serial), 0) << item;
        EXPECT_EQ(serial, expected[item]) << item;
    }
    // Counted after the six good reads, so any telegram sent for the item numbers 6 and -1 would
    // show as a difference.
    const auto before = c.fixture->ReceivedTelegrams().size();
    std::string serial;
    EXPECT_EQ(c.comm->ReadSerialNumber(static_cast<ESerial>(6), serial), err::kCommon);
    EXPECT_EQ(c.comm->ReadSerialNumber(static_cast<ESerial>(-1), serial), err::kCommon);
    EXPECT_EQ(c.fixture->ReceivedTelegrams().size(), before) << "no exchange for a bad item";

    const auto requests = c.fixture->ReceivedTelegrams();
    const uint16_t addresses[] = {0x00BF, 0x005F, 0x007F, 0x009F, 0x001C, 0x15EA};
    const uint8_t commands[] = {0x62, 0x62, 0x62, 0x62, 0x61, 0x62};
    // Using the item as an index works because each serial number takes exactly one request and
    // the six reads came first.
    for (int item = 0; item < 6; ++item) {
        EXPECT_EQ(requests[item].Command(), commands[item]);
        // The memory address travels low byte first, followed by the number of bytes wanted.
        EXPECT_EQ(requests[item].Data()[0] | requests[item].Data()[1] << 8, addresses[item]);
        EXPECT_EQ(requests[item].Data()[2], 32);
    }

    uint32_t calibration = 0;
    ASSERT_EQ(c.comm->ReadCalibrationValue(calibration), 0);
    EXPECT_EQ(calibration, 1700000000u);
}

TEST(Settings, DmxAddressModesAndSignalLoss) {
    SSimConnection c(CurrentFixture());
    uint16_t address = 0;
    ASSERT_EQ(c.comm->ReadDMXAddress(address), 0);
    EXPECT_EQ(address, 17);
    ASSERT_EQ(c.comm->WriteDMXAddress(512), 0);
    // 512 is the highest address accepted; 513 is refused on the next line.
    EXPECT_EQ(c.fixture->DmxAddress(), 512);
    EXPECT_EQ(c.comm->WriteDMXAddress(513), err::kInvalidValue);
    ASSERT_EQ(c.comm->WriteDMXAddress(33, false), 0);  // no answer is read...
    ASSERT_EQ(c.comm->ReadDMXAddress(address), 0);     // ...and none is left on the line
    EXPECT_EQ(address, 33);

    uint8_t mode = 0, count = 0;
    std::string name;
    // Starts at a value no footprint has, so a call that leaves it untouched is noticed.
    int footprint = -1;
    ASSERT_EQ(c.comm->ReadDMXMode(mode, name, footprint), 0);
    EXPECT_EQ(std::make_tuple(int(mode), name, footprint), std::make_tuple(2, "Extended", 16));
    ASSERT_EQ(c.comm->ReadDMXModeCount(count), 0);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(c.comm->ReadDMXModeInfo(1, name, footprint), 0);
    EXPECT_EQ(std::make_tuple(name, footprint), std::make_tuple("Standard", 8));
    ASSERT_EQ(c.comm->ReadDMXModeInfo(3, name, footprint), 0);
    EXPECT_EQ(std::make_tuple(name, footprint), std::make_tuple("Show", 0)) << "no footprint bytes";
    // DMX modes count from 1, so with three modes 3 is the last valid one. The fan modes further
    // down start at 0.
    ASSERT_EQ(c.comm->WriteDMXMode(3), 0);
    EXPECT_EQ(c.fixture->DmxMode(), 3);
    EXPECT_EQ(c.comm->WriteDMXMode(9), err::kInvalidValue);
    uint16_t version = 0;
    ASSERT_EQ(c.comm->ReadDMXModesVersion(version), 0);
    EXPECT_EQ(version, 0x0301);

    ASSERT_EQ(c.comm->ReadSignalLossMode(mode, name), 0);
    EXPECT_EQ(std::make_tuple(int(mode), name), std::make_tuple(2, "Blackout"));
    ASSERT_EQ(c.comm->ReadSignalLossModeCount(count), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(c.comm->ReadSignalLossModeName(1, name), 0);
    EXPECT_EQ(name, "Hold last");
    ASSERT_EQ(c.comm->WriteSignalLossMode(1), 0);
    EXPECT_EQ(c.fixture->SignalLossMode(), 1);
}

// With a count of 3 the valid modes are 0 to 2, so writing 2 selects the last one.
TEST(Settings, FanModesCountFromZero) {
    SSimConnection c(CurrentFixture());
    uint8_t mode = 0, count = 0;
    std::string name;
    ASSERT_EQ(c.comm->ReadFanMode(mode, name), 0);
    EXPECT_EQ(std::make_tuple(int(mode), name), std::make_tuple(1, "Silent"));
    ASSERT_EQ(c.comm->ReadFanModeCount(count), 0);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(c.comm->ReadFanModeName(0, name), 0);
    EXPECT_EQ(name, "Auto");
    ASSERT_EQ(c.comm->WriteFanMode(2), 0);
    EXPECT_EQ(c.fixture->FanMode(), 2);
}

// A refused command returns its own error and leaves the connection usable: the DMX mode read
// after four refusals still succeeds.
TEST(Settings, OlderMainProgramDoesNotKnowNewerCommands) {
    SSimConnection c(OldFixture());
    uint8_t mode = 0;
    std::string name;
    EXPECT_EQ(c.comm->ReadFanMode(mode, name), err::kUnknownCommand);
    EXPECT_EQ(c.comm->ReadSignalLossMode(mode, name), err::kUnknownCommand);
    std::string log;
    EXPECT_EQ(c.comm->ReadErrorLog(log), err::kUnknownCommand);
    EXPECT_EQ(c.comm->WriteFixtureLog("start update"), err::kUnknownCommand);
    int footprint = 0;
    EXPECT_EQ(c.comm->ReadDMXMode(mode, name, footprint), 0) << "1.66 knows the DMX modes";
}

TEST(Logs, MultiLineReadEndsAtMarkerOrLine199) {
    SSimScenario s = CurrentFixture();
    SSimConnection c(s);
    std::string text;
    ASSERT_EQ(c.comm->ReadServiceLog(0, text), 0);
    EXPECT_EQ(text, "boot ok\r\nlamp hours 12\r\n");
    ASSERT_EQ(c.comm->ReadServiceLog(2, text), 0);
    EXPECT_EQ(text, "lamp hours 12") << "a single line comes without a line break";

    // The connection above already has its fixture, so the changed scenario needs a second
    // connection to take effect.
    s.debugLog.clear();
    for (int i = 1; i <= 250; ++i)
        s.debugLog.push_back("line " + std::to_string(i));
    SSimConnection many(s);
    ASSERT_EQ(many.comm->ReadDebugLog(0, text), 0);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 199);
    EXPECT_TRUE(text.ends_with("line 199\r\n"));
    const auto requests = many.fixture->ReceivedTelegrams();
    // One request per line and none after the last, so the limit is checked before another line is
    // asked for.
    ASSERT_EQ(requests.size(), 199u);
    EXPECT_EQ(requests.front().Data()[0], 1) << "the first line asked is 1";
}

TEST(Logs, ErrorLogRaisesTheReplyTimeoutAndRestoresIt) {
    SSimScenario s = CurrentFixture();
    s.faults.answerDelayMs = 420;  // later than the port's 350 ms, within the log's 500 ms
    SSimConnection c(s);
    std::string text;
    ASSERT_EQ(c.comm->ReadErrorLog(text), 0);
    EXPECT_EQ(text, "E12 overtemp\r\nE07 fan stall\r\n");
    EXPECT_EQ(c.port->Timeout(), 350u);
    const auto requests = c.fixture->ReceivedTelegrams();
    // Two entries take three requests, the third being the one that finds the end. The first
    // carries 0 to start from the beginning, the later ones 1 to go on.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Data()[0], 0);
    EXPECT_EQ(requests[1].Data()[0], 1);
    EXPECT_EQ(requests[2].Data()[0], 1);

    // The same fixture is too slow for anything else.
    uint16_t address = 0;
    EXPECT_EQ(c.comm->ReadDMXAddress(address), err::kPortTimeout);
}

// Entries are joined without any separator. The one of 130 characters is cut to 120, and its
// neighbours "c" and "e" follow on directly.
TEST(Logs, OldErrorLogCutsEntriesAndJoinsThem) {
    SSimScenario s = OldFixture();
    s.oldErrorLog[3] = std::string(130, 'x');
    SSimConnection c(s);
    std::string text;
    ASSERT_EQ(c.comm->ReadOldErrorLog(text), 0);
    EXPECT_EQ(text, "abc" + std::string(120, 'x') + "efghij");
}

TEST(Actions, FixtureLogResetAndIdentify) {
    SSimConnection c(CurrentFixture());
    ASSERT_EQ(c.comm->WriteFixtureLog("start update 26-12-30 10:00"), 0);
    // 120 characters are cut to 100 without an error. The telegram checked below has length 101,
    // the text and one byte more.
    ASSERT_EQ(c.comm->WriteFixtureLog(std::string(120, 'y')), 0);
    const auto entries = c.fixture->FixtureLogEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "start update 26-12-30 10:00");
    EXPECT_EQ(entries[1], std::string(100, 'y'));
    EXPECT_EQ(c.fixture->ReceivedTelegrams().back().Length(), 101);

    // Moves the address away from 17, so that finding 17 again proves the reset did something.
    ASSERT_EQ(c.comm->WriteDMXAddress(300), 0);
    ASSERT_EQ(c.comm->ResetToFactoryDefaults(0x4B56, 0xD5A2), 0);
    EXPECT_EQ(c.fixture->FactoryResets(), 1);
    EXPECT_EQ(c.fixture->DmxAddress(), 17);

    ASSERT_EQ(c.comm->SetIdentify(true), 0);
    EXPECT_TRUE(c.fixture->IdentifyOn());
    ASSERT_EQ(c.comm->SetIdentify(false), 0);
    EXPECT_FALSE(c.fixture->IdentifyOn());

    ASSERT_EQ(c.comm->SetLightOutput(3200.0f, 1.0f), 0);
    const STelegram light = c.fixture->ReceivedTelegrams().back();
    const std::vector<uint8_t> floats(light.Data(), light.Data() + light.Length());
    // Two 32-bit floats, low byte first: 3200.0 is 0x45480000 and 1.0 is 0x3F800000.
    EXPECT_EQ(floats, (std::vector<uint8_t>{0x00, 0x00, 0x48, 0x45, 0x00, 0x00, 0x80, 0x3F}));
    ASSERT_EQ(c.comm->EndOldIdentify(), 0);
    EXPECT_EQ(c.fixture->ReceivedTelegrams().back().Data()[0], 8);
}

TEST(Actions, ValueCommands) {
    SSimConnection c(CurrentFixture());
    // Full scale is 32767, which reads back as exactly 1.0. Values are rounded to the nearest
    // step: 0.5 would be 16383.5 and becomes 16384, and 0.25 would be 8191.75 and becomes 8192.
    ASSERT_EQ(c.comm->WriteValueArray({0.0, 0.5, 1.0}), 0);
    EXPECT_EQ(c.fixture->ValueArray(), (std::vector<uint16_t>{0, 16384, 32767}));
    std::vector<double> values;
    std::vector<uint16_t> raw;
    ASSERT_EQ(c.comm->ReadValueArray(values, &raw), 0);
    EXPECT_EQ(raw, (std::vector<uint16_t>{0, 16384, 32767}));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_DOUBLE_EQ(values[2], 1.0);
    // This form sends one value repeated, here four times, and replaces the three values written
    // before.
    ASSERT_EQ(c.comm->WriteValueArray(0.25, 4), 0);
    EXPECT_EQ(c.fixture->ValueArray(), (std::vector<uint16_t>(4, 8192)));
    // At two bytes each, 128 values make 256 data bytes, one more than the telegram's one-byte
    // length can state.
    EXPECT_EQ(c.comm->WriteValueArray(std::vector<double>(128, 0.0)), err::kInvalidValue);

    uint32_t value = 0, echoed = 0, extra = 0;
    ASSERT_EQ(c.comm->WriteValue36(77, true), 0);
    // The answer repeats the value written; the read after it shows that the fixture kept it as
    // well.
    ASSERT_EQ(c.comm->WriteValue5C(0xDEADBEEF, 1, echoed), 0);
    EXPECT_EQ(echoed, 0xDEADBEEFu);
    ASSERT_EQ(c.comm->ReadValue5C(value), 0);
    EXPECT_EQ(value, 0xDEADBEEFu);
    double scaled = 0;
    ASSERT_EQ(c.comm->ReadValue65(scaled, extra), 0);
    EXPECT_DOUBLE_EQ(scaled, 25.0);
}

TEST(Connection, ClosedPortAndNodeMap) {
    SSimConnection c(CurrentFixture());
    c.port->Close();
    std::string text;
    EXPECT_EQ(c.comm->ReadManufacturer(text), err::kPortNotOpen);
    // Nothing may reach the fixture through a closed port. This also shows that opening the
    // connection sends no telegram of its own.
    EXPECT_TRUE(c.fixture->ReceivedTelegrams().empty());

    ASSERT_EQ(c.comm->Open(), 0);
    EXPECT_EQ(c.comm->NodeAddress(0xFE), 0xFE);
    // Callers keep using 0xFE, and only the address on the wire changes. No node listens at 0x10,
    // so the read's result is not checked, just the telegram that went out.
    c.comm->SetNodeAddress(0xFE, 0x10);
    (void)c.comm->ReadManufacturer(text);
    EXPECT_EQ(c.fixture->ReceivedTelegrams().back().Address(), 0x10);
    c.protocolCheck.Expect(1, "no node at this address");
    EXPECT_EQ(c.comm->TransferBlockSize(), 128u);
}

namespace {
// Lets a test hold the exchange lock on its own thread.
class CLockHoldingComm : public CKVCommKV1000 {
  public:
    using CKVComm::ExchangeMutex;
    using CKVCommKV1000::CKVCommKV1000;
};
}  // namespace

// Put together by hand because the comm object must be of the class above, which makes the
// exchange lock reachable.
TEST(Connection, FailedLockWaitGives60AndTouchesNothing) {
    SSimScenario s = CurrentFixture();
    auto driver = std::make_shared<CSimBridgeDriver>();
    auto fixture = driver->Plug(s);
    auto port = std::make_unique<CKVCommInterfaceFTDI>(driver);
    // The port opens the bridge by this name, so it must match the fixture plugged in above.
    port->SetPortName(s.ftdiSerial);
    CLockHoldingComm comm(std::move(port));
    ASSERT_EQ(comm.Open(), 0);
    // The lock is taken on the same thread that then reads. It does not let its owner in a second
    // time, so the read gives up with an error instead of going ahead.
    ASSERT_TRUE(comm.ExchangeMutex().Lock());
    std::string text;
    EXPECT_EQ(comm.ReadManufacturer(text), err::kMutexWaitFailed);
    comm.ExchangeMutex().Unlock();
    // Must come before the next read, which does send a telegram.
    EXPECT_TRUE(fixture->ReceivedTelegrams().empty());
    EXPECT_EQ(comm.ReadManufacturer(text), 0) << "the lock was released";
}

TEST(Connection, PortAsksTheBridgeForAShortLatencyTimer) {
    SSimConnection c(CurrentFixture());
    EXPECT_EQ(c.driver->Settings("QTEST001")->latencyMs, 1);

    // A bridge whose timer cannot be changed keeps its own.
    auto fixed = std::make_shared<CSimBridgeDriver>();
    fixed->SetLineTiming({false, 16, true});
    fixed->Plug(CurrentFixture());
    CKVCommInterfaceFTDI port(fixed);
    port.SetPortName("QTEST001");
    // Opening succeeds even though the timer stays at 16 ms; the short timer is a wish, not a
    // condition.
    ASSERT_EQ(port.Open(), 0);
    EXPECT_EQ(fixed->Settings("QTEST001")->latencyMs, 16);
}
