#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "history/HistoryOrigin.h"

// The kinds of event. An update writes one "update" event for the fixture and one
// "update-component" event per component it programmed or tried.
namespace history::kind {
inline constexpr const char* kSeen = "seen";
inline constexpr const char* kSettings = "settings";
inline constexpr const char* kLogRead = "log-read";
inline constexpr const char* kAction = "action";
inline constexpr const char* kUpdate = "update";
inline constexpr const char* kUpdateComponent = "update-component";
inline constexpr const char* kLost = "lost";
}  // namespace history::kind

// True for one of the kinds above.
bool IsHistoryKind(const QString& kind);

// One thing that happened to a fixture. Appended once, never changed afterwards.
struct SHistoryEvent {
    QString uuid;  // random, the event's key wherever it is copied to
    QString time;  // UTC, ISO 8601 with milliseconds: sorts as text
    SHistoryOrigin origin;
    QString ftdiSerial;
    QString fixtureSerial;  // empty until the fixture was read
    QString kind;
    QJsonObject data;  // the kind's own fields
    QString logText;   // log-read only: the log as read
};

// A new event of kind, stamped now with a fresh UUID.
SHistoryEvent MakeHistoryEvent(const SHistoryOrigin& origin, const QString& kind,
                               const QString& ftdiSerial, const QString& fixtureSerial);

// The event as one JSON object (the history's export and `--json` form).
QJsonObject HistoryEventJson(const SHistoryEvent& event);
