#pragma once

#include <cstdint>

#include "comm/CKVCommInterface.h"

// Changes the port's pause or reply time-out for one scope and restores both when it ends.
class CPortSettingsScope {
  public:
    explicit CPortSettingsScope(CKVCommInterface& port)
        : port_(port), pauseMs_(port.Pause()), timeoutMs_(port.Timeout()) {}
    ~CPortSettingsScope() {
        if (port_.Timeout() != timeoutMs_)
            port_.SetTimeout(timeoutMs_);
        port_.SetPause(pauseMs_);
    }
    CPortSettingsScope(const CPortSettingsScope&) = delete;
    CPortSettingsScope& operator=(const CPortSettingsScope&) = delete;

    void SetPause(uint32_t ms) { port_.SetPause(ms); }
    void SetTimeout(uint32_t ms) { port_.SetTimeout(ms); }
    void RaiseTimeoutTo(uint32_t ms) {
        if (timeoutMs_ < ms)
            port_.SetTimeout(ms);
    }
    uint32_t SavedTimeout() const { return timeoutMs_; }

  private:
    CKVCommInterface& port_;
    uint32_t pauseMs_;
    uint32_t timeoutMs_;
};
