#include "FixtureText.h"

#include <QString>
#include <QStringDecoder>

#include <cstdint>

namespace {
// 0x80 to 0x9F; the rest of the upper half is Latin-1. The five bytes Windows-1252 leaves
// undefined keep their C1 code points, as Windows itself reads them.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  //
};

bool IsUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder works when its result becomes a text.
    const QString decoded =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

// The length of a UTF-8 sequence by its lead byte; 0 for a byte that cannot lead one.
std::size_t SequenceLength(uint8_t lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Without a last character that a cut left unfinished.
std::string_view WithoutCutTail(std::string_view bytes) {
    std::size_t lead = bytes.size();
    for (std::size_t back = 0; back < 3 && lead > 0; ++back) {
        --lead;
        if ((static_cast<uint8_t>(bytes[lead]) & 0xC0) != 0x80)
            break;  // not a continuation byte
    }
    if (lead >= bytes.size())
        return bytes;
    const std::size_t length = SequenceLength(static_cast<uint8_t>(bytes[lead]));
    return length > 1 && lead + length > bytes.size() ? bytes.substr(0, lead) : bytes;
}
}  // namespace

std::string FixtureTextToUtf8(std::string_view bytes, bool cut) {
    if (IsUtf8(bytes))
        return std::string(bytes);
    if (cut) {
        const std::string_view whole = WithoutCutTail(bytes);
        if (whole.size() < bytes.size() && IsUtf8(whole))
            return std::string(whole);
    }
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        text += byte >= 0x80 && byte <= 0x9F ? QChar(kWindows1252[byte - 0x80]) : QChar(byte);
    }
    return text.toStdString();
}
