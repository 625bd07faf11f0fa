/*
 * Words a sync report for the user, once as a short state line and once as a longer problem text.
 * Both start from the report's code and its count of waiting events. The state line takes its few
 * words for a failure from ShortProblem, while the problem text uses the full text of GetErrorText
 * with the report's detail.
 */
#include "history/HistorySyncState.h"

#include <QDateTime>

#include "comm/ErrorSpace.h"
#include "history/HistoryErrors.h"

namespace {
// Any code without a case here reads as a failure of the local history, so a new server error
// needs its own case.
QString ShortProblem(int code) {
    switch (code) {
        case history::kServerUnreachable:
            return QStringLiteral("server unreachable");
        case history::kServerLoginRefused:
            return QStringLiteral("login refused");
        case history::kServerNoSchema:
            return QStringLiteral("server not set up");
        case history::kServerNewerSchema:
            return QStringLiteral("server of a newer version");
        case history::kServerUrlInvalid:
        case history::kServerUrlHasPassword:
            return QStringLiteral("server URL not usable");
        case history::kServerFailed:
            return QStringLiteral("server failed");
        default:
            return QStringLiteral("local history failed");
    }
}

QString Waiting(qint64 waiting) {
    return waiting == 1 ? QStringLiteral("1 event waits")
                        : QStringLiteral("%1 events wait").arg(waiting);
}
}  // namespace

// Text that is no ISO time is returned unchanged. The text needs its Z or offset, as Qt otherwise
// takes it for local time.
QString HistorySyncTimeText(const QString& isoUtc) {
    QDateTime time = QDateTime::fromString(isoUtc, Qt::ISODateWithMs);
    if (!time.isValid())
        return isoUtc;
    // Converted before the day is compared, so that "today" is the user's day: 23:30 UTC is
    // already tomorrow in a zone one hour ahead.
    time = time.toLocalTime();
    return time.date() == QDate::currentDate() ? time.toString("HH:mm")
                                               : time.toString("yyyy-MM-dd HH:mm");
}

QString HistorySyncStateText(const SHistorySyncReport& report, bool serverSet) {
    if (!serverSet)
        return QStringLiteral("History: local only");
    const QString synced =
        report.lastSync.isEmpty()
            ? QStringLiteral("never synced")
            : QStringLiteral("synced at %1").arg(HistorySyncTimeText(report.lastSync));
    if (report.code == history::kOk) {
        return report.waiting == 0
                   ? QStringLiteral("History: %1").arg(synced)
                   : QStringLiteral("History: %1, %2 waiting").arg(synced).arg(report.waiting);
    }
    // Twelve waiting events, an unreachable server and an empty lastSync give "History: 12
    // waiting, server unreachable (never synced)".
    return QStringLiteral("History: %1 waiting, %2 (%3)")
        .arg(report.waiting)
        .arg(ShortProblem(report.code), synced);
}

// The server and the detail are left out when empty, so no bare brackets or colon appear.
QString HistorySyncProblemText(const SHistorySyncReport& report, const QString& serverShown) {
    QString text = QString::fromStdString(GetErrorText(report.code));
    if (!serverShown.isEmpty())
        text += QStringLiteral(" (%1)").arg(serverShown);
    if (!report.detail.isEmpty())
        text += QStringLiteral(": %1").arg(report.detail);
    text += QStringLiteral(". ");
    text += report.waiting == 0 ? QStringLiteral("No event waits to be sent.")
                                : QStringLiteral("%1 in the local history and go at the next sync.")
                                      .arg(Waiting(report.waiting));
    return text;
}
