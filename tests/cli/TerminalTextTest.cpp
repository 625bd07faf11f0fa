#include "cli/TerminalText.h"
#include "cli/TerminalWidth.h"

#include <gtest/gtest.h>

#include <string>

TEST(TerminalText, ControlCharactersBecomeVisibleEscapes) {
    struct SCase {
        std::string text;
        std::string line;   // TerminalSafe
        std::string lines;  // TerminalSafeLines
    } cases[] = {
        {"QLW-250314-0001", "QLW-250314-0001", "QLW-250314-0001"},
        // A title change ended by BEL, and a colour.
        {"A\x1b]0;pwned\x07"
         "B",
         "A\\x1b]0;pwned\\x07B", "A\\x1b]0;pwned\\x07B"},
        {"\x1b[31mred", "\\x1b[31mred", "\\x1b[31mred"},
        {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
        {"a\x7f", "a\\x7f", "a\\x7f"},
        // C1 controls as UTF-8 (U+009B is a command start for some terminals), and as bare bytes.
        {"\xc2\x9b"
         "2J",
         "\\u009b2J", "\\u009b2J"},
        {"\x9b"
         "2J",
         "\\x9b2J", "\\x9b2J"},
        // No UTF-8: overlong, a surrogate, cut short at the end.
        {"\xc0\xaf", "\\xc0\\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
        {"x\xe2\x82", "x\\xe2\\x82", "x\\xe2\\x82"},
        // Other text stays as it is.
        {"Grüße 1,5 € \xf0\x9d\x84\x9e \xc2\xa0", "Grüße 1,5 € \xf0\x9d\x84\x9e \xc2\xa0",
         "Grüße 1,5 € \xf0\x9d\x84\x9e \xc2\xa0"},
        // Line ends and tabs stay only in text of several lines; a lone CR could overwrite it.
        {"a\r\nb\n\tc", "a\\x0d\\x0ab\\x0a\\x09c", "a\r\nb\n\tc"},
        {"fake\rline", "fake\\x0dline", "fake\\x0dline"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(TerminalSafe(c.text), c.line) << c.line;
        EXPECT_EQ(TerminalSafeLines(c.text), c.lines) << c.lines;
    }
}

// JSON leaves DEL and the C1 controls raw; written as escapes they read back the same.
TEST(TerminalText, JsonCarriesNoRawControls) {
    const std::string json =
        "{\"type\": \"QL\\u001b[31m\x7f\xc2\x9b"
        "2J \xc2\xa0\xc3\xa9\"}";
    EXPECT_EQ(TerminalSafeJson(json),
              "{\"type\": \"QL\\u001b[31m\\u007f\\u009b2J \xc2\xa0\xc3\xa9\"}");
}

// Lines broken for a terminal's width: at blanks, a word cut only when no line could hold it,
// and a character counted as one column whatever its bytes.
TEST(TerminalWidth, WrapsAtBlanksAndCutsOnlyWhatNoLineHolds) {
    const struct SCase {
        std::string text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"error -300: Update not permitted", 18, {"error -300: Update", "not permitted"}},
        {"error -300: Update not permitted", 17, {"error -300:", "Update not", "permitted"}},
        {"a QW25030001ABCDEFGH b", 8, {"a", "QW250300", "01ABCDEF", "GH b"}},
        {"Lüfter Fühler", 6, {"Lüfter", "Fühler"}},
        {"", 10, {""}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(WrapWords(c.text, c.width), c.lines) << c.text << " in " << c.width;
    EXPECT_EQ(FitLine("Lüfter Fühler", 8), "Lüfter ");
    EXPECT_EQ(FitLine("short", 80), "short");
}
