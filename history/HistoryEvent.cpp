/*
 * Makes new events, checks kind names and turns events into JSON for export.
 */
#include "history/HistoryEvent.h"

#include <QDateTime>
#include <QUuid>

// Compares exactly, including case, so an empty or differently cased name is unknown. A new kind
// must be added to this list too.
bool IsHistoryKind(const QString& kind) {
    using namespace history::kind;
    for (const char* known :
         {kSeen, kSettings, kLogRead, kAction, kUpdate, kUpdateComponent, kLost}) {
        if (kind == QLatin1String(known))
            return true;
    }
    return false;
}

SHistoryEvent MakeHistoryEvent(const SHistoryOrigin& origin, const QString& kind,
                               const QString& ftdiSerial, const QString& fixtureSerial) {
    SHistoryEvent event;
    event.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Always UTC and of fixed width, as in 2024-05-01T12:00:00.000Z, which lets text order equal
    // time order.
    event.time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    event.origin = origin;
    event.ftdiSerial = ftdiSerial;
    event.fixtureSerial = fixtureSerial;
    event.kind = kind;
    // data and logText are still empty; the caller fills them in.
    return event;
}

QJsonObject HistoryEventJson(const SHistoryEvent& event) {
    QJsonObject json{
        {"uuid", event.uuid},
        {"time", event.time},
        {"bench", event.origin.bench},
        {"user", event.origin.osUser},
        {"toolVersion", event.origin.toolVersion},
        {"frontEnd", event.origin.frontEnd},
        {"ftdiSerial", event.ftdiSerial},
        {"fixtureSerial", event.fixtureSerial},
        {"kind", event.kind},
        {"data", event.data},
    };
    // A missing logText therefore means no log or an empty one.
    if (!event.logText.isEmpty())
        json.insert("logText", event.logText);
    return json;
}
