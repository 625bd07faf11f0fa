/*
 * Checks the CSV writer and parser against each other and against fixed texts. Fields are written
 * in quotes, and text that a spreadsheet could run as a formula gets a leading apostrophe, which
 * the parser takes off again.
 */
#include <gtest/gtest.h>

#include "csv/CsvText.h"

TEST(CsvText, FieldsAreQuotedAndFormulasDisarmed) {
    struct SCase {
        const char* text;
        const char* field;
    } cases[] = {
        {"QL-Wash (QLW-1)", R"x("QL-Wash (QLW-1)")x"},
        {"", R"x("")x"},
        {R"x(say "hi", twice)x", R"x("say ""hi"", twice")x"},
        {"line\r\nbreak", "\"line\r\nbreak\""},
        {"=HYPERLINK(\"http://x\")", R"x("'=HYPERLINK(""http://x"")")x"},
        {"+1+cmd", R"x("'+1+cmd")x"},
        {"-2+3", R"x("'-2+3")x"},
        {"@SUM(A1)", R"x("'@SUM(A1)")x"},
        {"\t=1", "\"'\t=1\""},
        {"-300", R"x("-300")x"},  // a number stays one
        {"4.5", R"x("4.5")x"},
        {"a=b", R"x("a=b")x"},
    };
    // The sign alone does not decide: "-300" is a plain number and stays as it is, "-2+3" gets the
    // apostrophe. An equals sign inside the text, as in "a=b", does no harm.
    for (const SCase& c : cases)
        EXPECT_EQ(CsvField(c.text), c.field) << c.text;
    EXPECT_EQ(CsvLine({"a", "=b"}), "\"a\",\"'=b\"\r\n");
}

TEST(CsvText, WhatIsWrittenIsReadBackAsItWas) {
    const std::vector<std::vector<std::string>> rows = {
        {"Fixture", "FTDI serial", "Result"},
        {"=HYPERLINK(\"x\") wash", "QW1", "error -300: a, b"},
        {"two\r\nlines", "", "-300"},
        {"'=kept quote?", "+1", "@home"},
    };
    std::string text;
    for (const auto& row : rows)
        text += CsvLine(row);
    std::vector<std::vector<std::string>> expected = rows;
    expected[3][0] = "=kept quote?";  // a leading ' before a formula sign reads as the guard
    EXPECT_EQ(ParseCsv(text), expected);
    // The parser also takes what the writer does not produce: unquoted fields, a bare line feed as
    // row end, and a last row without one.
    EXPECT_EQ(ParseCsv("a,\"b\"\nc,d"),
              (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}}));
}
