/*
 * Feeds hand-built telegrams straight to the answer decoders and checks the result code together
 * with the values they fill in. No port or connection takes part, so a failure here points at the
 * decoding itself and not at the exchange around it. Several tests reuse one output variable from
 * call to call, so what an earlier answer left behind shows whether a later call overwrites or
 * clears it. The order of the checks inside those tests therefore matters.
 */
#include <gtest/gtest.h>

#include "comm/AnswerDecoders.h"
#include "comm/CommErrors.h"
#include "tests/support/TelegramBuilder.h"
#include "wire/CommandCodes.h"

namespace {
// The start character '!' and the address 0xFE are fixed here. The programming status test builds
// its own telegrams because it needs ':' as the start.
STelegram Answer(std::vector<uint8_t> data, uint8_t command = 0x41) {
    return MakeTelegram('!', command, 0xFE, std::move(data));
}
}  // namespace

// The same status means different things for different commands: 253 gives -53 for 0x01, -24 for
// 0x63 and -55 for 0x8F. The result for a status without a meaning of its own depends on the
// command too: 7 gives -22 for 0x63, while 1 gives -1 for 0x41.
TEST(StatusToResult, MapsStatusByCommand) {
    struct Case {
        uint8_t command;
        uint8_t status;
        int result;
    } cases[] = {
        {0x38, 0, 0},     {0x38, 251, -56}, {0x38, 252, -51}, {0x01, 253, -53}, {0x63, 253, -24},
        {0x64, 253, -24}, {0x8F, 253, -55}, {0x84, 253, -54}, {0x38, 254, -25}, {0x53, 255, -34},
        {0x8D, 255, -23}, {0x63, 7, -22},   {0x64, 250, -22}, {0x41, 1, -1},    {0x8A, 251, -1},
        {0x8B, 253, -1},  {0x8A, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusToResult(c.command, c.status), c.result)
            << std::hex << int(c.command) << " " << std::dec << int(c.status);
}

TEST(DecodeText, EndsAtNulAtLengthAndAt32Characters) {
    EXPECT_EQ(DecodeText(Answer({'A', 'B', 0, 'C'}), 0), "AB");
    // No NUL inside L: the text ends at L, not in the checksum byte behind it.
    EXPECT_EQ(DecodeText(Answer({'A', 'B', 'C'}), 0), "ABC");
    // An offset behind the data gives an empty text, not a read past the end.
    EXPECT_EQ(DecodeText(Answer({'A'}), 3), "");
    std::vector<uint8_t> longText(40, 'x');
    EXPECT_EQ(DecodeText(Answer(longText), 0, kMaxTextChars), std::string(32, 'x'));
}

TEST(DecodeVersions, ReadsBothAnswerLengths) {
    SVersionAnswer v;
    // L 9: major data 6, build data 7, minor data 8.
    ASSERT_EQ(DecodeVersions(Answer({3, 0, 0x06, 0x03, 0x08, 0x03, 1, 2, 74}, 0x42), v), 0);
    EXPECT_EQ(v.hardware, 3);
    // The low byte comes first, so 0x06, 0x03 reads as 0x0306.
    EXPECT_EQ(v.primaryBootloader, 0x0306);
    EXPECT_EQ(v.secondaryBootloader, 0x0308);
    EXPECT_EQ(v.mainMajor, 1);
    EXPECT_EQ(v.mainMinor, 74);
    EXPECT_EQ(v.mainBuild, 2);
    // L 8: minor data 6, major data 7, no build.
    ASSERT_EQ(DecodeVersions(Answer({2, 0, 0x14, 0x01, 0x10, 0x01, 66, 1}, 0x42), v), 0);
    EXPECT_EQ(v.mainMajor, 1);
    EXPECT_EQ(v.mainMinor, 66);
    // The answer before left 2 here, so a form without a build number has to set 0 itself.
    EXPECT_EQ(v.mainBuild, 0);
    EXPECT_EQ(DecodeVersions(Answer({2, 0, 0x14}, 0x42), v), err::kTooLessData);
    // This was 66 after the last good answer; a failed decode clears the versions instead of
    // leaving old ones.
    EXPECT_EQ(v.mainMinor, 0);
}

// The text starts at the third byte, behind the two address bytes. 0xFF in that place gives
// success with an empty text, and "stale" proves that the old content is replaced.
TEST(DecodeSerialText, FirstByteFFIsEmpty) {
    std::string text = "stale";
    ASSERT_EQ(DecodeSerialText(Answer({0xBF, 0x00, 0xFF, 0xFF}, 0x62), text), 0);
    EXPECT_EQ(text, "");
    ASSERT_EQ(DecodeSerialText(Answer({0xBF, 0x00, 'S', 'N', '1', 0}, 0x62), text), 0);
    EXPECT_EQ(text, "SN1");
}

TEST(DecodeModeAnswers, EchoIndexAndFootprint) {
    uint8_t value = 0;
    std::string name;
    const STelegram withFootprint = Answer({3, 2, 'R', 'G', 'B', 0, 0x00, 0x05});
    EXPECT_EQ(DecodeNamedValue(withFootprint, 3, 2, value, name), 0);
    EXPECT_EQ(name, "RGB");
    EXPECT_EQ(DecodeFootprint(withFootprint), 5);
    // The footprint is read high byte first, unlike the version words: 0x01, 0x02 is 0x0102.
    EXPECT_EQ(DecodeFootprint(Answer({3, 2, 'R', 'G', 'B', 0, 0x01, 0x02})), 0x0102);
    // A footprint needs the name's NUL and two bytes after it. With none, with one, or without the
    // NUL it counts as 0.
    EXPECT_EQ(DecodeFootprint(Answer({3, 2, 'R', 'G', 'B', 0})), 0);
    EXPECT_EQ(DecodeFootprint(Answer({3, 2, 'R', 'G', 'B', 0, 7})), 0);
    EXPECT_EQ(DecodeFootprint(Answer({3, 2, 'R', 'G', 'B'})), 0);

    // A first byte other than the one expected is an invalid message, a differing second byte is
    // not plausible, and an answer without data is invalid as well.
    EXPECT_EQ(DecodeNamedValue(withFootprint, 4, -1, value, name), err::kInvalidMessage);
    EXPECT_EQ(DecodeNamedValue(withFootprint, 3, 1, value, name), err::kNotPlausible);
    EXPECT_EQ(DecodeNamedValue(Answer({}), 3, -1, value, name), err::kInvalidMessage);
}

TEST(DecodeProgrammingStatus, MapsEveryAnswerKind) {
    struct Case {
        std::vector<uint8_t> data;
        uint8_t command;
        int result;
        EProgrammingStep step;
    } cases[] = {
        {{'#', 0}, 0xC2, 0, EProgrammingStep::kEnded},
        {{'#', 1}, 0xC2, -35, EProgrammingStep::kEnded},
        {{'#', 2}, 0xC2, -36, EProgrammingStep::kEnded},
        {{'#', 3}, 0xC2, -38, EProgrammingStep::kEnded},
        {{'#', 4}, 0xC2, -37, EProgrammingStep::kEnded},
        {{'#', 9}, 0xC2, -1, EProgrammingStep::kEnded},
        {{'p', 1}, 0xC2, -31, EProgrammingStep::kEnded},
        {{'p', 0}, 0xC2, -35, EProgrammingStep::kEnded},
        {{'q', 7}, 0xC2, 0, EProgrammingStep::kGoesOn},
        {{'x', 0}, 0xC2, -50, EProgrammingStep::kEnded},
        {{'q'}, 0xC2, -51, EProgrammingStep::kEnded},
        {{'q', 7}, 0x41, -50, EProgrammingStep::kEnded},
    };
    for (const auto& c : cases) {
        // Starting from kGoesOn means that each kEnded in the table must have been set by the
        // decoder, also for malformed answers.
        EProgrammingStep step = EProgrammingStep::kGoesOn;
        uint8_t value = 0;
        EXPECT_EQ(DecodeProgrammingStatus(MakeTelegram(':', c.command, 0xFE, c.data), step, value),
                  c.result);
        EXPECT_EQ(step, c.step);
    }
}

TEST(DecodeVersionChunk, ChecksKindChunkNumberAndLength) {
    SVersionInfoBlock block;
    // With 60 bytes filled there is room for four of the six that arrive: 1 to 4 go to places 60
    // to 63, and 5 and 6 are left out. The byte count still reports all six.
    std::size_t filled = 60, bytes = 0;
    ASSERT_EQ(
        DecodeVersionChunk(Answer({'$', 10, 1, 2, 3, 4, 5, 6}, 0xC2), 10, block, filled, bytes), 0);
    EXPECT_EQ(filled, 64u) << "never past 64 bytes";
    EXPECT_EQ(bytes, 6u);
    EXPECT_EQ(block.bytes[63], 4);
    filled = 0;
    EXPECT_EQ(DecodeVersionChunk(Answer({'$'}, 0xC2), 0, block, filled, bytes), err::kTooLessData);
    EXPECT_EQ(DecodeVersionChunk(Answer({'%', 0}, 0xC2), 0, block, filled, bytes),
              err::kInvalidMessage);
    EXPECT_EQ(DecodeVersionChunk(Answer({'$', 1}, 0xC2), 0, block, filled, bytes),
              err::kNotPlausible);
}
