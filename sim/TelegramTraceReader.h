#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wire/Telegram.h"

// One telegram line of a trace file, with its line number (counted from 1).
struct STracedTelegram {
    int line = 0;
    STelegram telegram;
    // A "???" line: the receive gave up on bytes that started no answer, so the host read
    // nothing it could use.
    bool unreadable = false;
    // A "Drp:" line: bytes the host received and threw away as no answer of its request (an
    // answer of another node, or one that came too late); they were on the line all the same.
    bool dropped = false;
    std::vector<uint8_t> droppedBytes;
};

// A request of the trace and what was received after it, up to the next request.
struct STraceExchange {
    STracedTelegram request;
    std::vector<STracedTelegram> answers;  // none: the receive timed out
};

struct STraceReadError {
    int line = 0;
    std::string text;
};

// Reads the text of a telegram trace, as the port's trace appends it, into its exchanges.
// False, with the line and the reason, when the text is no trace, ends inside a line, holds an
// answer before the first request or a request whose checksum is wrong. An answer keeps the
// checksum it came with: a line fault stays in the trace as it happened.
bool ReadTelegramTrace(std::string_view text, std::vector<STraceExchange>& exchanges,
                       STraceReadError& error);
