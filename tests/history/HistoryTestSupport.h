#pragma once

#include <QTemporaryDir>

#include "history/HistoryEvent.h"

// An event of kind for fixture, stamped at time (or now when empty).
inline SHistoryEvent TestEvent(const QString& kind, const QString& fixture,
                               const QString& time = {}) {
    SHistoryEvent event = MakeHistoryEvent(SHistoryOrigin{"bench-a", "tech", "0.1.0", "quantar"},
                                           kind, "FT" + fixture, fixture);
    if (!time.isEmpty())
        event.time = time;
    return event;
}
