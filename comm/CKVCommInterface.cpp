#include "CKVCommInterface.h"

#include <chrono>
#include <thread>

#include "comm/AnswerMatch.h"
#include "comm/CommErrors.h"
#include "comm/TickCount.h"

int CKVCommInterface::SetTimeout(uint32_t milliseconds) {
    timeoutMs_ = milliseconds;
    return err::kSuccess;
}

void CKVCommInterface::SleepPause() const {
    if (pauseMs_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
}

void CKVCommInterface::DropUnasked() {
    std::vector<uint8_t> unasked;
    TakeUnasked(unasked);
    if (!unasked.empty())
        (void)trace_.TraceUnasked(unasked.data(), unasked.size());
}

int CKVCommInterface::Transaction(STelegram& request, STelegram& answer) {
    DropUnasked();
    const int sent = SendRawTelegram(request);
    TraceTelegram(request);
    if (sent != err::kSuccess)
        return sent;
    const int received = ReceiveAnswerTo(request, answer);
    SleepPause();
    return received;
}

int CKVCommInterface::ReceiveAnswerTo(const STelegram& request, STelegram& answer) {
    const uint32_t timeout = Timeout();
    const uint64_t deadline = SystemTickCountMs() + timeout;
    int received = err::kSuccess;
    for (;;) {
        received = ReceiveRawTelegram(answer);
        if (received != err::kSuccess || IsAnswerTo(request, answer))
            break;
        (void)trace_.TraceUnasked(answer.bytes.data(), answer.Size());
        const uint64_t now = SystemTickCountMs();
        if (now >= deadline) {
            received = err::kPortTimeout;
            break;
        }
        // The rest of the time-out, for the true answer.
        SetTimeout(static_cast<uint32_t>(deadline - now));
    }
    if (Timeout() != timeout)
        SetTimeout(timeout);
    if (received != err::kPortTimeout)
        TraceTelegram(answer);
    return received;
}

int CKVCommInterface::SendOnly(STelegram& request) {
    DropUnasked();
    const int sent = SendRawTelegram(request);
    TraceTelegram(request);
    SleepPause();
    return sent;
}

int CKVCommInterface::ReceiveOnly(STelegram& answer) {
    const int received = ReceiveRawTelegram(answer);
    if (received != err::kPortTimeout)
        TraceTelegram(answer);
    return received;
}
