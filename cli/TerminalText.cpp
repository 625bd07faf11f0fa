/*
 * Turns text into a form that a terminal shows instead of obeying. Escape walks the text one UTF-8
 * sequence at a time, with Utf8Length deciding what is well formed, and serves both plain forms;
 * they differ only in whether line ends and tabs stay. JSON has a pass of its own, because its
 * escapes must remain valid JSON.
 */
#include "cli/TerminalText.h"

#include <cstdio>

namespace {
// Length of the well-formed UTF-8 sequence at text[at], 0 when it is none (overlong forms,
// surrogates and code points above U+10FFFF included).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by less than A0 would spell a character that fits in two bytes, and ED
        // followed by more than 9F a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is compared first, so a sequence cut off by the end of the text is refused before
    // its missing bytes are read.
    if (at + length > text.size() || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

void AppendEscape(std::string& out, const char* format, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

std::string Escape(std::string_view text, bool keepLines) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::size_t length = Utf8Length(text, at);
        if (length == 0) {
            AppendEscape(out, "\\x%02x", c);
            // Only one byte is passed over, so a good character right after a broken one is still
            // recognised.
            ++at;
            continue;
        }
        if (length == 1) {
            // A carriage return counts only as part of "\r\n"; alone it would send the cursor back
            // over the line, so it is escaped even when lines are kept.
            const bool lineEnd =
                c == '\n' || (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
            if ((c < 0x20 || c == 0x7F) && !(keepLines && (lineEnd || c == '\t')))
                AppendEscape(out, "\\x%02x", c);
            else
                out += static_cast<char>(c);
            ++at;
            continue;
        }
        // C1 controls, U+0080 to U+009F: some terminals take U+009B as the start of a command.
        if (c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F)
            AppendEscape(out, "\\u%04x", static_cast<unsigned char>(text[at + 1]));
        else
            out.append(text.substr(at, length));
        at += length;
    }
    return out;
}
}  // namespace

std::string TerminalSafe(std::string_view text) {
    return Escape(text, false);
}

std::string TerminalSafeLines(std::string_view text) {
    return Escape(text, true);
}

std::string TerminalSafeJson(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    for (std::size_t at = 0; at < json.size(); ++at) {
        const auto c = static_cast<unsigned char>(json[at]);
        const auto next = at + 1 < json.size() ? static_cast<unsigned char>(json[at + 1]) : 0;
        if (c == 0x7F) {
            out += "\\u007f";
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            AppendEscape(out, "\\u%04x", next);
            ++at;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
