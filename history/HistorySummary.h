#pragma once

#include <QString>

#include "history/HistoryEvent.h"

// One line that says what an event was, for the tables of both front ends. Outside texts
// stay as they are: the caller escapes them for where they go.
QString HistorySummary(const SHistoryEvent& event);
