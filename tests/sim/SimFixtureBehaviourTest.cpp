/*
 * Sends request telegrams to a simulated fixture and checks its answers, the effect of configured
 * faults on them, and the erasing and writing of programs through its bootloaders. A test
 * describes the fixture in an SSimScenario, builds a CSimFixture from it and talks to it through
 * Send, which yields parsed answers, or Receive, which yields raw pieces with their delays. The
 * running program, DMX address and version blocks live in that object, so the order of requests
 * within a test matters.
 */
#include <gtest/gtest.h>

#include "SimTestHelpers.h"
#include "sim/CSimFixture.h"
#include "sim/SimVersionBlock.h"
#include "wire/ByteOrder.h"
#include "wire/CommandCodes.h"
#include "wire/ProgramIds.h"

using simtest::DataOf;
using simtest::Request;
using simtest::Send;

namespace {

// The parameters set the main program's version alone, so a test can cross a version gate without
// changing anything else. The initialisers run installed, major, minor, build, part4, date, time.
SSimScenario Fixture(uint16_t major, uint16_t minor, uint16_t build) {
    SSimScenario s;
    s.primaryBootloader = {true, 3, 6, 0, 1, "", ""};
    s.secondaryBootloader = {true, 3, 8, 0, 1, "", ""};
    s.mainProgram = {true, major, minor, build, 1, "", ""};
    s.pwm = {true, 2, 1, 0, 1, "", ""};
    s.dmxModes = {{"Standard", 16}};
    s.signalLossModes = {"Hold"};
    s.fanModes = {"Auto"};
    return s;
}

std::vector<uint8_t> Boot(std::vector<uint8_t> data) {
    return Request(telegram::kStartBootloader, cmd::kBootloader, data);
}

// Names a program to the bootloader: sub-command, a zero byte, then the id with its low byte
// first. The main program's 0x9083 becomes 0x83, 0x90.
std::vector<uint8_t> Pgm(uint8_t sub, uint16_t pgmId) {
    return {sub, 0, static_cast<uint8_t>(pgmId), static_cast<uint8_t>(pgmId >> 8)};
}

// Each command is known from a firmware version on; just below it the fixture answers 'v'.
struct SGate {
    const char* what;
    uint8_t command;
    std::vector<uint8_t> data;
    SSimVersionParts firstKnowing;
    SSimVersionParts lastNotKnowing;
};

class CommandGateTest : public testing::TestWithParam<SGate> {};

// The 'v' reply is an answer too, so one answer is demanded on both sides of the gate and the
// command byte tells them apart.
TEST_P(CommandGateTest, UnknownBelowItsVersion) {
    const SGate& gate = GetParam();
    for (const auto& [version, known] :
         {std::pair{gate.firstKnowing, true}, std::pair{gate.lastNotKnowing, false}}) {
        CSimFixture fixture(Fixture(version.major, version.minor, version.build));
        const auto answers = Send(fixture, Request(telegram::kStartMain, gate.command, gate.data));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].Command(), known ? gate.command : cmd::kUnknownCommand)
            << version.major << "." << version.minor << "." << version.build;
    }
}

// The gate can depend on the data as well: kDmxModes is known with 2 from 1.65.2, with 4 from
// 1.66.9 and with 7 from 1.74.0. The last argument makes what the test name, so it must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Versions, CommandGateTest,
    testing::Values(SGate{"dmxAddress", cmd::kDmxAddress, {}, {1, 65, 2}, {1, 65, 1}},
                    SGate{"dmxCount", cmd::kDmxModes, {2}, {1, 65, 2}, {1, 64, 9}},
                    SGate{"serviceLog", cmd::kServiceLog, {1, 0}, {1, 65, 2}, {1, 65, 1}},
                    SGate{"modesVersion", cmd::kDmxModes, {4}, {1, 66, 9}, {1, 66, 8}},
                    SGate{"factoryReset", cmd::kFactoryReset, {0, 0, 0, 0}, {1, 66, 0}, {1, 65, 9}},
                    SGate{"versionInfo", cmd::kVersionInfo, {0x83, 0x90}, {1, 66, 0}, {0, 99, 99}},
                    SGate{"fan", cmd::kFanModes, {2}, {1, 67, 0}, {1, 66, 9}},
                    SGate{"errorLog", cmd::kErrorLog, {0, 0}, {1, 69, 0}, {1, 68, 9}},
                    SGate{"versionRecord", cmd::kVersionRecord, {}, {1, 69, 0}, {1, 68, 99}},
                    SGate{"signalLoss", cmd::kDmxModes, {7}, {1, 74, 0}, {1, 73, 9}},
                    SGate{"fixtureLog", cmd::kWriteFixtureLog, {'x', 0}, {1, 70, 3}, {1, 70, 2}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SimFixture, FanSerialReadsErasedBeforeItsVersion) {
    for (const auto& [minor, expectFirst] : {std::pair{69, 'F'}, std::pair{68, '\xFF'}}) {
        SSimScenario s = Fixture(1, minor, 0);
        s.serials[simserial::kFan] = "FAN-1";
        CSimFixture fixture(s);
        // The first two bytes are the memory address 0x15EA, low byte first, and 32 is the number
        // of bytes to read.
        const auto answers =
            Send(fixture, Request(telegram::kStartMain, cmd::kReadEepromText, {0xEA, 0x15, 32}));
        ASSERT_EQ(answers.size(), 1u);
        // Two bytes of echoed address plus the 32 bytes read.
        ASSERT_EQ(answers[0].Length(), 34);
        EXPECT_EQ(ReadLe16(answers[0].Data()), 0x15EA);
        // The cast matters where char is signed: '\xFF' is then -1, which would not equal the
        // unsigned 255.
        EXPECT_EQ(static_cast<char>(answers[0].Data()[2]), expectFirst) << "1." << minor;
    }
}

// The fault stays switched on, but faultCount 1 lets it act once: the first request gets nothing
// and brings the count to 0, the second is answered as usual.
TEST(SimFixture, SilentFaultSwallowsOnlyTheCountedAnswers) {
    CSimFixture fixture(Fixture(1, 74, 0));
    SSimFaults faults;
    faults.silent = true;
    faults.faultCount = 1;
    fixture.SetFaults(faults);
    EXPECT_TRUE(Send(fixture, Request(telegram::kStartMain, cmd::kManufacturer)).empty());
    EXPECT_EQ(Send(fixture, Request(telegram::kStartMain, cmd::kManufacturer)).size(), 1u);
    EXPECT_EQ(fixture.Faults().faultCount, 0);
}

TEST(SimFixture, BadChecksumAndDelayFaultsShapeTheAnswer) {
    CSimFixture fixture(Fixture(1, 74, 0));
    SSimFaults faults;
    faults.badChecksum = true;
    faults.answerDelayMs = 700;
    fixture.SetFaults(faults);
    const auto request = Request(telegram::kStartMain, cmd::kManufacturer);
    const auto pieces = fixture.Receive(request.data(), request.size());
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].delayMs, 700);
    const auto answers = simtest::Telegrams(pieces[0].bytes);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].ChecksumValid());
}

TEST(SimFixture, NoiseNeverLooksLikeAnAnswerStartAndIsSpacedInTime) {
    CSimFixture fixture(Fixture(1, 74, 0));
    SSimFaults faults;
    faults.noiseBytes = 500;
    faults.noiseIntervalMs = 3;
    fixture.SetFaults(faults);
    const auto request = Request(telegram::kStartMain, cmd::kManufacturer);
    const auto pieces = fixture.Receive(request.data(), request.size());
    ASSERT_EQ(pieces.size(), 501u);
    for (std::size_t i = 0; i < 500; ++i) {
        ASSERT_EQ(pieces[i].bytes.size(), 1u);
        EXPECT_FALSE(telegram::IsAnswerStart(pieces[i].bytes[0])) << i;
        EXPECT_EQ(pieces[i].delayMs, i == 0 ? 0 : 3);
    }
    EXPECT_EQ(pieces.back().bytes[0], telegram::kStartAnswer);
}

// With unplugAfterTelegrams at 2 the first request is answered, the second is recorded but unplugs
// the fixture unanswered, and the third is not even recorded, so the list ends at two.
TEST(SimFixture, UnplugFaultTakesTheNthTelegramAndAnswersNothingAfter) {
    SSimScenario s = Fixture(1, 74, 0);
    s.faults.unplugAfterTelegrams = 2;
    CSimFixture fixture(s);
    const auto request = Request(telegram::kStartMain, cmd::kManufacturer);
    EXPECT_EQ(Send(fixture, request).size(), 1u);
    EXPECT_FALSE(fixture.Unplugged());
    EXPECT_TRUE(Send(fixture, request).empty());
    EXPECT_TRUE(fixture.Unplugged());
    EXPECT_TRUE(Send(fixture, request).empty());
    EXPECT_EQ(fixture.ReceivedTelegrams().size(), 2u);
}

// The first request names the program and returns chunk 0; later ones ask for the next number
// until a chunk comes back short.
TEST(SimFixture, VersionBlockComesInSixByteChunksThroughTheBootloader) {
    SSimScenario s = Fixture(1, 74, 5);
    s.startProgram = pgm::kPrimaryBootloader;
    CSimFixture fixture(s);
    std::vector<uint8_t> block;
    auto answers = Send(fixture, Boot(Pgm(bootcmd::kVersionInfo, pgm::kMainProgram)));
    for (uint8_t chunk = 0;; ++chunk) {
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_EQ(answers[0].Command(), cmd::kBootloaderAnswer);
        ASSERT_EQ(answers[0].Data()[0], bootcmd::kVersionInfoNext);
        ASSERT_EQ(answers[0].Data()[1], chunk);
        block.insert(block.end(), answers[0].Data() + 2, answers[0].Data() + answers[0].Length());
        // A full chunk is sub-command, chunk number and six block bytes, 8 in all; any other
        // length marks the last one.
        if (answers[0].Length() != 8)
            break;
        answers = Send(fixture, Boot({bootcmd::kVersionInfoNext, static_cast<uint8_t>(chunk + 1)}));
    }
    const auto installed = fixture.InstalledBlock(pgm::kMainProgram).bytes;
    EXPECT_EQ(block, std::vector<uint8_t>(installed.begin(), installed.end()));
}

TEST(SimFixture, StartOfTheMainProgramAnswersAfterItsStartTime) {
    SSimScenario s = Fixture(1, 74, 0);
    s.startProgram = pgm::kPrimaryBootloader;
    s.timing.mainStartMs = 250;
    CSimFixture fixture(s);
    const auto request = Boot({bootcmd::kStartMain});
    const auto pieces = fixture.Receive(request.data(), request.size());
    ASSERT_EQ(pieces.size(), 1u);
    // The start time is attached to the answer, while RunningProgram already reports the main
    // program as soon as Receive returns.
    EXPECT_EQ(pieces[0].delayMs, 250);
    EXPECT_EQ(fixture.RunningProgram(), pgm::kMainProgram);

    // With no main program installed the start request cannot leave the bootloader, so the answer
    // names the primary bootloader, its id at data offset 2.
    s.mainProgram = {};
    CSimFixture withoutMain(s);
    const auto answers = Send(withoutMain, request);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(ReadLe16(answers[0].Data() + 2), pgm::kPrimaryBootloader);
}

// Who may write whom: the primary only the secondary, the secondary all the others.
struct SErase {
    uint16_t running;
    uint16_t target;
    bool panelPresent;
    // Complete answer data. Sub-command kBlock grants the erase; kPrepare refuses it with a
    // reason, 1 for a target that may not be written, 2 for the unknown id 0x1234.
    std::vector<uint8_t> answer;
};

class EraseRightsTest : public testing::TestWithParam<SErase> {};

TEST_P(EraseRightsTest, AnswersReadyOrRefused) {
    SSimScenario s = Fixture(1, 74, 0);
    s.startProgram = GetParam().running;
    s.controlPanelPresent = GetParam().panelPresent;
    CSimFixture fixture(s);
    // Taken before the request, because a granted prepare erases the block at once.
    const SVersionInfoBlock before = fixture.InstalledBlock(GetParam().target);
    const auto answers = Send(fixture, Boot(Pgm(bootcmd::kPrepare, GetParam().target)));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(DataOf(answers[0]), GetParam().answer);
    // After a grant the target's block must equal a default SVersionInfoBlock, after a refusal it
    // must be unchanged.
    const bool erased = GetParam().answer[0] == bootcmd::kBlock;
    EXPECT_EQ(fixture.InstalledBlock(GetParam().target).bytes,
              erased ? SVersionInfoBlock{}.bytes : before.bytes);
}

constexpr uint16_t kPr = pgm::kPrimaryBootloader;
constexpr uint16_t kSe = pgm::kSecondaryBootloader;
const std::vector<uint8_t> kReady = {bootcmd::kBlock, 0};
const std::vector<uint8_t> kRefused = {bootcmd::kPrepare, 1};

// Neither bootloader may erase itself, and the control panel is refused or granted depending on
// whether it is present.
INSTANTIATE_TEST_SUITE_P(Rights, EraseRightsTest,
                         testing::Values(SErase{kPr, kSe, false, kReady},
                                         SErase{kPr, pgm::kMainProgram, false, kRefused},
                                         SErase{kPr, kPr, false, kRefused},
                                         SErase{kSe, kSe, false, kRefused},
                                         SErase{kSe, kPr, false, kReady},
                                         SErase{kSe, pgm::kMainProgram, false, kReady},
                                         SErase{kSe, pgm::kPwmProcessor, false, kReady},
                                         SErase{kSe, pgm::kControlPanel, false, kRefused},
                                         SErase{kSe, pgm::kControlPanel, true, kReady},
                                         SErase{kSe, 0x1234, false, {bootcmd::kPrepare, 2}}));

// Starts in the secondary bootloader, which may erase both programs written here. The tests
// construct CSimFixture themselves, so they can still add a fault to the scenario first.
class SimProgrammingTest : public testing::Test {
  protected:
    void SetUp() override {
        SSimScenario s = Fixture(1, 74, 0);
        s.startProgram = pgm::kSecondaryBootloader;
        scenario = s;
    }

    // Empty bytes give a block with a token and no payload, the request that closes the
    // programming.
    std::vector<uint8_t> Block(uint8_t token, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> data = {bootcmd::kBlock, token};
        data.insert(data.end(), bytes.begin(), bytes.end());
        return Boot(data);
    }

    // Gives an empty vector unless exactly one answer came, so a missing answer fails the
    // comparison instead of being read past the end.
    std::vector<uint8_t> AnswerOf(CSimFixture& fixture, const std::vector<uint8_t>& request) {
        const auto answers = Send(fixture, request);
        return answers.size() == 1 ? DataOf(answers[0]) : std::vector<uint8_t>{};
    }

    SSimScenario scenario;
};

TEST_F(SimProgrammingTest, ImageIsStoredAndItsLeadingBlockInstalled) {
    CSimFixture fixture(scenario);
    SVersionInfoBlock newBlock =
        MakeSimVersionBlock(pgm::kMainProgram, {true, 1, 75, 1, 1, "", ""});
    // The fixture takes the new version from the image itself, so the version block has to come
    // first; the counting bytes behind it would expose a lost or swapped piece.
    std::vector<uint8_t> image(newBlock.bytes.begin(), newBlock.bytes.end());
    for (int i = 0; i < 200; ++i)
        image.push_back(static_cast<uint8_t>(i));

    ASSERT_EQ(AnswerOf(fixture, Boot(Pgm(bootcmd::kPrepare, pgm::kMainProgram))), kReady);
    uint8_t token = 0;
    // Sends pieces of 128 bytes, the last one shorter if need be. Each answer returns the token
    // for the next piece, so token 0 is answered with 1.
    for (std::size_t pos = 0; pos < image.size(); pos += 128) {
        const std::size_t end = std::min(image.size(), pos + 128);
        const auto answer =
            AnswerOf(fixture, Block(token, {image.begin() + pos, image.begin() + end}));
        ASSERT_EQ(answer, (std::vector<uint8_t>{bootcmd::kBlock, static_cast<uint8_t>(token + 1)}));
        token = answer[1];
    }
    EXPECT_EQ(AnswerOf(fixture, Block(token, {})), (std::vector<uint8_t>{bootcmd::kDone, 0}));
    EXPECT_EQ(fixture.ReceivedImage(pgm::kMainProgram), image);
    EXPECT_EQ(fixture.InstalledBlock(pgm::kMainProgram).bytes, newBlock.bytes);
}

TEST_F(SimProgrammingTest, WrongTokenIsABootloaderFailure) {
    CSimFixture fixture(scenario);
    ASSERT_EQ(AnswerOf(fixture, Boot(Pgm(bootcmd::kPrepare, pgm::kPwmProcessor))), kReady);
    // After a prepare, token 0 is due, so 5 ends the programming with status 3 and the three bytes
    // are not stored.
    EXPECT_EQ(AnswerOf(fixture, Block(5, {1, 2, 3})), (std::vector<uint8_t>{bootcmd::kDone, 3}));
    EXPECT_TRUE(fixture.ReceivedImage(pgm::kPwmProcessor).empty());
}

// The fault shows at the end: prepare and the block are answered normally, and status 2 comes with
// the closing empty block. The target stays erased, hence program id 0.
TEST_F(SimProgrammingTest, FaultStatusEndsTheProgrammingWithoutABlock) {
    scenario.faults.programmingStatus[pgm::kPwmProcessor] = 2;
    CSimFixture fixture(scenario);
    const SVersionInfoBlock block =
        MakeSimVersionBlock(pgm::kPwmProcessor, {true, 2, 2, 0, 1, "", ""});
    ASSERT_EQ(AnswerOf(fixture, Boot(Pgm(bootcmd::kPrepare, pgm::kPwmProcessor))), kReady);
    ASSERT_EQ(AnswerOf(fixture, Block(0, {block.bytes.begin(), block.bytes.end()})),
              (std::vector<uint8_t>{bootcmd::kBlock, 1}));
    EXPECT_EQ(AnswerOf(fixture, Block(1, {})), (std::vector<uint8_t>{bootcmd::kDone, 2}));
    EXPECT_EQ(fixture.InstalledBlock(pgm::kPwmProcessor).PgmId(), 0);
}

TEST(SimFixture, FactoryResetNeedsBothGuardWordsOfItsScenarioAndRestoresTheDefaults) {
    SSimScenario s = Fixture(1, 74, 0);
    s.dmxAddress = 33;
    s.factoryResetGuard = {0x1234, 0xABCD};
    CSimFixture fixture(s);
    // Sets the address to 0x0200, low byte first, which is 512; the trailing 1 is the acknowledge
    // flag, and the answer is 0.
    ASSERT_EQ(
        DataOf(Send(fixture, Request(telegram::kStartMain, cmd::kDmxAddress, {0x00, 0x02, 1}))[0]),
        std::vector<uint8_t>{0});
    ASSERT_EQ(fixture.DmxAddress(), 512);

    std::vector<uint8_t> guard(4);
    WriteLe16(&guard[0], 0x1234);
    // Flips the lowest bit, 0xABCD to 0xABCC, so one guard word is right and the other just
    // misses; the answer is then 251 and nothing is reset.
    WriteLe16(&guard[2], 0xABCD ^ 1);
    EXPECT_EQ(DataOf(Send(fixture, Request(telegram::kStartMain, cmd::kFactoryReset, guard))[0]),
              std::vector<uint8_t>{251});
    EXPECT_EQ(fixture.FactoryResets(), 0);
    WriteLe16(&guard[2], 0xABCD);
    EXPECT_EQ(DataOf(Send(fixture, Request(telegram::kStartMain, cmd::kFactoryReset, guard))[0]),
              std::vector<uint8_t>{0});
    EXPECT_EQ(fixture.FactoryResets(), 1);
    EXPECT_EQ(fixture.DmxAddress(), 33);
}

}  // namespace
