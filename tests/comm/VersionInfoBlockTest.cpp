#include <gtest/gtest.h>

#include "wire/ProgramIds.h"
#include "wire/VersionInfoBlock.h"

TEST(VersionInfoBlock, NormalisesTheOlderForm) {
    struct Case {
        uint16_t pgmId, major, packed, part2, part3, part4;
        uint16_t wantPart2, wantPart3;
    } cases[] = {
        // Main program: the packed word splits into minor (high byte) and build (low byte).
        {pgm::kMainProgram, 1, 0x4A03, 0, 0, 0, 0x4A, 0x03},
        // Other programs: the packed word is the minor; the build stays.
        {pgm::kPrimaryBootloader, 1, 20, 0, 7, 0, 20, 7},
        {pgm::kPwmProcessor, 2, 5, 9, 0, 0, 5, 0},
        // Newer form: unchanged.
        {pgm::kMainProgram, 1, 0x4A03, 74, 2, 1, 74, 2},
        {pgm::kSecondaryBootloader, 3, 99, 8, 0, 4, 8, 0},
    };
    for (const auto& c : cases) {
        SVersionInfoBlock block;
        block.SetWord(SVersionInfoBlock::kPgmIdOffset, c.pgmId);
        block.SetWord(SVersionInfoBlock::kMajorOffset, c.major);
        block.SetWord(SVersionInfoBlock::kPackedVersionOffset, c.packed);
        block.SetWord(SVersionInfoBlock::kPart2Offset, c.part2);
        block.SetWord(SVersionInfoBlock::kPart3Offset, c.part3);
        block.SetWord(SVersionInfoBlock::kPart4Offset, c.part4);
        block.Normalise();
        EXPECT_EQ(block.Part(1), c.major);
        EXPECT_EQ(block.Part(2), c.wantPart2) << std::hex << c.pgmId;
        EXPECT_EQ(block.Part(3), c.wantPart3) << std::hex << c.pgmId;
        EXPECT_EQ(block.Part(4), c.part4);
    }
}

TEST(VersionInfoBlock, DateAndTimeTextsStopAtTheirFieldEnds) {
    SVersionInfoBlock block;
    block.SetText(SVersionInfoBlock::kDateOffset, SVersionInfoBlock::kDateSize, "Mar 14 2025");
    block.SetText(SVersionInfoBlock::kTimeOffset, SVersionInfoBlock::kTimeSize, "10:22:31");
    EXPECT_EQ(block.DateText(), "Mar 14 2025");
    EXPECT_EQ(block.TimeText(), "10:22:31");
    // A date field without NUL does not run into the time field.
    for (std::size_t i = 0; i < SVersionInfoBlock::kDateSize; ++i)
        block.bytes[SVersionInfoBlock::kDateOffset + i] = 'D';
    EXPECT_EQ(block.DateText(), std::string(12, 'D'));
}
