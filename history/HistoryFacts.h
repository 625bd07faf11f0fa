#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include "history/HistoryEvent.h"

// The data of a log-read event: which log, its SHA-256, its line count, and the hours the
// service log gives as numbers ("Operating hours: 1234").
QJsonObject LogReadData(const QString& log, const QString& text);

// A "seen" event is written when what was read differs from the fixture's last one, or a day
// after it, so that plugging a fixture in again does not fill the history. A read without
// components (no version check ran) is compared without them.
bool SeenWorthRecording(const SHistoryEvent* last, const QJsonObject& seen, const QDateTime& now);
