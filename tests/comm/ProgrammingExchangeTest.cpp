#include <gtest/gtest.h>

#include <numeric>

#include "comm/CommErrors.h"
#include "support/ProgramIds.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/SimConnection.h"

namespace {
// A program image as the fixture stores it: its own version block first, then code.
std::vector<uint8_t> MakeImage(uint16_t pgmId, uint16_t major, uint16_t minor, uint16_t build,
                               std::size_t codeBytes) {
    SVersionInfoBlock block;
    block.SetWord(SVersionInfoBlock::kPgmIdOffset, pgmId);
    block.SetWord(SVersionInfoBlock::kMajorOffset, major);
    block.SetWord(SVersionInfoBlock::kPart2Offset, minor);
    block.SetWord(SVersionInfoBlock::kPart3Offset, build);
    block.SetWord(SVersionInfoBlock::kPart4Offset, 1);
    block.SetText(SVersionInfoBlock::kDateOffset, SVersionInfoBlock::kDateSize, "Dec 24 2026");
    block.SetText(SVersionInfoBlock::kTimeOffset, SVersionInfoBlock::kTimeSize, "18:00:00");
    std::vector<uint8_t> image(block.bytes.begin(), block.bytes.end());
    for (std::size_t i = 0; i < codeBytes; ++i)
        image.push_back(static_cast<uint8_t>(i * 7 + 3));
    return image;
}

// Waits for the bootloader's next answer as the transfer does: time-outs just mean "not yet".
int Wait(CKVComm& comm, EProgrammingStep& step, uint8_t& value) {
    for (int tries = 0; tries < 100; ++tries) {
        const int rc = comm.PollProgrammingStatus(step, value);
        if (rc != err::kPortTimeout)
            return rc;
    }
    return err::kPortTimeout;
}

// Erase, blocks of blockSize with the bootloader's tokens, the empty last block, the end answer.
int Program(CKVComm& comm, uint16_t pgmId, const std::vector<uint8_t>& image, std::size_t blockSize,
            int& blocksSent) {
    EProgrammingStep step;
    uint8_t token = 0;
    int rc = comm.PrepareProgramming(pgmId);
    if (rc == 0)
        rc = Wait(comm, step, token);
    if (rc != 0)
        return rc;
    std::size_t position = 0;
    blocksSent = 0;
    while (step == EProgrammingStep::kGoesOn) {
        const std::size_t length = std::min(blockSize, image.size() - position);
        rc = comm.SendProgramBlock(token, image.data() + position, length);
        if (rc != 0)
            return rc;
        ++blocksSent;
        position += length;
        rc = Wait(comm, step, token);
        if (rc != 0)
            return rc;
    }
    return rc;
}
}  // namespace

TEST(ProgrammingExchange, MainProgramArrivesByteForByte) {
    SSimScenario s = CurrentFixture();
    s.timing.eraseMs = 500;  // longer than the reply time-out: the poll waits on
    SSimConnection c(s);
    uint16_t pgmId = 0;
    ASSERT_EQ(c.comm->JumpFromMainToPrimaryBootloader(pgmId), 0);
    ASSERT_EQ(c.comm->JumpToSecondaryBootloader(pgmId), 0);

    const std::vector<uint8_t> image = MakeImage(pgm::kMainProgram, 1, 75, 4, 1000);
    int blocks = 0;
    ASSERT_EQ(Program(*c.comm, pgm::kMainProgram, image, 128, blocks), 0);
    EXPECT_EQ(blocks, 10) << "eight full blocks, one of 40 bytes, the empty last one";
    EXPECT_EQ(c.fixture->ReceivedImage(pgm::kMainProgram), image);

    ASSERT_EQ(c.comm->StartMainProgram(pgmId), 0);
    EXPECT_EQ(pgmId, pgm::kMainProgram);
    SVersionInfoBlock installed;
    ASSERT_EQ(c.comm->ReadVersionInfo(pgm::kMainProgram, installed), 0);
    EXPECT_EQ(std::make_tuple(installed.Part(1), installed.Part(2), installed.Part(3)),
              std::make_tuple(1, 75, 4));
    EXPECT_EQ(installed.DateText(), "Dec 24 2026");
}

TEST(ProgrammingExchange, PrimaryBootloaderWritesTheSecondary) {
    SSimScenario s = CurrentFixture();
    s.startProgram = pgm::kPrimaryBootloader;
    SSimConnection c(s);
    const std::vector<uint8_t> image = MakeImage(pgm::kSecondaryBootloader, 3, 9, 0, 64);
    int blocks = 0;
    ASSERT_EQ(Program(*c.comm, pgm::kSecondaryBootloader, image, 128, blocks), 0);
    EXPECT_EQ(blocks, 2) << "one full block, then one empty block";
    EXPECT_EQ(c.fixture->ReceivedImage(pgm::kSecondaryBootloader), image);
    EXPECT_EQ(c.fixture->InstalledBlock(pgm::kSecondaryBootloader).Part(2), 9);
}

TEST(ProgrammingExchange, EmptyImageSendsOnlyTheEmptyBlock) {
    SSimScenario s = CurrentFixture();
    s.startProgram = pgm::kSecondaryBootloader;
    SSimConnection c(s);
    int blocks = 0;
    ASSERT_EQ(Program(*c.comm, pgm::kPwmProcessor, {}, 55, blocks), 0);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(c.fixture->InstalledBlock(pgm::kPwmProcessor).PgmId(), 0) << "no block in the image";
}

TEST(ProgrammingExchange, RefusalsAndFailuresAreReported) {
    SSimScenario s = CurrentFixture();
    s.startProgram = pgm::kPrimaryBootloader;
    s.faults.programmingStatus[pgm::kControlPanel] = 2;
    SSimConnection c(s);
    int blocks = 0;
    const auto image = MakeImage(pgm::kMainProgram, 1, 75, 0, 10);
    EXPECT_EQ(Program(*c.comm, pgm::kMainProgram, image, 6, blocks), err::kInvalidPgmId)
        << "the primary bootloader writes only the secondary";

    uint16_t pgmId = 0;
    ASSERT_EQ(c.comm->JumpToSecondaryBootloader(pgmId), 0);
    EXPECT_EQ(Program(*c.comm, pgm::kControlPanel, MakeImage(pgm::kControlPanel, 1, 13, 0, 20), 6,
                      blocks),
              err::kProgrammingNoResponse);
    EXPECT_EQ(blocks, 15) << "fourteen blocks of 6, then the empty one that ends it";
}

TEST(ProgrammingExchange, BlockLimitIsEnforcedBeforeSending) {
    SSimConnection c(CurrentFixture());
    std::vector<uint8_t> big(254, 1);
    EXPECT_EQ(c.comm->SendProgramBlock(0, big.data(), big.size()), err::kInvalidValue);
    EXPECT_TRUE(c.fixture->ReceivedTelegrams().empty());
}
