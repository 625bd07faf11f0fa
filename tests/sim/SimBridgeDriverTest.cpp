/*
 * Exercises the simulated bridge driver from the host's side: devices are plugged in, listed and
 * opened, then request telegrams are written to a channel and the answers read back. Each test
 * builds its own CSimBridgeDriver, so no state passes from one test to the next. Effects of a
 * channel call are often checked from outside the channel, through the driver's device list, its
 * settings kept by serial, or the fixture that Plug returns. Several tests make a channel stale by
 * unplugging or cycling the port and check that it stays dead while a new opening works.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "SimTestHelpers.h"
#include "bridge/CSimBridgeDriver.h"
#include "wire/CommandCodes.h"
#include "wire/ProgramIds.h"

using simtest::Request;

namespace {

// The answer sizes expected below depend on this manufacturer text: 5 bytes of telegram around 7
// letters and one more byte make 13. The description is left at the scenario's default, which the
// paced test measures.
SSimScenario Scenario(const std::string& serial) {
    SSimScenario s;
    s.ftdiSerial = serial;
    s.ftdiDescription = "Quantar QL-Wash";
    s.mainProgram = {true, 1, 74, 0, 1, "", ""};
    s.manufacturer = "Quantar";
    return s;
}

// Asks for the count first and then the nodes, and checks that the two agree. It uses EXPECT since
// gtest's ASSERT macros can't be used in a function that returns a value; a failure is recorded
// and the test goes on.
std::vector<SBridgeDeviceInfo> List(CSimBridgeDriver& driver) {
    uint32_t count = 0;
    EXPECT_EQ(driver.CreateDeviceInfoList(count), bridge::kOk);
    std::vector<SBridgeDeviceInfo> nodes;
    EXPECT_EQ(driver.GetDeviceInfoList(nodes), bridge::kOk);
    EXPECT_EQ(nodes.size(), count);
    return nodes;
}

// Keeps the order of the list, so comparisons against it check the order of plugging too.
std::vector<std::string> Serials(CSimBridgeDriver& driver) {
    std::vector<std::string> serials;
    for (const auto& node : List(driver))
        serials.push_back(node.serial);
    return serials;
}

// Sets the same timeout for reading and writing. A failed opening is recorded but still returns
// null, and most callers dereference the result at once, so the serial must be plugged in first.
std::unique_ptr<CBridgeChannel> Open(CSimBridgeDriver& driver, const std::string& serial,
                                     uint32_t readTimeoutMs = 200) {
    std::unique_ptr<CBridgeChannel> channel;
    EXPECT_EQ(driver.OpenBySerial(serial, channel), bridge::kOk);
    if (channel) {
        EXPECT_EQ(channel->SetTimeouts(readTimeoutMs, readTimeoutMs), bridge::kOk);
    }
    return channel;
}

// Hands back the status alone; the number of bytes written is dropped.
int WriteRequest(CBridgeChannel& channel, const std::vector<uint8_t>& request) {
    uint32_t written = 0;
    return channel.Write(request.data(), static_cast<uint32_t>(request.size()), written);
}

TEST(SimBridgeDriver, ListFollowsPlugAndUnplug) {
    CSimBridgeDriver driver;
    EXPECT_TRUE(List(driver).empty());
    driver.Plug(Scenario("A1"));
    driver.PlugForeign("F9", "USB Serial Converter");
    const auto nodes = List(driver);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].serial, "A1");
    EXPECT_EQ(nodes[0].description, "Quantar QL-Wash");
    EXPECT_EQ(nodes[0].id, 0x04036001u);
    EXPECT_EQ(nodes[1].description, "USB Serial Converter");
    EXPECT_EQ(nodes[1].flags, 0u);

    EXPECT_TRUE(driver.Unplug("A1"));
    // The first call already took A1 out, so a second one finds nothing to remove.
    EXPECT_FALSE(driver.Unplug("A1"));
    EXPECT_EQ(Serials(driver), std::vector<std::string>{"F9"});
    std::unique_ptr<CBridgeChannel> channel;
    EXPECT_EQ(driver.OpenBySerial("A1", channel), bridge::kDeviceNotFound);
    EXPECT_EQ(channel, nullptr);
}

// The opened flag and the handle in the list belong to the channel object: they appear when it is
// opened and go back to 0 when it is destroyed.
TEST(SimBridgeDriver, OpenedFlagAndHandleLastWhileTheChannelLives) {
    CSimBridgeDriver driver;
    driver.Plug(Scenario("A1"));
    List(driver);
    std::unique_ptr<CBridgeChannel> channel;
    ASSERT_EQ(driver.OpenByIndex(0, channel), bridge::kOk);
    auto nodes = List(driver);
    EXPECT_EQ(nodes[0].flags & bridge::kFlagOpened, bridge::kFlagOpened);
    EXPECT_NE(nodes[0].handle, 0u);
    EXPECT_EQ(nodes[0].handle, channel->Handle());

    std::unique_ptr<CBridgeChannel> second;
    EXPECT_NE(driver.OpenBySerial("A1", second), bridge::kOk);
    // Only one device is plugged in, so index 1 is just past the end.
    EXPECT_EQ(driver.OpenByIndex(1, second), bridge::kDeviceNotFound);

    // Destroying the channel is what closes it; there is no separate close call here.
    channel.reset();
    nodes = List(driver);
    EXPECT_EQ(nodes[0].flags, 0u);
    EXPECT_EQ(nodes[0].handle, 0u);
    EXPECT_EQ(driver.OpenBySerial("A1", second), bridge::kOk);
}

TEST(SimBridgeDriver, AnswerIsReadBackWholeAndAShortReadWaitsOutTheTimeout) {
    CSimBridgeDriver driver;
    driver.Plug(Scenario("A1"));
    auto channel = Open(driver, "A1", 50);
    ASSERT_EQ(WriteRequest(*channel, Request(telegram::kStartMain, cmd::kManufacturer)),
              bridge::kOk);
    std::vector<uint8_t> buffer(64);
    uint32_t received = 0;
    // Asks for more than the answer holds: the read times out with what there is.
    ASSERT_EQ(channel->Read(buffer.data(), 64, received), bridge::kOk);
    // 5 bytes of telegram plus 8 of content, although 64 were asked for. A timeout is reported as
    // kOk with a smaller count, so callers have to look at received and not only at the status.
    ASSERT_EQ(received, 5u + 8u);
    buffer.resize(received);
    const auto answers = simtest::Telegrams(buffer);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ChecksumValid());
    EXPECT_EQ(answers[0].Command(), cmd::kManufacturer);
}

TEST(SimBridgeDriver, ForeignDeviceOpensButNeverAnswers) {
    CSimBridgeDriver driver;
    driver.PlugForeign("F9", "USB Serial Converter");
    auto channel = Open(driver, "F9", 30);
    ASSERT_EQ(WriteRequest(*channel, Request(telegram::kStartMain, cmd::kManufacturer)),
              bridge::kOk);
    uint8_t byte = 0;
    // Starts at 1 so that the 0 expected below must have been written by Read.
    uint32_t received = 1;
    EXPECT_EQ(channel->Read(&byte, 1, received), bridge::kOk);
    EXPECT_EQ(received, 0u);
}

TEST(SimBridgeDriver, PacedLineDeliversTheSameBytes) {
    CSimBridgeDriver driver;
    // Set before the fixture is plugged in and before any byte is sent, so the whole exchange runs
    // under this timing.
    driver.SetLineTiming({true, 2});
    driver.Plug(Scenario("A1"));
    auto channel = Open(driver, "A1", 1000);
    ASSERT_EQ(channel->SetBaudRate(115200), bridge::kOk);
    auto request = Request(telegram::kStartMain, cmd::kManufacturer);
    const auto second = Request(telegram::kStartMain, cmd::kDescription);
    // Both requests go out in one write, so the fixture has to split them itself and answer in the
    // same order.
    request.insert(request.end(), second.begin(), second.end());
    ASSERT_EQ(WriteRequest(*channel, request), bridge::kOk);
    // 13 bytes for the manufacturer's answer, then 5 plus the default description and one more
    // byte. Asking for exactly this many lets the read finish without a shortfall to wait for.
    const std::size_t expected = 13 + 5 + SSimScenario{}.description.size() + 1;
    std::vector<uint8_t> buffer(expected);
    uint32_t received = 0;
    ASSERT_EQ(channel->Read(buffer.data(), static_cast<uint32_t>(expected), received), bridge::kOk);
    ASSERT_EQ(received, expected);
    const auto answers = simtest::Telegrams(buffer);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].Command(), cmd::kDescription);
    EXPECT_TRUE(answers[1].ChecksumValid());
}

TEST(SimBridgeDriver, PurgeDropsQueuedAnswers) {
    CSimBridgeDriver driver;
    driver.Plug(Scenario("A1"));
    auto channel = Open(driver, "A1", 20);
    ASSERT_EQ(WriteRequest(*channel, Request(telegram::kStartMain, cmd::kManufacturer)),
              bridge::kOk);
    // The status is taken right after the write with no read or pause between, so without pacing
    // the whole answer must already be queued when Write returns.
    uint32_t rx = 0, tx = 0, events = 0;
    ASSERT_EQ(channel->GetStatus(rx, tx, events), bridge::kOk);
    EXPECT_EQ(rx, 13u);
    ASSERT_EQ(channel->Purge(bridge::kPurgeRx | bridge::kPurgeTx), bridge::kOk);
    ASSERT_EQ(channel->GetStatus(rx, tx, events), bridge::kOk);
    EXPECT_EQ(rx, 0u);
}

TEST(SimBridgeDriver, UnplugFaultRemovesTheBridgeAndFailsItsChannel) {
    CSimBridgeDriver driver;
    SSimScenario s = Scenario("A1");
    // The first request is telegram 1 and gets its answer; the second is telegram 2 and pulls the
    // plug.
    s.faults.unplugAfterTelegrams = 2;
    auto fixture = driver.Plug(s);
    driver.Plug(Scenario("B2"));
    auto channel = Open(driver, "A1");
    const auto request = Request(telegram::kStartMain, cmd::kManufacturer);
    ASSERT_EQ(WriteRequest(*channel, request), bridge::kOk);
    std::vector<uint8_t> buffer(13);
    uint32_t received = 0;
    ASSERT_EQ(channel->Read(buffer.data(), 13, received), bridge::kOk);
    EXPECT_EQ(received, 13u);

    EXPECT_EQ(WriteRequest(*channel, request), bridge::kOk);  // the bytes left the host
    EXPECT_TRUE(fixture->Unplugged());
    // An unplugged bridge gives an error here, unlike a silent device, whose read ends with kOk
    // and 0 bytes.
    EXPECT_NE(channel->Read(buffer.data(), 13, received), bridge::kOk);
    uint32_t rx = 0, tx = 0, events = 0;
    EXPECT_NE(channel->GetStatus(rx, tx, events), bridge::kOk);
    EXPECT_NE(WriteRequest(*channel, request), bridge::kOk);
    EXPECT_EQ(Serials(driver), std::vector<std::string>{"B2"});

    // Plugged in again, the same fixture answers on a new opening.
    driver.Plug(fixture);
    // A1 was first before; plugged in again it goes to the end of the list.
    EXPECT_EQ(Serials(driver), (std::vector<std::string>{"B2", "A1"}));
    auto again = Open(driver, "A1");
    // This is the fixture's third telegram, and it is answered: the fault does not strike again
    // after the new plugging.
    ASSERT_EQ(WriteRequest(*again, request), bridge::kOk);
    ASSERT_EQ(again->Read(buffer.data(), 13, received), bridge::kOk);
    EXPECT_EQ(received, 13u);
    EXPECT_NE(channel->GetStatus(rx, tx, events), bridge::kOk) << "the old channel stays dead";
}

// The foreign device sends nothing, so only the unplugging can end the read before its 60 seconds
// are over. Were the read to run into its timeout instead, it would return kOk and the last check
// would fail.
TEST(SimBridgeDriver, UnplugWakesAWaitingRead) {
    CSimBridgeDriver driver;
    driver.PlugForeign("F9", "USB Serial Converter");
    auto channel = Open(driver, "F9", 60000);
    int status = bridge::kOk;
    std::thread reader([&] {
        uint8_t byte = 0;
        uint32_t received = 0;
        status = channel->Read(&byte, 1, received);
    });
    // Gives the reader time to block in Read. If the unplugging still comes first, the read meets
    // a dead channel and should fail as well, so the result does not hang on the timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    driver.Unplug("F9");
    // status is written by the reader thread without a lock; it may be read only after this join.
    reader.join();
    EXPECT_NE(status, bridge::kOk);
}

TEST(SimBridgeDriver, ConfigurationIsRecorded) {
    CSimBridgeDriver driver;
    driver.Plug(Scenario("A1"));
    auto channel = Open(driver, "A1", 350);
    EXPECT_EQ(channel->ResetDevice(), bridge::kOk);
    EXPECT_EQ(channel->SetBaudRate(115200), bridge::kOk);
    EXPECT_EQ(channel->SetDataCharacteristics(8, 0, 0), bridge::kOk);
    EXPECT_EQ(channel->SetFlowControl(0, 0x11, 0x13), bridge::kOk);
    EXPECT_EQ(channel->SetChars(0, 0, 0, 0), bridge::kOk);
    EXPECT_EQ(channel->ClearDtr(), bridge::kOk);
    EXPECT_EQ(channel->ClearRts(), bridge::kOk);
    EXPECT_EQ(channel->SetLatencyTimer(2), bridge::kOk);
    // Settings are looked up by serial at the driver, not at the channel. The 350 ms and the
    // single opening come from the Open helper, the rest from the calls above; an unknown serial
    // gives no value.
    const auto settings = driver.Settings("A1");
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->baudRate, 115200u);
    EXPECT_EQ(settings->wordLength, 8);
    EXPECT_EQ(settings->xon, 0x11);
    EXPECT_FALSE(settings->dtr);
    EXPECT_FALSE(settings->rts);
    EXPECT_EQ(settings->readTimeoutMs, 350u);
    EXPECT_EQ(settings->latencyMs, 2);
    EXPECT_EQ(settings->resets, 1);
    EXPECT_EQ(settings->opens, 1);
    EXPECT_FALSE(driver.Settings("nobody").has_value());
}

TEST(SimBridgeDriver, CbusPulseRestartsTheFixtureInItsStartProgram) {
    CSimBridgeDriver driver;
    auto fixture = driver.Plug(Scenario("A1"));
    auto channel = Open(driver, "A1");
    // The answer to this jump is left unread on purpose: the last check needs it in the queue to
    // show that the restart discards it.
    ASSERT_EQ(WriteRequest(*channel, Request(telegram::kStartMain, cmd::kJumpToBootloader)),
              bridge::kOk);
    ASSERT_EQ(fixture->RunningProgram(), pgm::kPrimaryBootloader);

    // The first call alone restarts nothing; the restart comes when the mode goes back to 0x00, so
    // the two calls form one pulse and their order matters.
    EXPECT_EQ(channel->SetBitMode(0x44, bridge::kBitModeCbus), bridge::kOk);
    EXPECT_EQ(fixture->Restarts(), 0);
    EXPECT_EQ(channel->SetBitMode(0x00, bridge::kBitModeCbus), bridge::kOk);
    EXPECT_EQ(fixture->Restarts(), 1);
    EXPECT_EQ(driver.Settings("A1")->restarts, 1);
    EXPECT_EQ(fixture->RunningProgram(), pgm::kMainProgram);
    uint32_t rx = 1, tx = 0, events = 0;
    ASSERT_EQ(channel->GetStatus(rx, tx, events), bridge::kOk);
    EXPECT_EQ(rx, 0u) << "the jump's answer went with the restart";
}

TEST(SimBridgeDriver, CyclePortMakesTheOpenChannelStale) {
    CSimBridgeDriver driver;
    driver.Plug(Scenario("A1"));
    auto channel = Open(driver, "A1");
    // The call itself succeeds and only then is the channel stale. The device stays in the list,
    // shown as not opened.
    EXPECT_EQ(channel->CyclePort(), bridge::kOk);
    uint32_t rx = 0, tx = 0, events = 0;
    EXPECT_NE(channel->GetStatus(rx, tx, events), bridge::kOk);
    EXPECT_EQ(driver.Settings("A1")->cyclePorts, 1);
    const auto nodes = List(driver);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].flags, 0u);
    // Opened while the stale channel object still exists, so for a moment two channels refer to
    // the same bridge.
    auto reopened = Open(driver, "A1");
    EXPECT_NE(reopened, nullptr);
    channel.reset();  // closing the stale channel must leave the new opening alone
    EXPECT_EQ(List(driver)[0].flags, bridge::kFlagOpened);
}

// A stale channel fails each call with the stale handle's code before the call's own checks,
// as the real channels do: a bridge that keeps its latency fixed, or a rate of 0, included.
TEST(SimBridgeDriver, EveryCallOfAStaleChannelFails) {
    CSimBridgeDriver driver;
    SSimLineTiming timing;
    timing.fixedLatency = true;
    driver.SetLineTiming(timing);
    driver.Plug(Scenario("A1"));
    auto channel = Open(driver, "A1");
    // Shows that the call works on a live channel with this timing, so its failure in the table
    // below can only come from the stale handle.
    ASSERT_EQ(channel->SetLatencyTimer(2), bridge::kOk) << "a fixed latency is no failure";
    ASSERT_EQ(channel->CyclePort(), bridge::kOk);

    uint8_t buffer[4] = {};
    // Starting at 7 shows that the failing Read, Write and GetStatus still set their outputs to 0:
    // left untouched, the five would add up to 35.
    uint32_t received = 7, written = 7, rx = 7, tx = 7, events = 7;
    const std::pair<const char*, std::function<int()>> calls[] = {
        {"ResetDevice", [&] { return channel->ResetDevice(); }},
        {"SetBaudRate", [&] { return channel->SetBaudRate(0); }},
        {"SetDataCharacteristics", [&] { return channel->SetDataCharacteristics(8, 0, 0); }},
        {"SetFlowControl", [&] { return channel->SetFlowControl(0, 0, 0); }},
        {"SetChars", [&] { return channel->SetChars(0, 0, 0, 0); }},
        {"SetEventNotification", [&] { return channel->SetEventNotification(0); }},
        {"ClearDtr", [&] { return channel->ClearDtr(); }},
        {"ClearRts", [&] { return channel->ClearRts(); }},
        {"SetTimeouts", [&] { return channel->SetTimeouts(1, 1); }},
        {"Purge", [&] { return channel->Purge(bridge::kPurgeRx); }},
        {"Read", [&] { return channel->Read(buffer, sizeof buffer, received); }},
        {"Write", [&] { return channel->Write(buffer, sizeof buffer, written); }},
        {"GetStatus", [&] { return channel->GetStatus(rx, tx, events); }},
        {"SetBitMode", [&] { return channel->SetBitMode(0x44, bridge::kBitModeCbus); }},
        {"CyclePort", [&] { return channel->CyclePort(); }},
        {"SetLatencyTimer", [&] { return channel->SetLatencyTimer(2); }},
    };
    // The name is printed with a mismatch, since the calls all share this one check.
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), bridge::kInvalidHandle) << name;
    EXPECT_EQ(received + written + rx + tx + events, 0u);
    // The one cycle counted is the call made while the channel was live. The stale CyclePort,
    // Purge and ResetDevice from the table must leave no trace in the settings.
    const auto settings = driver.Settings("A1");
    EXPECT_EQ(settings->cyclePorts, 1);
    EXPECT_EQ(settings->purges, 0);
    EXPECT_EQ(settings->resets, 0);
}

}  // namespace
