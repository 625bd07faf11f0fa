/*
 * Checks how the simulated fixture cuts a stream of bytes into request telegrams, however the
 * writes divide it, and which of them it answers. Bytes go in through Receive or Send; complete
 * requests with a good checksum are answered in order when a node has their address, while damaged
 * ones and stray bytes are passed over in silence. ReceivedTelegrams shows what got through the
 * framing, up to a fixed number of the latest.
 */
#include <gtest/gtest.h>

#include "SimTestHelpers.h"
#include "sim/CSimFixture.h"
#include "wire/CommandCodes.h"

using simtest::Request;
using simtest::Send;

namespace {

SSimScenario Scenario() {
    SSimScenario s;
    s.mainProgram = {true, 1, 74, 0, 1, "", ""};
    s.manufacturer = "Quantar";
    s.description = "QL-Wash Quantar wash light";
    return s;
}

// Relies on the NUL that ends the text in the data, as the telegram's length is not used.
std::string Text(const STelegram& t) {
    return reinterpret_cast<const char*>(t.Data());
}

TEST(SimFraming, RequestSplitAcrossWritesIsAnsweredOnceComplete) {
    CSimFixture fixture(Scenario());
    const auto request = Request(telegram::kStartMain, cmd::kManufacturer);
    // Stops one byte short: the last byte completes the request and must be what triggers the
    // answer.
    for (std::size_t i = 0; i + 1 < request.size(); ++i)
        EXPECT_TRUE(fixture.Receive(&request[i], 1).empty()) << "answered after byte " << i;
    const auto answers = Send(fixture, {request.back()});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ChecksumValid());
    EXPECT_EQ(answers[0].Start(), telegram::kStartAnswer);
    EXPECT_EQ(answers[0].Command(), cmd::kManufacturer);
    EXPECT_EQ(Text(answers[0]), "Quantar");
}

TEST(SimFraming, TwoRequestsInOneWriteAreAnsweredInOrder) {
    CSimFixture fixture(Scenario());
    auto bytes = Request(telegram::kStartMain, cmd::kDescription);
    const auto second = Request(telegram::kStartMain, cmd::kManufacturer);
    bytes.insert(bytes.end(), second.begin(), second.end());
    const auto answers = Send(fixture, bytes);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(Text(answers[0]), "QL-Wash Quantar wash light");
    EXPECT_EQ(Text(answers[1]), "Quantar");
    EXPECT_EQ(fixture.ReceivedTelegrams().size(), 2u);
}

TEST(SimFraming, BadChecksumIsDroppedSilentlyAndTheNextRequestIsFramed) {
    CSimFixture fixture(Scenario());
    auto bad = Request(telegram::kStartMain, cmd::kDescription, {'$', '#', 0x40});
    // Adding one changes the byte whatever it was, since 255 wraps to 0, so the checksum is sure
    // to be wrong.
    ++bad.back();
    EXPECT_TRUE(fixture.Receive(bad.data(), bad.size()).empty());

    // Junk and a bad request in front of a good one in one write.
    std::vector<uint8_t> bytes = {0x00, 0x55, 0xAA};
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    const auto good = Request(telegram::kStartMain, cmd::kManufacturer);
    bytes.insert(bytes.end(), good.begin(), good.end());
    const auto answers = Send(fixture, bytes);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].Command(), cmd::kManufacturer);
    // The bad request came twice, alone and behind the junk, yet left no entry; the good one is
    // all that was recorded.
    ASSERT_EQ(fixture.ReceivedTelegrams().size(), 1u);
    EXPECT_EQ(fixture.ReceivedTelegrams()[0].Command(), cmd::kManufacturer);
}

TEST(SimFraming, AnswerStartCharactersFromTheHostAreNotRequests) {
    CSimFixture fixture(Scenario());
    auto echo = Request(telegram::kStartMain, cmd::kManufacturer);
    echo[0] = telegram::kStartAnswer;
    echo.back() = 0;
    EXPECT_TRUE(fixture.Receive(echo.data(), echo.size()).empty());
    // Nothing of the refused bytes may linger in the buffer, or this request would be swallowed
    // with them.
    EXPECT_EQ(Send(fixture, Request(telegram::kStartMain, cmd::kManufacturer)).size(), 1u);
}

TEST(SimFraming, OnlyTheControllerAndAPresentPanelAnswer) {
    SSimScenario s = Scenario();
    CSimFixture withoutPanel(s);
    EXPECT_TRUE(Send(withoutPanel,
                     Request(telegram::kStartMain, cmd::kVersions, {}, telegram::kNodeControlPanel))
                    .empty());
    EXPECT_TRUE(
        Send(withoutPanel, Request(telegram::kStartMain, cmd::kVersions, {}, 0x10)).empty());

    s.controlPanelPresent = true;
    s.controlPanel = {true, 1, 12, 3, 1, "", ""};
    CSimFixture withPanel(s);
    const auto answers = Send(
        withPanel, Request(telegram::kStartMain, cmd::kVersions, {}, telegram::kNodeControlPanel));
    // The main program is 1.74, so it is the minor 12 below that shows the panel's own version
    // being reported.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].Address(), telegram::kNodeControlPanel);
    EXPECT_EQ(answers[0].Data()[6], 1);   // panel major
    EXPECT_EQ(answers[0].Data()[8], 12);  // panel minor
}

}  // namespace

TEST(SimFraming, AFixtureThatServesLongKeepsOnlyItsLatestRequests) {
    CSimFixture fixture(Scenario());
    const auto description = Request(telegram::kStartMain, cmd::kDescription);
    std::vector<uint8_t> many;
    // Fills the list to its limit in one write; the request sent afterwards pushes out the oldest,
    // so the size holds while the newest entry is at the back.
    for (std::size_t i = 0; i < CSimFixture::kKeptTelegrams; ++i)
        many.insert(many.end(), description.begin(), description.end());
    fixture.Receive(many.data(), many.size());
    Send(fixture, Request(telegram::kStartMain, cmd::kManufacturer));
    const auto kept = fixture.ReceivedTelegrams();
    ASSERT_EQ(kept.size(), CSimFixture::kKeptTelegrams);
    EXPECT_EQ(kept.front().Command(), cmd::kDescription);
    EXPECT_EQ(kept.back().Command(), cmd::kManufacturer);
}
