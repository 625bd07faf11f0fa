#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

#include "device/CoreEvents.h"

// The event stream of --events: one JSON object a line, for scripts and other front ends.
// docs/events.md describes every event; kSchema changes when an event loses or changes a
// field, not when one is added.
class CEventStream {
  public:
    static constexpr int kSchema = 1;

    explicit CEventStream(std::ostream& out) : out_(out) {}

    // Writes {"event": event, "time": now, "serial": serial (when given), ...fields}.
    void Emit(const char* event, QJsonObject fields = {}, const std::string& serial = {});

  private:
    std::mutex mutex_;  // a line is written whole, whichever thread emits
    std::ostream& out_;
};

// A log colour as the event stream writes it: "default" or "#rrggbb".
QString EventColour(uint32_t colour);
QString EventAnswer(EAnswer answer);
