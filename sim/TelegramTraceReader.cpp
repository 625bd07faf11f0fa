/*
 * Turns the text of a telegram trace into exchanges, each a sent request with the answers and
 * dropped bytes that followed it. ReadTelegramTrace cuts the text into lines and tries each as a
 * dropped-bytes line, then as a telegram; both parsers step through the fields with a CLineReader.
 * A telegram must also have a start character that fits its direction, and a request a valid
 * checksum. The first line that fails ends the reading, with its number and the reason in the
 * error and no exchanges kept.
 */
#include "sim/TelegramTraceReader.h"

#include <cstdio>
#include <optional>

namespace {

enum class EDirection { kSent, kReceived, kUnreadable };

// A receive buffer holds no more than this; a line that claims more is no trace line.
constexpr std::size_t kMostDroppedBytes = 65536;

// The fields of one line, read left to right.
class CLineReader {
  public:
    explicit CLineReader(std::string_view line) : line_(line) {}

    // Moves on only after a match, so a caller can try several texts in turn at the same place, as
    // ParseLine does for the direction. Near the end substr yields a shorter piece, which simply
    // compares unequal.
    bool Literal(std::string_view text) {
        if (line_.substr(at_, text.size()) != text)
            return false;
        at_ += text.size();
        return true;
    }
    bool Hex(uint8_t& value) {
        if (at_ + 2 > line_.size())
            return false;
        int high = Digit(line_[at_]), low = Digit(line_[at_ + 1]);
        if (high < 0 || low < 0)
            return false;
        value = static_cast<uint8_t>(high * 16 + low);
        at_ += 2;
        return true;
    }
    // The time: seconds with three decimals, padded with spaces in front.
    bool Seconds() {
        while (at_ < line_.size() && line_[at_] == ' ')
            ++at_;
        const std::size_t first = at_;
        while (at_ < line_.size() && IsDecimal(line_[at_]))
            ++at_;
        if (at_ == first || !Literal("."))
            return false;
        // Exactly three decimals are taken; a fourth stays unread and fails the literal that
        // follows. A failure here can leave the position moved, so the line can't be tried again
        // with the same reader.
        for (int i = 0; i < 3; ++i, ++at_)
            if (at_ >= line_.size() || !IsDecimal(line_[at_]))
                return false;
        return true;
    }
    // Takes the character as it is, even a space or a line feed, because a start character is
    // written raw and not in hex.
    bool AnyByte(uint8_t& value) {
        if (at_ >= line_.size())
            return false;
        value = static_cast<uint8_t>(line_[at_++]);
        return true;
    }
    // A decimal count of at most nine digits.
    bool Count(std::size_t& value) {
        const std::size_t first = at_;
        value = 0;
        // Nine digits give at most 999999999, which can't overflow a 32-bit size. A tenth digit
        // stays unread and makes the return below fail.
        while (at_ < line_.size() && IsDecimal(line_[at_]) && at_ - first < 9)
            value = value * 10 + static_cast<std::size_t>(line_[at_++] - '0');
        return at_ != first && (at_ >= line_.size() || !IsDecimal(line_[at_]));
    }
    bool AtEnd() const { return at_ == line_.size(); }

  private:
    static bool IsDecimal(char c) { return c >= '0' && c <= '9'; }
    static int Digit(char c) {
        if (IsDecimal(c))
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }

    std::string_view line_;
    // Never passes line_.size(), which keeps the substr call in Literal from throwing.
    std::size_t at_ = 0;
};

// "%7.3f    Snd: $ C: 42 L: 01 T: FE    D: 00    C: 9B", as the trace writes it.
bool ParseLine(std::string_view text, EDirection& direction, STelegram& telegram) {
    CLineReader line(text);
    if (!line.Seconds() || !line.Literal("    "))
        return false;
    if (line.Literal("Snd: "))
        direction = EDirection::kSent;
    else if (line.Literal("Rcv: "))
        direction = EDirection::kReceived;
    else if (line.Literal("???: "))
        direction = EDirection::kUnreadable;
    else
        return false;
    // The fields go straight into the telegram, so after a failure it is partly filled and must
    // not be used. The length has to be read before the data, as it sets how many bytes are
    // expected.
    if (!line.AnyByte(telegram.Start()) || !line.Literal(" C: ") || !line.Hex(telegram.Command()) ||
        !line.Literal(" L: ") || !line.Hex(telegram.Length()) || !line.Literal(" T: ") ||
        !line.Hex(telegram.Address()))
        return false;
    // With "L: 00" the line has no D: part at all; the checksum follows the address directly.
    if (telegram.Length() > 0) {
        if (!line.Literal("    D:"))
            return false;
        for (int i = 0; i < telegram.Length(); ++i)
            if (!line.Literal(" ") || !line.Hex(telegram.Data()[i]))
                return false;
    }
    // The checksum is only stored here. ReadTelegramTrace tests it for requests alone, so an
    // answer with a wrong one stays in the trace as it was received.
    return line.Literal("    C: ") && line.Hex(telegram.Checksum()) && line.AtEnd();
}

// "%7.3f    Drp: N unasked bytes    D: XX XX ...", as the trace writes bytes it dropped.
// nullopt when the line is none; false inside when it is one but damaged.
std::optional<bool> ParseDroppedLine(std::string_view text, std::vector<uint8_t>& bytes) {
    CLineReader line(text);
    // Up to here the line may still be a telegram, so nullopt lets the caller try ParseLine. Once
    // "Drp: " has matched, every fault is reported as false.
    if (!line.Seconds() || !line.Literal("    ") || !line.Literal("Drp: "))
        return std::nullopt;
    std::size_t count = 0;
    if (!line.Count(count) || !line.Literal(" unasked bytes"))
        return false;
    // Must come before the resize, or a damaged count could ask for close to a gigabyte.
    if (count > kMostDroppedBytes)
        return false;
    if (count > 0 && !line.Literal("    D:"))
        return false;
    bytes.resize(count);
    for (uint8_t& byte : bytes)
        if (!line.Literal(" ") || !line.Hex(byte))
            return false;
    return line.AtEnd();
}

bool StartFits(EDirection direction, uint8_t start) {
    switch (direction) {
        case EDirection::kSent:
            return telegram::IsRequestStart(start);
        case EDirection::kReceived:
            return telegram::IsAnswerStart(start);
        case EDirection::kUnreadable:
            // An unreadable answer is one whose start character belongs to neither side; a '$' or
            // '!' there contradicts the mark.
            return !telegram::IsRequestStart(start) && !telegram::IsAnswerStart(start);
    }
    return false;
}

// A line without its end is a line cut off only if it begins as one, with the time.
bool BeginsWithTime(std::string_view text) {
    // Empty or blank text has no first character and counts as no time.
    const std::size_t first = text.find_first_not_of(' ');
    return first != std::string_view::npos && text[first] >= '0' && text[first] <= '9';
}

std::string Hex2(uint8_t value) {
    // Two hex digits and the closing zero: 10 becomes "0A".
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

}  // namespace

bool ReadTelegramTrace(std::string_view text, std::vector<STraceExchange>& exchanges,
                       STraceReadError& error) {
    exchanges.clear();
    // Clears what was gathered so far, so the caller never sees half a trace, and returns false so
    // that each check can return its result directly.
    const auto fail = [&](int line, std::string why) {
        exchanges.clear();
        error = {line, std::move(why)};
        return false;
    };
    constexpr const char* kNoLine =
        "not a telegram line (expected the time, Snd, Rcv, ??? or Drp, then the start character, "
        "C:, "
        "L:, T:, L data bytes after D: and the checksum)";
    std::size_t at = 0;
    int lineNumber = 0;
    while (at < text.size()) {
        // Kept apart from lineNumber because a telegram can span two lines of text; errors and
        // traced.line name the one it began on.
        const int first = ++lineNumber;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            return fail(first, BeginsWithTime(text.substr(at))
                                   ? "the trace ends inside this line (cut off)"
                                   : kNoLine);
        // The start character of an unreadable answer is written as it came, a line feed too.
        if (text.substr(at, end - at).ends_with("???: ")) {
            ++lineNumber;
            end = text.find('\n', end + 1);
            if (end == std::string_view::npos)
                return fail(first, "the trace ends inside this line (cut off)");
        }
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Drops the carriage return of a CRLF ending, which would otherwise fail the AtEnd checks.
        if (line.ends_with('\r'))
            line.remove_suffix(1);

        EDirection direction{};
        STracedTelegram traced;
        traced.line = first;
        if (const auto dropped = ParseDroppedLine(line, traced.droppedBytes); dropped) {
            if (!*dropped)
                return fail(first, kNoLine);
            // Bytes dropped before the first request came before anything was asked.
            if (!exchanges.empty()) {
                traced.dropped = true;
                exchanges.back().answers.push_back(std::move(traced));
            }
            continue;
        }
        if (!ParseLine(line, direction, traced.telegram))
            return fail(first, kNoLine);
        const uint8_t start = traced.telegram.Start();
        if (!StartFits(direction, start))
            return fail(first, std::string("start character 0x") + Hex2(start) +
                                   " does not go with its direction");
        if (direction == EDirection::kSent) {
            if (!traced.telegram.ChecksumValid()) {
                // Sealing a copy gives the checksum for the message while the telegram keeps the
                // one it was read with.
                STelegram sealed = traced.telegram;
                sealed.Seal();
                return fail(first, "the checksum " + Hex2(traced.telegram.Checksum()) +
                                       " of this request is wrong (the telegram needs " +
                                       Hex2(sealed.Checksum()) + ")");
            }
            exchanges.push_back({traced, {}});
            continue;
        }
        // Answers are attached to the last request, so there must be one; calling back() on an
        // empty vector is undefined.
        if (exchanges.empty())
            return fail(first, "an answer before the first request");
        traced.unreadable = direction == EDirection::kUnreadable;
        exchanges.back().answers.push_back(traced);
    }
    // Reached with empty text, or when the trace held nothing but bytes dropped before a first
    // request.
    if (exchanges.empty())
        return fail(1, "no telegram in it: this is no telegram trace");
    return true;
}
