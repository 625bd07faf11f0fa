#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comm/CTelegramTrace.h"

struct STelegram;

// The serial port that telegrams run on: the time-out of one exchange, the pause after it,
// and the telegram trace.
class CKVCommInterface {
  public:
    static constexpr uint32_t kDefaultTimeoutMs = 350;
    static constexpr uint32_t kDefaultPauseMs = 30;

    virtual ~CKVCommInterface() = default;

    virtual int SetTimeout(uint32_t milliseconds);
    uint32_t Timeout() const { return timeoutMs_; }
    void SetPause(uint32_t milliseconds) { pauseMs_ = milliseconds; }
    uint32_t Pause() const { return pauseMs_; }

    // Send the request, then receive its answer; sleeps the pause afterwards. Before every send
    // what came in unasked (an answer after its time-out) is dropped and traced, so it is never
    // taken for the answer to this request. An answer that is not this request's (another
    // node's, or one to an earlier request) is dropped and traced too, and the wait for the
    // request's own answer goes on until the time-out.
    virtual int Transaction(STelegram& request, STelegram& answer);
    virtual int SendOnly(STelegram& request);
    virtual int ReceiveOnly(STelegram& answer);

    virtual int Open() = 0;
    virtual int Close() = 0;
    virtual bool IsOpen() = 0;
    virtual int ReceiveRawTelegram(STelegram& answer) = 0;
    // Sets the checksum of the request before it goes out.
    virtual int SendRawTelegram(STelegram& request) = 0;

    CTelegramTrace& Trace() { return trace_; }

  protected:
    // A trace failure never fails an exchange, so its result is dropped here.
    void TraceTelegram(const STelegram& telegram) { (void)trace_.Trace(telegram); }
    void SleepPause() const;
    // Takes the bytes that arrived and wait unread, without waiting for more.
    virtual void TakeUnasked(std::vector<uint8_t>& bytes) { bytes.clear(); }

  private:
    void DropUnasked();
    int ReceiveAnswerTo(const STelegram& request, STelegram& answer);

    uint32_t timeoutMs_ = kDefaultTimeoutMs;
    uint32_t pauseMs_ = kDefaultPauseMs;
    CTelegramTrace trace_;
};
