// Feeds random text to the telegram trace reader as a --replay file; a trace it takes is then
// replayed, each recorded request sent as the host would, and must give back what it holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "sim/CReplayFixture.h"
#include "sim/TelegramTraceReader.h"

namespace {
// Unlike assert, this also stops the run in a build with NDEBUG set.
void Check(bool holds) {
    if (!holds)
        std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<STraceExchange> exchanges;
    STraceReadError error;
    if (!ReadTelegramTrace(text, exchanges, error)) {
        const std::size_t lines =
            static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        Check(error.line >= 1 && static_cast<std::size_t>(error.line) <= lines + 1);
        // A refused trace must say why and must not hand over the exchanges read before the error.
        Check(!error.text.empty() && exchanges.empty());
        return 0;
    }
    Check(!exchanges.empty());
    int line = 0;
    std::vector<uint8_t> expected;
    for (const STraceExchange& exchange : exchanges) {
        Check(exchange.request.line > line && exchange.request.telegram.ChecksumValid());
        line = exchange.request.line;
        for (const STracedTelegram& answer : exchange.answers) {
            Check(answer.line > line);
            line = answer.line;
            // Dropped is tested first, so such an answer counts with its raw bytes even if it is
            // marked unreadable too. An answer that is only unreadable adds nothing.
            if (answer.dropped)
                expected.insert(expected.end(), answer.droppedBytes.begin(),
                                answer.droppedBytes.end());
            else if (!answer.unreadable)
                expected.insert(expected.end(), answer.telegram.bytes.begin(),
                                answer.telegram.bytes.begin() +
                                    static_cast<std::ptrdiff_t>(answer.telegram.Size()));
        }
    }

    CReplayFixture replay("fuzz", exchanges, [](const std::string&) {});
    std::vector<uint8_t> answered;
    // Answers are joined across all requests, so the comparison covers the bytes and their order,
    // not how they were grouped.
    for (const STraceExchange& exchange : exchanges) {
        const STelegram& request = exchange.request.telegram;
        for (const SSimAnswer& answer : replay.Receive(request.bytes.data(), request.Size()))
            answered.insert(answered.end(), answer.bytes.begin(), answer.bytes.end());
    }
    Check(answered == expected);
    Check(replay.Replayed() == exchanges.size() && replay.Mismatches() == 0);
    // Past its end the trace answers nothing.
    const STelegram& first = exchanges.front().request.telegram;
    // The left side runs first, so the count is read after the extra request: it must get no
    // answer and raise the mismatches from 0 to 1.
    Check(replay.Receive(first.bytes.data(), first.Size()).empty() && replay.Mismatches() == 1);
    return 0;
}
