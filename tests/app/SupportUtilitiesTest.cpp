/*
 * Checks how version and build date texts are turned into display text and a QDate, in tables of
 * inputs that need no window and no fixture.
 */
#include <gtest/gtest.h>

#include "version/BuildDate.h"
#include "version/ProgramVersionBlock.h"

TEST(ProgramVersionBlock, VersionTextFromTheFileVersion) {
    // The third number is kept as written ("05") or dropped on request, and a text without numbers
    // gives 0.
    const struct {
        const char* fileVersion;
        bool withThird;
        const char* text;
    } cases[] = {
        {"1.2.3.4", true, "Version  1.2.3  Build 4"},
        {"1, 2, 3, 4", true, "Version  1.2.3  Build 4"},
        {"2 05 7", true, "Version  2.05.7"},
        {"1.2.3.4", false, "Version  1.2  Build 4"},
        {"7", true, "Version  7"},
        {"beta", true, "Version  0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatVersionText(c.fileVersion, c.withThird), c.text) << c.fileVersion;
    EXPECT_EQ(ProgramVersionValue("ProductName"), "Quantar Manager");
    EXPECT_EQ(ProgramVersionValue("NoSuchName"), "");
}

TEST(BuildDate, EnglishMonthAbbreviationsOnly) {
    QDate date;
    ASSERT_TRUE(ParseBuildDate("Dec 31 2012", date));
    EXPECT_EQ(date, QDate(2012, 12, 31));
    ASSERT_TRUE(ParseBuildDate("Mar  4 2025", date));  // the compiler pads the day
    EXPECT_EQ(date, QDate(2025, 3, 4));
    // The result and the date answer different questions: an unknown month gives true with a null
    // date, an unreadable day or a missing year gives false.
    ASSERT_TRUE(ParseBuildDate("Foo 1 2012", date));
    EXPECT_TRUE(date.isNull());
    ASSERT_TRUE(ParseBuildDate("dec 31 2012", date));
    EXPECT_TRUE(date.isNull());
    EXPECT_FALSE(ParseBuildDate("Dec xx 2012", date));
    EXPECT_FALSE(ParseBuildDate("Dec 31", date));
}
