/*
 * Exercises the FTDI port against a fake bridge driver, without hardware. The port calls the
 * driver, and the driver's shared state records the calls and sent bytes, supplies the received
 * bytes, and makes the calls named in its failing list fail. The tests change that state between
 * port calls and check the returned code, the recorded order and whether the port is still open.
 * Most steps need a successful Open first, since a closed port refuses to send, receive or pulse.
 */
#include <gtest/gtest.h>

#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CommErrors.h"
#include "tests/support/CFakeBridge.h"
#include "tests/support/TelegramBuilder.h"

namespace {
class FtdiPort : public ::testing::Test {
  protected:
    void SetUp() override { port.SetPause(0); }
    void Queue(const std::vector<uint8_t>& bytes) {
        state->rx.insert(state->rx.end(), bytes.begin(), bytes.end());
    }
    std::shared_ptr<CFakeBridgeDriver> driver = std::make_shared<CFakeBridgeDriver>();
    // The same object the driver works on, not a copy. Members are initialised in declaration
    // order, so the driver has to stay above both the state and the port.
    std::shared_ptr<SFakeBridgeState> state = driver->state;
    CKVCommInterfaceFTDI port{driver};
};
}  // namespace

TEST_F(FtdiPort, OpenConfiguresInOrder) {
    port.SetPortName("QL000123");
    ASSERT_EQ(port.Open(), err::kSuccess);
    EXPECT_EQ(state->openedSerial, "QL000123");
    // The comparison covers the whole list, so an added, missing or moved driver call fails here.
    // The two 350s are the time-outs in force when SetTimeout was not called before.
    const std::vector<std::string> expected = {"ResetDevice",
                                               "SetBaudRate 115200",
                                               "SetDataCharacteristics 8 0 0",
                                               "SetFlowControl 0 0 0",
                                               "SetChars 0 0 0 0",
                                               "SetEventNotification 0",
                                               "ClearDtr",
                                               "ClearRts",
                                               "SetTimeouts 350 350",
                                               "SetLatencyTimer 1",
                                               "Purge 3"};
    EXPECT_EQ(state->calls, expected);
}

TEST_F(FtdiPort, ConfigureFailures) {
    struct Case {
        const char* failing;
        int result;
    } cases[] = {
        {"Open", err::kPortOpenFailed},
        {"ResetDevice", err::kFtdiResetFailed},
        {"SetBaudRate", err::kPortInvalidSettings},
        {"SetFlowControl", err::kPortInvalidSettings},
        {"SetChars", err::kPortInvalidSettings},
        // A port without modem lines still works.
        {"ClearDtr", err::kSuccess},
        {"ClearRts", err::kSuccess},
        {"Purge", err::kSuccess},
    };
    // A new driver and port for each case keep a failure from one row out of the next.
    for (const auto& c : cases) {
        auto d = std::make_shared<CFakeBridgeDriver>();
        d->state->failing = {c.failing};
        CKVCommInterfaceFTDI p(d);
        EXPECT_EQ(p.Open(), c.result) << c.failing;
    }
}

TEST_F(FtdiPort, ReceiveSkipsNoiseAndChecksFraming) {
    ASSERT_EQ(port.Open(), err::kSuccess);
    STelegram answer;
    const auto good = WireBytes(MakeTelegram('!', 0x38, 0xFE, {0x2A, 0x00}));
    // None of these four bytes may pass for the start of an answer. That includes '$', which opens
    // a request, and 0xDE, which is '!' with its bits inverted.
    Queue({0x00, 0x55, '$', 0x21 ^ 0xFF});
    Queue(good);
    ASSERT_EQ(port.ReceiveRawTelegram(answer), err::kSuccess);
    EXPECT_EQ(answer.Command(), 0x38);
    EXPECT_EQ(answer.Data()[0], 0x2A);

    Queue({good.begin(), good.end() - 2});  // the line goes quiet in the middle
    EXPECT_EQ(port.ReceiveRawTelegram(answer), err::kPortTimeout);

    auto bad = good;
    // Index 4 is the first data byte, behind start, command, length and target. The good bytes add
    // up to 0x183 and the checksum 0x7D brings that to 0x200; with 0x2B in place of 0x2A the total
    // is one too high.
    bad[4] ^= 0x01;
    Queue(bad);
    EXPECT_EQ(port.ReceiveRawTelegram(answer), err::kPortChecksum);

    state->failing = {"Read"};
    // A complete good telegram is waiting, so the error can only come from the failing driver call
    // and not from silence.
    Queue(good);
    EXPECT_EQ(port.ReceiveRawTelegram(answer), err::kPortReadFailed);
}

TEST_F(FtdiPort, SendSealsAndReportsShortOrFailedWrites) {
    STelegram request = MakeTelegram('$', 0x33, 0xFE, {});
    EXPECT_EQ(port.SendRawTelegram(request), err::kPortNotOpen);
    EXPECT_EQ(port.ReceiveRawTelegram(request), err::kPortNotOpen);
    ASSERT_EQ(port.Open(), err::kSuccess);

    request.Checksum() = 0;  // the port sets it
    ASSERT_EQ(port.SendRawTelegram(request), err::kSuccess);
    EXPECT_EQ(state->tx, WireBytes(MakeTelegram('$', 0x33, 0xFE, {})));

    // The telegram has five bytes: start, command, length, target and checksum. A driver that
    // takes just three of them gives a time-out, while a write call that fails has its own code.
    state->writeLimit = 3;
    EXPECT_EQ(port.SendRawTelegram(request), err::kPortTimeout);
    state->failing = {"Write"};
    EXPECT_EQ(port.SendRawTelegram(request), err::kPortWriteFailed);
}

TEST_F(FtdiPort, TimeoutGoesToTheDriverAndItsStatusComesBack) {
    EXPECT_EQ(port.SetTimeout(500), err::kSuccess);  // closed: only stored
    EXPECT_EQ(port.Timeout(), 500u);
    ASSERT_EQ(port.Open(), err::kSuccess);
    // SetTimeouts is the ninth call Open makes, hence index 8. The 500 stored while the port was
    // closed replaces the default 350.
    EXPECT_EQ(state->calls[8], "SetTimeouts 500 500");
    state->failing = {"SetTimeouts"};
    // The driver's own status comes back here, not one of the err codes. The new value is kept
    // even though the driver refused it, as the next line shows.
    EXPECT_EQ(port.SetTimeout(300), bridge::kIoError);
    EXPECT_EQ(port.Timeout(), 300u);
}

// IsOpen does more than read a flag: it asks the driver for its status, and a failure there closes
// the device. A later good status does not bring the port back; that takes another Open.
TEST_F(FtdiPort, FailedStatusClosesThePort) {
    ASSERT_EQ(port.Open(), err::kSuccess);
    EXPECT_TRUE(port.IsOpen());
    state->failing = {"GetStatus"};
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(state->open);
    state->failing.clear();
    EXPECT_FALSE(port.IsOpen()) << "stays closed until opened again";
}

TEST_F(FtdiPort, RenamingReopensAnOpenPortOnly) {
    EXPECT_EQ(port.DeviceIndex(), 0);
    EXPECT_EQ(port.SetPortName("A"), err::kSuccess);
    // Index 0 stands until a name is set; from then on the index is -1 and the name picks the
    // device.
    EXPECT_EQ(port.DeviceIndex(), -1);
    EXPECT_EQ(state->opens, 0) << "a closed port stays closed";

    ASSERT_EQ(port.Open(), err::kSuccess);
    port.SetPortName("A");
    EXPECT_EQ(state->opens, 1) << "same name: no reopen";
    port.SetPortName("B");
    EXPECT_EQ(state->opens, 2);
    EXPECT_EQ(state->openedSerial, "B");
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(FtdiPort, RestartPulseDrivesCbusAndConfiguresAgain) {
    EXPECT_EQ(port.RestartPulse(), err::kPortNotOpen);
    ASSERT_EQ(port.Open(), err::kSuccess);
    // Open has already filled the call list; clearing it lets the indexes below count from the
    // pulse.
    state->calls.clear();
    ASSERT_EQ(port.RestartPulse(), err::kSuccess);
    ASSERT_GE(state->calls.size(), 3u);
    EXPECT_EQ(state->calls[0], "SetBitMode 68 32");
    EXPECT_EQ(state->calls[1], "SetBitMode 0 32");
    // ResetDevice is the first step of the configuration Open runs, so both bit mode calls must be
    // over before the port is set up again.
    EXPECT_EQ(state->calls[2], "ResetDevice");

    state->failing = {"SetBitMode"};
    EXPECT_EQ(port.RestartPulse(), err::kFtdiSetBitModeFailed);
    state->failing = {"CyclePort"};
    EXPECT_EQ(port.CyclePort(), err::kFtdiCyclePortFailed);
    state->failing.clear();
    EXPECT_EQ(port.CyclePort(), err::kSuccess);
}
