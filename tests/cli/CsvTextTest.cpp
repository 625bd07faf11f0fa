/*
 * Checks that each CSV field is quoted with its inner quotes doubled, and that text a spreadsheet
 * could run as a formula gets an apostrophe in front, while a plain negative number such as -300
 * stays unchanged.
 */
#include <gtest/gtest.h>

#include "cli/CsvText.h"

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
    for (const SCase& c : cases)
        EXPECT_EQ(CsvField(c.text), c.field) << c.text;
    // The line ends in CRLF.
    EXPECT_EQ(CsvLine({"a", "=b"}), "\"a\",\"'=b\"\r\n");
}
