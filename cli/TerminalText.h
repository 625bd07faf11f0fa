#pragma once

#include <string>
#include <string_view>

// Outside text (a fixture's, a file's, a bridge's) made harmless for a terminal: control
// characters become visible escapes ("\x1b", "\u009b") and bytes that are no UTF-8 become
// "\xNN", so no text can move the cursor, retitle the window or change its colours.
std::string TerminalSafe(std::string_view text);

// The same for text of several lines: line ends ("\n", "\r\n") and tabs stay.
std::string TerminalSafeLines(std::string_view text);

// JSON text as QJsonDocument writes it, with DEL and the C1 controls inside its strings also
// written as \u escapes (it escapes only those below U+0020); the values read back the same.
std::string TerminalSafeJson(std::string_view json);
