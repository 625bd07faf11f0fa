/*
 * Describes an event in one line by branching on its kind and picking fields from its JSON data.
 * Text renders a single field and hands nested objects to ObjectText, which calls Text for each
 * member; Outcome and Seconds add the result and the duration. Missing fields read as empty, zero
 * or false, so an incomplete record still gets a line, and an unknown kind is shown by its own
 * name.
 */
#include "history/HistorySummary.h"

#include "history/HistoryFields.h"

namespace {
using namespace history;

// Declared ahead because Text and ObjectText call each other.
QString Text(const QJsonObject& data, const char* key);

// {"dmxAddress": 5, "dmxMode": 2} as "dmxAddress 5, dmxMode 2".
QString ObjectText(const QJsonObject& object) {
    QStringList parts;
    for (auto it = object.begin(); it != object.end(); ++it)
        parts << it.key() + " " + Text(object, it.key().toUtf8().constData());
    return parts.join(", ");
}

QString Text(const QJsonObject& data, const char* key) {
    const QJsonValue value = data.value(QLatin1String(key));
    if (value.isObject())
        return ObjectText(value.toObject());
    // Booleans and missing fields give an empty text here, so flags are read with toBool instead.
    return value.isDouble() ? QString::number(value.toDouble()) : value.toString();
}

// "finished", or "failed: -36 text", or "cancelled: ..." as the record says.
QString Outcome(const QJsonObject& data) {
    // A record without a result reads as 0 and so as "done". Cancelled is tested before the code,
    // so a cancelled record shows no error number.
    const int result = data.value(field::kResult).toInt();
    QString outcome;
    if (data.value(field::kCancelled).toBool())
        outcome = QStringLiteral("cancelled");
    else if (result == 0)
        outcome = QStringLiteral("done");
    else
        outcome = QStringLiteral("failed: %1 %2").arg(result).arg(Text(data, field::kText));
    if (data.value(field::kLeftWithoutMainProgram).toBool())
        outcome += QStringLiteral(", left without main program");
    return outcome;
}

// " (61.0 s)", or nothing when the record has no duration.
QString Seconds(const QJsonObject& data) {
    if (!data.contains(field::kDurationMs))
        return {};
    return " (" + QString::number(data.value(field::kDurationMs).toDouble() / 1000.0, 'f', 1) +
           " s)";
}
}  // namespace

QString HistorySummary(const SHistoryEvent& event) {
    const QJsonObject& data = event.data;
    // Passing the texts to one arg call fills the markers in a single pass, so a "%2" inside a
    // value is not taken for a marker.
    if (event.kind == kind::kSeen)
        return QStringLiteral("%1, firmware %2")
            .arg(Text(data, field::kType), Text(data, field::kFirmwareVersion));
    if (event.kind == kind::kSettings) {
        QString line = QStringLiteral("%1 %2 -> %3")
                           .arg(Text(data, field::kSetting), Text(data, field::kBefore),
                                Text(data, field::kAfter));
        // A failed change ends with its outcome and says nothing of the read-back. After a
        // success, a missing kReadBackMatched means that no read-back took place, which differs
        // from a false one.
        if (data.value(field::kResult).toInt() != 0)
            return line + ": " + Outcome(data);
        if (!data.contains(field::kReadBackMatched))
            return line + QStringLiteral(", not read back");
        return line + (data.value(field::kReadBackMatched).toBool()
                           ? QStringLiteral(", read back")
                           : QStringLiteral(", read back differs"));
    }
    if (event.kind == kind::kLogRead)
        return QStringLiteral("%1 log, %2 lines")
            .arg(Text(data, field::kLog), Text(data, field::kLines));
    if (event.kind == kind::kAction)
        return Text(data, field::kAction) + ": " + Outcome(data);
    if (event.kind == kind::kUpdate)
        return "update " + Outcome(data) + Seconds(data);
    // For example "main 1.2 -> 1.3, 40 blocks: done".
    if (event.kind == kind::kUpdateComponent)
        return QStringLiteral("%1 %2 -> %3, %4 blocks: %5")
            .arg(Text(data, field::kComponent), Text(data, field::kVersionBefore),
                 Text(data, field::kVersionAfter), Text(data, field::kBlocksSent), Outcome(data));
    if (event.kind == kind::kLost)
        return data.value(field::kUpdateRunning).toBool() ? QStringLiteral("lost while updating")
                                                          : QStringLiteral("lost");
    return event.kind;
}
