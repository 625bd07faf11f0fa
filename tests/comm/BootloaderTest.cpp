#include <gtest/gtest.h>

#include "comm/CommErrors.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/SimConnection.h"
#include "wire/CommandCodes.h"
#include "wire/ProgramIds.h"

TEST(Bootloader, JumpsBetweenProgramsAndRestoresPortSettings) {
    SSimConnection c(CurrentFixture());
    c.port->SetPause(30);
    uint16_t pgmId = 0;
    ASSERT_EQ(c.comm->ReadRunningPgmId(telegram::kNodeController, pgmId), 0);
    EXPECT_EQ(pgmId, pgm::kMainProgram);

    ASSERT_EQ(c.comm->JumpFromMainToPrimaryBootloader(pgmId, true), 0);
    EXPECT_EQ(pgmId, pgm::kPrimaryBootloader);
    EXPECT_EQ(c.fixture->RunningProgram(), pgm::kPrimaryBootloader);
    EXPECT_EQ(c.port->Pause(), 30u);
    EXPECT_EQ(c.port->Timeout(), 350u);

    std::string text;
    EXPECT_EQ(c.comm->ReadManufacturer(text), err::kUnknownCommand) << "a bootloader";
    c.protocolCheck.Expect(1, "main-program command sent to a bootloader");

    ASSERT_EQ(c.comm->JumpToSecondaryBootloader(pgmId), 0);
    EXPECT_EQ(pgmId, pgm::kSecondaryBootloader);
    ASSERT_EQ(c.comm->JumpToPrimaryBootloader(pgmId), 0);
    EXPECT_EQ(pgmId, pgm::kPrimaryBootloader);

    ASSERT_EQ(c.comm->StartMainProgram(pgmId), 0);
    EXPECT_EQ(pgmId, pgm::kMainProgram);
    EXPECT_EQ(c.fixture->RunningProgram(), pgm::kMainProgram);
}

TEST(Bootloader, JumpToAMissingSecondaryFails) {
    SSimScenario s = CurrentFixture();
    s.startProgram = pgm::kPrimaryBootloader;
    s.secondaryBootloader = {};
    SSimConnection c(s);
    uint16_t pgmId = 0;
    EXPECT_EQ(c.comm->JumpToSecondaryBootloader(pgmId), err::kJumpFailed);
    EXPECT_EQ(pgmId, pgm::kPrimaryBootloader);
}

TEST(Bootloader, StartMainAsksAgainWhenTheMainProgramStaysSilent) {
    SSimScenario s = CurrentFixture();
    s.startProgram = pgm::kSecondaryBootloader;
    s.timing.mainStartMs = 700;  // first word only after the 600 ms wait and the receive
    SSimConnection c(s);
    c.port->SetTimeout(50);
    uint16_t pgmId = 0;
    // The late start answer is still on the line when 'u' is asked; the port reads the first
    // answer start it finds, which reports the main program either way.
    EXPECT_EQ(c.comm->StartMainProgram(pgmId), 0);
    EXPECT_EQ(pgmId, pgm::kMainProgram);
    // A real fixture takes no request while it starts, so the question goes unanswered.
    c.protocolCheck.Expect(1, "while the main program is still starting");
    const auto requests = c.fixture->ReceivedTelegrams();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Data()[0], bootcmd::kRunningProgram);
}

// A bootloader with no main program to start answers 't' with its own PgmId: no success.
TEST(Bootloader, StartMainFailsWhenABootloaderAnswers) {
    SSimScenario s = CurrentFixture();
    s.startProgram = pgm::kSecondaryBootloader;
    s.mainProgram = {};
    SSimConnection c(s);
    uint16_t pgmId = 0;
    EXPECT_EQ(c.comm->StartMainProgram(pgmId), err::kJumpFailed);
    EXPECT_EQ(pgmId, pgm::kSecondaryBootloader);
    EXPECT_EQ(c.fixture->RunningProgram(), pgm::kSecondaryBootloader);
}

TEST(Bootloader, VersionBlockInChunksEqualsTheMainProgramsAnswer) {
    SSimScenario s = CurrentFixture();
    s.startProgram = pgm::kSecondaryBootloader;
    SSimConnection c(s);
    const uint16_t ids[] = {pgm::kPrimaryBootloader, pgm::kSecondaryBootloader, pgm::kMainProgram,
                            pgm::kPwmProcessor, pgm::kControlPanel};
    for (uint16_t id : ids) {
        SVersionInfoBlock block;
        ASSERT_EQ(c.comm->ReadVersionInfoFromBootloader(id, block), 0) << std::hex << id;
        SVersionInfoBlock expected = c.fixture->InstalledBlock(id);
        expected.Normalise();
        EXPECT_EQ(block.bytes, expected.bytes) << std::hex << id;
        EXPECT_EQ(block.PgmId(), id);
    }
    // 64 bytes in chunks of 6: eleven requests, the last chunk holds 4 bytes.
    const auto before = c.fixture->ReceivedTelegrams().size();
    SVersionInfoBlock block;
    ASSERT_EQ(c.comm->ReadVersionInfoFromBootloader(pgm::kMainProgram, block), 0);
    EXPECT_EQ(c.fixture->ReceivedTelegrams().size() - before, 11u);
    EXPECT_EQ(std::make_tuple(block.Part(1), block.Part(2), block.Part(3)),
              std::make_tuple(1, 74, 2));

    // Through the main program, the same block.
    uint16_t pgmId = 0;
    ASSERT_EQ(c.comm->StartMainProgram(pgmId), 0);
    SVersionInfoBlock fromMain;
    ASSERT_EQ(c.comm->ReadVersionInfo(pgm::kMainProgram, fromMain), 0);
    EXPECT_EQ(fromMain.bytes, block.bytes);
}

TEST(Bootloader, FailedBlockReadLeavesZeros) {
    SSimScenario s = CurrentFixture();
    SSimConnection c(s);  // the main program does not know '%'
    SVersionInfoBlock block;
    block.bytes.fill(0xAA);
    EXPECT_EQ(c.comm->ReadVersionInfoFromBootloader(pgm::kMainProgram, block),
              err::kUnknownCommand);
    c.protocolCheck.Expect(1, "bootloader command sent to the main program");
    EXPECT_EQ(block.bytes, SVersionInfoBlock{}.bytes);
}

TEST(Bootloader, JumpWaitsLongerThanPlainRequests) {
    SSimScenario s = CurrentFixture();
    s.faults.answerDelayMs = 600;  // over the port's 350 ms, under the jump's 1000 ms
    SSimConnection c(s);
    uint16_t pgmId = 0;
    ASSERT_EQ(c.comm->JumpFromMainToPrimaryBootloader(pgmId), 0);
    EXPECT_EQ(pgmId, pgm::kPrimaryBootloader);
    EXPECT_EQ(c.port->Timeout(), 350u);
    EXPECT_EQ(c.comm->ReadRunningPgmId(telegram::kNodeController, pgmId), err::kPortTimeout)
        << "back to the port's own time-out";
}
