#pragma once

#include <string>
#include <string_view>

// A text as a fixture (or an update file) sends it, to UTF-8: bytes that are valid UTF-8 stay
// as they are; anything else is read as Windows-1252, the single-byte code page firmware of
// the fixture's first platform writes. cut tells that the text was cut to a size, so it may
// end inside a UTF-8 sequence; such an unfinished last character is left off.
std::string FixtureTextToUtf8(std::string_view bytes, bool cut = false);
