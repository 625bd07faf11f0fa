/*
 * Sends the simulated fixture wrong requests and checks that they are counted and described, even
 * when the answer is silence. Errors are recorded twice, per fixture and process-wide under
 * simprotocol; a test that looks at the process-wide record notes Count() first, because earlier
 * tests may have added to it. Further tests cover rules that depend on order or time, such as
 * chunks in turn, block tokens and the main program's start time. The last one checks that
 * counting goes on after texts are no longer kept or printed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SimTestHelpers.h"
#include "sim/CSimFixture.h"
#include "sim/SimProtocolErrors.h"
#include "sim/SimWire.h"
#include "tests/comm/TestScenarios.h"

using simtest::DataOf;
using simtest::Request;
using simtest::Send;
using namespace simwire;

namespace {

// kNone is silence, kUnknown the fixture's 'v', kDone a bootloader answer that ends a programming.
enum class EAnswer { kNone, kUnknown, kDone };

struct SWrongRequest {
    const char* what;
    // Program running when the request arrives; the same bytes can be right for a bootloader and
    // wrong for the main program.
    uint16_t running;
    std::vector<uint8_t> bytes;
    EAnswer answer;
    const char* problem;  // part of the fixture's description
};

std::vector<uint8_t> Main(uint8_t command, std::vector<uint8_t> data = {}) {
    return Request(kRequestMain, command, data);
}
std::vector<uint8_t> Boot(std::vector<uint8_t> data) {
    return Request(kRequestBoot, kBoot, data);
}

// GoogleTest finds this by argument-dependent lookup and prints the short name in a failure;
// without it the parameter would be dumped as raw bytes.
void PrintTo(const SWrongRequest& c, std::ostream* out) {
    *out << c.what;
}

class SimWrongRequestTest : public testing::TestWithParam<SWrongRequest> {};

// A request a real fixture would not take gets no answer or the fixture's 'v', and is
// counted with what was wrong, both on the fixture and process-wide.
TEST_P(SimWrongRequestTest, IsCountedAndGetsNoAnswerOrTheFixturesError) {
    const SWrongRequest& c = GetParam();
    SSimScenario s = CurrentFixture();
    s.startProgram = c.running;
    CSimFixture fixture(s);
    const std::size_t before = simprotocol::Count();
    const auto answers = Send(fixture, c.bytes);
    switch (c.answer) {
        case EAnswer::kNone:
            EXPECT_TRUE(answers.empty());
            break;
        case EAnswer::kUnknown:
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].Command(), kUnknown);
            break;
        case EAnswer::kDone:
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(DataOf(answers[0])[0], kSubDone);
            break;
    }
    const auto errors = fixture.ProtocolErrors();
    // Exactly one error, so a single request must not be counted under two headings.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.problem), std::string::npos) << errors[0];
    // rfind with position 0 can match at the very start and nowhere else, so this is a starts-with
    // test.
    EXPECT_EQ(errors[0].rfind("QTEST001: ", 0), 0u) << "names the fixture";
    EXPECT_EQ(simprotocol::Since(before), errors);
}

// Works on its own copy; the added one wraps from 255 to 0, so the checksum differs whatever it
// was.
std::vector<uint8_t> WithChecksumOff(std::vector<uint8_t> bytes) {
    ++bytes.back();
    return bytes;
}

std::vector<uint8_t> Junk() {
    std::vector<uint8_t> bytes = {0x00, 0x55};
    const auto request = Main(kManufacturer);
    bytes.insert(bytes.end(), request.begin(), request.end());
    return bytes;
}

const uint16_t kMain = kMainProgram;
const uint16_t kSecondary = kSecondaryBootloader;

// Main-program commands with a wrong length or value get silence, as do telegrams with a bad
// checksum or for an address without a node. A command unknown to the program addressed, or sent
// with the wrong start character, gets 'v', and so does an unknown bootloader sub-command. The one
// kDone row is a block without an erase before it. A new row should break a single rule, since the
// test demands one error.
INSTANTIATE_TEST_SUITE_P(
    Requests, SimWrongRequestTest,
    testing::Values(
        SWrongRequest{"extraByte", kMain, Main(kManufacturer, {0}), EAnswer::kNone,
                      "length 1, expected 0"},
        SWrongRequest{"missingByte", kMain, Main(kReadEeprom, {0xBF, 0x00}), EAnswer::kNone,
                      "length 2, expected 3"},
        SWrongRequest{"dmxSubCommandUnknown", kMain, Main(kDmxModes, {9}), EAnswer::kNone,
                      "unknown sub-command 9"},
        SWrongRequest{"dmxCurrentModeWithData", kMain, Main(kDmxModes, {0}), EAnswer::kNone,
                      "unknown sub-command 0"},
        SWrongRequest{"fanSetWithoutMode", kMain, Main(kFanModes, {1}), EAnswer::kNone,
                      "sub-command 1 with length 1, expected 2"},
        SWrongRequest{"dmxAcknowledgeFlag", kMain, Main(kDmxAddress, {1, 0, 2}), EAnswer::kNone,
                      "acknowledge flag 2"},
        SWrongRequest{"identifySwitch", kMain, Main(kIdentify, {2}), EAnswer::kNone,
                      "identify switch 2"},
        SWrongRequest{"lightLevel", kMain, Main(kLightOutput, {0, 0, 0, 0, 0, 0, 0x80, 0x3F}),
                      EAnswer::kNone, "light output 0, expected 3200"},
        SWrongRequest{"oldIdentifyEnd", kMain, Main(kOldIdentifyEnd, {7, 0}), EAnswer::kNone,
                      "value 7, expected 8"},
        SWrongRequest{"errorLogLine", kMain, Main(kErrorLog, {2, 0}), EAnswer::kNone,
                      "line request 2"},
        SWrongRequest{"oldErrorLogEntry", kMain, Main(kOldErrorLog, {10}), EAnswer::kNone,
                      "entry 10"},
        SWrongRequest{"fixtureLogWithoutNul", kMain, Main(kWriteFixtureLog, {'a', 'b'}),
                      EAnswer::kNone, "text without its NUL"},
        SWrongRequest{"factoryResetShort", kMain, Main(kFactoryReset, {0x56, 0x4B}), EAnswer::kNone,
                      "length 2, expected 4"},
        SWrongRequest{"unknownCommand", kMain, Main(0x99), EAnswer::kUnknown,
                      "unknown command 0x99"},
        SWrongRequest{"queryWithMainStart", kMain, Main(kBoot, {kSubRunning}), EAnswer::kUnknown,
                      "main program's start character"},
        SWrongRequest{"jumpToTheMainProgram", kMain, Boot({kSubJumpPrimary}), EAnswer::kUnknown,
                      "bootloader command sent to the main program"},
        SWrongRequest{"mainCommandToABootloader", kSecondary, Main(kManufacturer),
                      EAnswer::kUnknown, "main-program command sent to a bootloader"},
        SWrongRequest{"otherCommandWithBootStart", kSecondary, Request(kRequestBoot, kManufacturer),
                      EAnswer::kUnknown, "command 0x33 with the bootloader's start character"},
        SWrongRequest{"jumpWithExtraByte", kSecondary, Boot({kSubJumpPrimary, 0}), EAnswer::kNone,
                      "length 2, expected 1"},
        SWrongRequest{"versionReadSecondByte", kSecondary, Boot({kSubVersionInfo, 1, 0x83, 0x90}),
                      EAnswer::kNone, "second byte 1"},
        SWrongRequest{"chunkWithoutRead", kSecondary, Boot({kSubVersionNext, 1}), EAnswer::kNone,
                      "without a version block read"},
        SWrongRequest{"blockWithoutErase", kSecondary, Boot({kSubBlock, 0, 1, 2}), EAnswer::kDone,
                      "without a prepared programming"},
        SWrongRequest{"unknownSubCommand", kSecondary, Boot({'z'}), EAnswer::kUnknown,
                      "unknown sub-command 0x7A"},
        SWrongRequest{"badChecksum", kMain, WithChecksumOff(Main(kManufacturer)), EAnswer::kNone,
                      "bad checksum"},
        SWrongRequest{"noNode", kMain, Request(kRequestMain, kManufacturer, {}, 0x10),
                      EAnswer::kNone, "no node at this address"},
        SWrongRequest{"panelAskedForTheController", kMain,
                      Request(kRequestMain, kManufacturer, {}, kControlPanel), EAnswer::kUnknown,
                      "sent to the control panel"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SimStrictRequests, BytesBeforeAStartAreCountedAndTheRequestStillAnswered) {
    CSimFixture fixture(CurrentFixture());
    const auto answers = Send(fixture, Junk());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].Command(), kManufacturer);
    // One error for the run of two bytes, not one for each byte.
    ASSERT_EQ(fixture.ProtocolErrors().size(), 1u);
    EXPECT_NE(fixture.ProtocolErrors()[0].find("2 byte(s) before a start character"),
              std::string::npos);
}

TEST(SimStrictRequests, ChunksComeInTurnAndTokensMustMatch) {
    SSimScenario s = CurrentFixture();
    s.startProgram = kSecondaryBootloader;
    CSimFixture fixture(s);
    // Data is sub-command, 0 and the program id 0x9083 with its low byte first. This answer is
    // chunk 0, so chunk 1 is due next.
    ASSERT_EQ(Send(fixture, Boot({kSubVersionInfo, 0, 0x83, 0x90})).size(), 1u);
    ASSERT_EQ(Send(fixture, Boot({kSubVersionNext, 1})).size(), 1u);
    EXPECT_TRUE(Send(fixture, Boot({kSubVersionNext, 3})).empty()) << "chunk 2 skipped";
    ASSERT_EQ(fixture.ProtocolErrors().size(), 1u);
    EXPECT_NE(fixture.ProtocolErrors()[0].find("out of turn, expected 2"), std::string::npos);

    // The error above does not block the bootloader: a prepare is still taken, and the token
    // expected after it is 0.
    ASSERT_EQ(Send(fixture, Boot({kSubPrepare, 0, 0x83, 0x90})).size(), 1u);
    // A wrong token, unlike a wrong chunk, is answered: the programming ends with status 3, and
    // the error is counted as well.
    const auto answer = Send(fixture, Boot({kSubBlock, 5, 1, 2}));
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(DataOf(answer[0]), (std::vector<uint8_t>{kSubDone, 3})) << "bootloader failure";
    ASSERT_EQ(fixture.ProtocolErrors().size(), 2u);
    EXPECT_NE(fixture.ProtocolErrors()[1].find("block token 5, expected 0"), std::string::npos);
}

// The main program needs its time to start: until then nothing answers, so a host that does
// not wait for it is caught.
TEST(SimStrictRequests, MainProgramTakesNoRequestWhileItStarts) {
    EXPECT_EQ(SSimScenario{}.timing.mainStartMs, 550);
    SSimScenario s = CurrentFixture();
    s.startProgram = kSecondaryBootloader;
    s.timing.mainStartMs = 150;
    CSimFixture fixture(s);
    const auto start = Boot({kSubStartMain});
    // The answer is returned with its delay attached, and the start time runs from this call by
    // the real clock.
    const auto started = fixture.Receive(start.data(), start.size());
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].delayMs, 150);

    // Sent straight away, within the 150 ms, so it gets no answer and is counted.
    EXPECT_TRUE(Send(fixture, Boot({kSubRunning})).empty());
    ASSERT_EQ(fixture.ProtocolErrors().size(), 1u);
    EXPECT_NE(fixture.ProtocolErrors()[0].find("still starting"), std::string::npos);

    // 200 ms leaves a margin of 50 ms past the start time; a sleep shorter than 150 could lose the
    // next request too.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto answers = Send(fixture, Boot({kSubRunning}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(DataOf(answers[0]), (std::vector<uint8_t>{kSubRunning, 0, 0x83, 0x90}));
    EXPECT_EQ(fixture.ProtocolErrors().size(), 1u);
}

TEST(SimStrictRequests, GuardWordsComeFromTheScenario) {
    struct SCase {
        const char* json;
        bool ok;
        std::array<uint16_t, 2> words;
    };
    // An empty object gives the default pair. 43981 is 0xABCD in decimal, so both number forms are
    // covered; a single word and 65536, one more than 16 bits hold, are refused.
    const SCase cases[] = {
        {R"({})", true, {0x4B56, 0xD5A2}},
        {R"({"factoryResetGuardWords": ["$1234", 43981]})", true, {0x1234, 0xABCD}},
        {R"({"factoryResetGuardWords": ["0x1234"]})", false, {}},
        {R"({"factoryResetGuardWords": [1, 65536]})", false, {}},
    };
    for (const SCase& c : cases) {
        SSimScenario scenario;
        std::string error;
        ASSERT_EQ(LoadSimScenario(c.json, scenario, error), c.ok) << c.json << error;
        // The words are compared after a successful load alone; for a refused one the error has to
        // name the key.
        if (c.ok)
            EXPECT_EQ(scenario.factoryResetGuard, c.words) << c.json;
        else
            EXPECT_NE(error.find("factoryResetGuardWords"), std::string::npos) << error;
    }
}

}  // namespace

// A host that sends only wrong requests: every one is counted, but the descriptions kept and
// written to standard error stop, so a long run neither fills the memory nor the terminal.
TEST(SimStrictRequests, EndlessWrongRequestsAreCountedWithoutKeepingEveryText) {
    CSimFixture fixture(CurrentFixture());
    const std::size_t before = simprotocol::Count();
    // More than twice what is kept, so the limit is passed for certain and counting is seen to go
    // on after it.
    const std::size_t sent = 2 * simprotocol::kKeptDescriptions + 5;
    // Capturing must start before the first wrong request, since the descriptions go to standard
    // error while the loop runs.
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < sent; ++i)
        (void)Send(fixture, Main(kManufacturer, {0}));
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fixture.ProtocolErrorCount(), sent);
    EXPECT_EQ(fixture.ProtocolErrors().size(), simprotocol::kKeptDescriptions);
    EXPECT_EQ(simprotocol::Count() - before, sent);
    std::size_t lines = 0;
    for (std::size_t at = shown.find(simprotocol::kMarker); at != std::string::npos;
         at = shown.find(simprotocol::kMarker, at + 1))
        ++lines;
    // The extra one leaves room for the closing notice that further errors are counted, not shown.
    EXPECT_LE(lines, simprotocol::kKeptDescriptions + 1);
    EXPECT_NE(shown.find("more of them are counted, not shown"), std::string::npos);
    const auto since = simprotocol::Since(before);
    // back() on an empty vector is undefined, so the test stops here if nothing came.
    ASSERT_FALSE(since.empty());
    EXPECT_NE(since.back().find("more, not kept"), std::string::npos) << since.back();
}
