/*
 * Reads a number from left to right: the sign, a prefix that settles the base, then the digits,
 * each checked for overflow before it is added.
 */
#include "NumberText.h"

#include <limits>

namespace {
int DigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    // Above either base, so the single test against the base refuses foreign characters, inner
    // blanks and a second sign.
    return 99;
}
}  // namespace

std::optional<long long> ParseNumberText(QStringView text, SNumberForms forms) {
    QStringView rest = text.trimmed();
    bool negative = false;
    if (rest.startsWith(u'+') || (forms.negative && rest.startsWith(u'-'))) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    int base = forms.plainBase;
    if (rest.startsWith(u'$') || rest.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        rest = rest.mid(rest.startsWith(u'$') ? 1 : 2).trimmed();
        // Files in use may write "$ 1F" or "$0x1F": both were always read.
        if (rest.startsWith(u"0x", Qt::CaseInsensitive))
            rest = rest.mid(2);
    }
    if (rest.isEmpty())
        return std::nullopt;
    constexpr long long kMax = std::numeric_limits<long long>::max();
    long long value = 0;
    for (QChar c : rest) {
        const int digit = DigitValue(c);
        // Tested before multiplying, so the next line cannot overflow. "$1F" gives 1, then 1 * 16
        // + 15 = 31.
        if (digit >= base || value > (kMax - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    // The magnitude is at most kMax, so negating it cannot overflow; the lowest long long itself
    // is refused.
    return negative ? -value : value;
}
