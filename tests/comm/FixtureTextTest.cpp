#include <gtest/gtest.h>

#include "tests/comm/TestScenarios.h"
#include "tests/support/SimConnection.h"
#include "wire/FixtureText.h"

TEST(FixtureText, Utf8StaysAnythingElseIsWindows1252) {
    struct Case {
        std::string bytes;
        bool cut;
        std::string text;
    } cases[] = {
        {"QL-Wash 2", false, "QL-Wash 2"},
        {"Lumi\xC3\xA8re \xE2\x82\xAC", false, "Lumière €"},  // UTF-8
        {"\xF0\x9F\x98\x80", false, "\U0001F600"},
        {"Lumi\xE8re", false, "Lumière"},  // Windows-1252 from here
        {"\x80 5, \x93quoted\x94 \x99", false, "€ 5, “quoted” ™"},
        {"\x81\x8D\x8F\x90\x9D", false, "\u0081\u008D\u008F\u0090\u009D"},
        {"\xC0\xAF", false, "À¯"},            // an overlong '/' is no UTF-8
        {"\xED\xA0\x80", false, "í\u00A0€"},  // nor is a surrogate
        {"Caf\xC3", false, "CafÃ"},           // nor an unfinished character
        {"Caf\xC3", true, "Caf"},             // ... unless a cut made it so
        {"Caf\xE2\x82", true, "Caf"},
        {"Caf\xE8 \xC3", true, "Cafè Ã"},  // a cut does not make Windows-1252 UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(FixtureTextToUtf8(c.bytes, c.cut), c.text) << c.bytes;
}

// Firmware of the first platform writes single-byte texts; a text cut to 32 bytes may end in
// the middle of a UTF-8 character.
TEST(FixtureText, TextsFromTheFixtureAndItsVersionBlocksAreDecodedOnce) {
    SSimScenario s = CurrentFixture();
    s.manufacturer = "Lumi\xE8re \x80";
    s.description = std::string(31, 'a') + "\xC3\xA9 b";
    s.serials[0] = "F-\xC3\xA9\xC3\xA8";
    s.mainProgram.date = "M\xE4r 14 2025";
    SSimConnection c(s);
    std::string text;
    ASSERT_EQ(c.comm->ReadManufacturer(text), 0);
    EXPECT_EQ(text, "Lumière €");
    ASSERT_EQ(c.comm->ReadDescription(text), 0);
    EXPECT_EQ(text, std::string(31, 'a'));
    ASSERT_EQ(c.comm->ReadSerialNumber(ESerial::kFixture, text), 0);
    EXPECT_EQ(text, "F-éè");
    SVersionInfoBlock block;
    ASSERT_EQ(c.comm->ReadVersionInfo(0x9083, block), 0);
    EXPECT_EQ(block.DateText(), "Mär 14 2025");
}
