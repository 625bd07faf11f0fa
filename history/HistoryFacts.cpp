/*
 * Turns a log's text into the JSON facts stored about it, and decides whether a fresh identity
 * read deserves another event. The first part takes a hash, a line count and labelled numbers from
 * the text; the second compares two JSON objects and then their times. Both work on their
 * arguments alone and write nothing to the history themselves.
 */
#include "history/HistoryFacts.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include "history/HistoryFields.h"

namespace {
constexpr qint64 kSeenAgainAfterSeconds = 24 * 3600;

// Leaves the key out of data when no label is followed by a number of one to nine digits; with
// several matches the first counts.
void TakeHours(const QString& text, const char* label, const char* key, QJsonObject& data) {
    // "Operating hours: 1234" and "lamp hours 12" alike.
    const QRegularExpression line(
        QStringLiteral("^\\s*%1\\s*:?\\s*(\\d{1,9})\\s*$").arg(label),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    if (const auto match = line.match(text); match.hasMatch())
        data.insert(key, match.captured(1).toLongLong());
}
}  // namespace

QJsonObject LogReadData(const QString& log, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // A last line without a newline still counts: "a\nb" and "a\nb\n" both give 2, an empty text
    // 0.
    QJsonObject data{
        {history::field::kLog, log},
        {history::field::kSha256,
         QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())},
        {history::field::kLines,
         static_cast<qint64>(text.isEmpty() ? 0
                                            : text.count('\n') + (text.endsWith('\n') ? 0 : 1))},
    };
    TakeHours(text, "Operating hours", history::field::kOperatingHours, data);
    TakeHours(text, "Lamp hours", history::field::kLampHours, data);
    return data;
}

bool SeenWorthRecording(const SHistoryEvent* last, const QJsonObject& seen, const QDateTime& now) {
    if (!last)
        return true;
    // A read without the version check tells nothing new of components the last one had.
    QJsonObject known = last->data;
    if (!seen.contains(history::field::kComponents))
        known.remove(history::field::kComponents);
    if (known != seen)
        return true;
    const QDateTime then = QDateTime::fromString(last->time, Qt::ISODateWithMs);
    // An unreadable or future time counts as worth recording; after a clock was set back, the wait
    // would otherwise last until it caught up.
    return !then.isValid() || then.secsTo(now) >= kSeenAgainAfterSeconds || then > now;
}
