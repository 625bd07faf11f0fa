/*
 * Feeds one table of texts to the number parser under three sets of accepted forms and compares
 * the results. A row holds the expected value for settings, scenario and select in that order, and
 * an empty optional means the text is refused. That keeps a refusal apart from a real zero: "-0"
 * is 0 for the settings and nothing for the other two.
 */
#include <gtest/gtest.h>

#include <QString>
#include <optional>

#include "wire/NumberText.h"

// The settings files take a sign, the scenario files do not, and --select reads plain digits
// as hex; "$" and "0x" mean hex for all three.
TEST(NumberText, EachReaderKeepsItsForms) {
    constexpr SNumberForms kSettings{.negative = true};
    constexpr SNumberForms kScenario{};
    // Plain digits are hex here, so "12" gives 18 and "1e3" gives 483, which the decimal readers
    // refuse. A text of 19 decimal digits is too large when read as hex, so the largest signed
    // 64-bit value passes for the other two forms only.
    constexpr SNumberForms kSelect{.plainBase = 16};
    const std::optional<long long> no;
    struct Case {
        const char* text;
        std::optional<long long> settings, scenario, select;
    } cases[] = {
        {"12", 12, 12, 0x12},
        {" \t12\r\n", 12, 12, 0x12},
        {"010", 10, 10, 0x10},
        {"$9083", 0x9083, 0x9083, 0x9083},
        {"$ff", 0xFF, 0xFF, 0xFF},
        {"0x9090", 0x9090, 0x9090, 0x9090},
        {"0X9090", 0x9090, 0x9090, 0x9090},
        {"$ 1f", 0x1F, 0x1F, 0x1F},
        {"$0x10", 0x10, 0x10, 0x10},
        {"+5", 5, 5, 5},
        {"-5", -5, no, no},
        {"-$10", -16, no, no},
        {"-0", 0, no, no},
        {"ff", no, no, 0xFF},
        {"1e3", no, no, 0x1E3},
        {"", no, no, no},
        {"$", no, no, no},
        {"0x", no, no, no},
        {"-", no, no, no},
        {"--1", no, no, no},
        {"+-1", no, no, no},
        {"$-1", no, no, no},
        {"$$10", no, no, no},
        {"0x$10", no, no, no},
        {"12abc", no, no, 0x12ABC},
        {"12 34", no, no, no},
        {"1.0", no, no, no},
        {"0 x10", no, no, no},
        {"\xef\xbc\x91\xef\xbc\x92", no, no, no},  // full-width digits
        {"9223372036854775807", 9223372036854775807LL, 9223372036854775807LL, no},
        {"9223372036854775808", no, no, no},
        {"-9223372036854775807", -9223372036854775807LL, no, no},
        {"$7FFFFFFFFFFFFFFF", 0x7FFFFFFFFFFFFFFFLL, 0x7FFFFFFFFFFFFFFFLL, 0x7FFFFFFFFFFFFFFFLL},
        {"$8000000000000000", no, no, no},
    };
    for (const auto& c : cases) {
        // Decoding as UTF-8 turns the full-width digits into real digit characters, so the row
        // shows that the parser takes ASCII digits only.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ParseNumberText(text, kSettings), c.settings) << c.text;
        EXPECT_EQ(ParseNumberText(text, kScenario), c.scenario) << c.text;
        EXPECT_EQ(ParseNumberText(text, kSelect), c.select) << c.text;
    }
}
