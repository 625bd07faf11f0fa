/*
 * Sends program images block by block to a simulated fixture and checks what it stored, what it
 * then reports as installed and how many blocks were needed. The program running in the fixture
 * decides what may be written: the primary bootloader takes just the secondary, and the secondary
 * takes the others used here. A transfer ends with an empty block, which the block counts include.
 * The scenario must be complete before the connection is built from it.
 */
#include <gtest/gtest.h>

#include "comm/CommErrors.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/ProgrammingExchange.h"
#include "tests/support/SimConnection.h"
#include "wire/ProgramIds.h"

TEST(ProgrammingExchange, MainProgramArrivesByteForByte) {
    SSimScenario s = CurrentFixture();
    s.timing.eraseMs = 500;  // longer than the reply time-out: the poll waits on
    SSimConnection c(s);
    uint16_t pgmId = 0;
    ASSERT_EQ(c.comm->JumpFromMainToPrimaryBootloader(pgmId), 0);
    // Both jumps are needed in this order, because the main program can't be written from the
    // primary bootloader.
    ASSERT_EQ(c.comm->JumpToSecondaryBootloader(pgmId), 0);

    // The image is 64 bytes longer than the size passed in: 1064 bytes are 8 × 128 + 40, and the
    // empty block makes ten.
    const std::vector<uint8_t> image = MakeProgramImage(pgm::kMainProgram, 1, 75, 4, 1000);
    int blocks = 0;
    ASSERT_EQ(ProgramImage(*c.comm, pgm::kMainProgram, image, 128, blocks), 0);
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
    const std::vector<uint8_t> image = MakeProgramImage(pgm::kSecondaryBootloader, 3, 9, 0, 64);
    // 64 + 64 bytes fill one block of 128 exactly. A full block does not end the transfer, so the
    // empty one still follows.
    int blocks = 0;
    ASSERT_EQ(ProgramImage(*c.comm, pgm::kSecondaryBootloader, image, 128, blocks), 0);
    EXPECT_EQ(blocks, 2) << "one full block, then one empty block";
    EXPECT_EQ(c.fixture->ReceivedImage(pgm::kSecondaryBootloader), image);
    EXPECT_EQ(c.fixture->InstalledBlock(pgm::kSecondaryBootloader).Part(2), 9);
}

TEST(ProgrammingExchange, EmptyImageSendsOnlyTheEmptyBlock) {
    SSimScenario s = CurrentFixture();
    s.startProgram = pgm::kSecondaryBootloader;
    SSimConnection c(s);
    int blocks = 0;
    ASSERT_EQ(ProgramImage(*c.comm, pgm::kPwmProcessor, {}, 55, blocks), 0);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(c.fixture->InstalledBlock(pgm::kPwmProcessor).PgmId(), 0) << "no block in the image";
}

TEST(ProgrammingExchange, RefusalsAndFailuresAreReported) {
    SSimScenario s = CurrentFixture();
    s.startProgram = pgm::kPrimaryBootloader;
    // Applies to the control panel only, so the refusal of the main program below has nothing to
    // do with it.
    s.faults.programmingStatus[pgm::kControlPanel] = 2;
    SSimConnection c(s);
    int blocks = 0;
    const auto image = MakeProgramImage(pgm::kMainProgram, 1, 75, 0, 10);
    EXPECT_EQ(ProgramImage(*c.comm, pgm::kMainProgram, image, 6, blocks), err::kInvalidPgmId)
        << "the primary bootloader writes only the secondary";

    uint16_t pgmId = 0;
    ASSERT_EQ(c.comm->JumpToSecondaryBootloader(pgmId), 0);
    EXPECT_EQ(ProgramImage(*c.comm, pgm::kControlPanel,
                           MakeProgramImage(pgm::kControlPanel, 1, 13, 0, 20), 6, blocks),
              err::kProgrammingNoResponse);
    // 20 + 64 bytes make 84, or 14 × 6. The count shows that all blocks went out, the ending one
    // too, although the result is an error.
    EXPECT_EQ(blocks, 15) << "fourteen blocks of 6, then the empty one that ends it";
}

TEST(ProgrammingExchange, BlockLimitIsEnforcedBeforeSending) {
    SSimConnection c(CurrentFixture());
    std::vector<uint8_t> big(254, 1);
    EXPECT_EQ(c.comm->SendProgramBlock(0, big.data(), big.size()), err::kInvalidValue);
    // An empty list shows that the 254 bytes were refused on this side and no part of them reached
    // the fixture.
    EXPECT_TRUE(c.fixture->ReceivedTelegrams().empty());
}
