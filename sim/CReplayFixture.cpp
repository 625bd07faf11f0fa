/*
 * Plays a recorded trace back to the host in place of a fixture. Load turns the trace file into a
 * list of exchanges; Receive gathers the host's bytes in input_, cuts whole requests off it and
 * hands each to Answer, which compares it with exchanges_[next_]. Only a match moves next_ on, so
 * the trace is replayed strictly in order. mutex_ guards input_, next_ and mismatches_. It is held
 * while Receive reports a problem, so the report function must not call back into methods of the
 * same object that lock it.
 */
#include "sim/CReplayFixture.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "wire/RegularFile.h"

namespace {
constexpr std::size_t kDescribedDataBytes = 16;

// "$ C: 42 L: 01 T: FE D: 00", as the trace shows a telegram, without its time.
std::string Describe(const STelegram& telegram) {
    // The longest text, such as "$ C: 42 L: 01 T: FE", takes 19 characters and the closing zero.
    char part[32];
    std::snprintf(part, sizeof part, "%c C: %02X L: %02X T: %02X", telegram.Start(),
                  telegram.Command(), telegram.Length(), telegram.Address());
    std::string text = part;
    if (telegram.Length() > 0)
        text += " D:";
    // With 20 data bytes the first 16 are shown, followed by " ...".
    const std::size_t shown = std::min<std::size_t>(telegram.Length(), kDescribedDataBytes);
    for (std::size_t i = 0; i < shown; ++i) {
        std::snprintf(part, sizeof part, " %02X", telegram.Data()[i]);
        text += part;
    }
    if (shown < telegram.Length())
        text += " ...";
    return text;
}

// A trace of one run is a few megabytes at most.
constexpr std::size_t kMaxTraceBytes = std::size_t{256} << 20;

bool ReadWhole(const std::string& path, std::string& text, std::string& error) {
    QByteArray bytes;
    switch (ReadRegularFile(path, kMaxTraceBytes, bytes, error)) {
        case EFileRead::kRead:
            text = bytes.toStdString();
            return true;
        // The size in this text is written out by hand and has to follow kMaxTraceBytes. In the
        // other failures the reason set by ReadRegularFile is kept.
        case EFileRead::kTooLarge:
            error = "larger than any trace of one run (256 MiB)";
            return false;
        case EFileRead::kNotRegular:  // a folder, a FIFO, a device: said as what it is
        case EFileRead::kMissing:
        case EFileRead::kFailed:
            return false;
    }
    return false;
}

// The sizes are compared first so that std::equal stays inside both telegrams; array bytes past
// Size() do not count.
bool SameTelegram(const STelegram& a, const STelegram& b) {
    return a.Size() == b.Size() &&
           std::equal(a.bytes.begin(), a.bytes.begin() + a.Size(), b.bytes.begin());
}
}  // namespace

CReplayFixture::CReplayFixture(std::string name, std::vector<STraceExchange> exchanges,
                               Report report)
    : name_(std::move(name)), exchanges_(std::move(exchanges)), report_(std::move(report)) {}

// A replay that was never asked anything has nothing to say.
CReplayFixture::~CReplayFixture() {
    // Replayed, Mismatches and Summary each take mutex_, so it must not be held here. A trace
    // replayed to its end gives no summary even with mismatches, as Answer told each of those when
    // it came.
    const std::size_t replayed = Replayed();
    if ((replayed > 0 || Mismatches() > 0) && replayed < exchanges_.size())
        Tell(Summary());
}

// On failure error becomes a whole sentence with the path, and for a malformed trace also the
// line, so the caller can show it unchanged.
std::shared_ptr<CReplayFixture> CReplayFixture::Load(const std::string& path, Report report,
                                                     std::string& error) {
    std::string text;
    if (!ReadWhole(path, text, error)) {
        error = "Replay " + path + ": " + error + ".";
        return nullptr;
    }
    std::vector<STraceExchange> exchanges;
    STraceReadError fault;
    if (!ReadTelegramTrace(text, exchanges, fault)) {
        error = "Replay " + path + " line " + std::to_string(fault.line) + ": " + fault.text +
                ". Nothing is replayed.";
        return nullptr;
    }
    return std::make_shared<CReplayFixture>(path, std::move(exchanges), std::move(report));
}

void CReplayFixture::Tell(const std::string& text) const {
    if (report_)
        report_(text);
    else
        std::cerr << text << std::endl;
}

// A request may arrive in pieces over several calls, and one call may complete several requests.
// The answers of all those completed are returned together; an unfinished one waits in input_.
std::vector<SSimAnswer> CReplayFixture::Receive(const uint8_t* bytes, std::size_t count) {
    std::vector<SSimAnswer> out;
    std::lock_guard lock(mutex_);
    input_.insert(input_.end(), bytes, bytes + count);
    for (;;) {
        // The host writes nothing but telegrams; a stray byte cannot start one.
        const auto start = std::find_if(input_.begin(), input_.end(), telegram::IsRequestStart);
        // If no byte can start a request, start is the end of input_ and all of it is dropped.
        if (start != input_.begin()) {
            Tell("Replay " + name_ + ": " + std::to_string(start - input_.begin()) +
                 " byte(s) written that start no request; skipped.");
            input_.erase(input_.begin(), start);
        }
        // The length byte at index 2 may only be read once the header is complete.
        if (input_.size() < STelegram::kHeaderSize)
            break;
        const std::size_t size = input_[2] + STelegram::kOverhead;
        if (input_.size() < size)
            break;
        STelegram request;
        std::copy_n(input_.begin(), size, request.bytes.begin());
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(size));
        Answer(request, out);
    }
    return out;
}

// Called with a complete request. One that does not fit is counted and reported but leaves next_
// where it is: if the trace holds A then B and the host sends A, C, B, then A and B are answered
// and C is one mismatch.
void CReplayFixture::Answer(const STelegram& request, std::vector<SSimAnswer>& out) {
    // Also guards the indexing below. The line reported is that of the last recorded request, or 0
    // for an empty trace.
    if (next_ >= exchanges_.size()) {
        ++mismatches_;
        Tell("Replay " + name_ + ": the request " + Describe(request) +
             " comes after the last one of the trace (line " +
             std::to_string(exchanges_.empty() ? 0 : exchanges_.back().request.line) +
             "); no answer.");
        return;
    }
    const STraceExchange& next = exchanges_[next_];
    if (!SameTelegram(request, next.request.telegram)) {
        ++mismatches_;
        Tell("Replay " + name_ + ": the request " + Describe(request) +
             " is not the one the trace holds next, at line " + std::to_string(next.request.line) +
             " (" + Describe(next.request.telegram) + "); no answer.");
        return;
    }
    // An exchange recorded without answers counts as replayed too.
    ++next_;
    // The answers go out with a delay of 0, so the recorded timing is not reproduced. Dropped
    // bytes are sent as they were, while an unreadable answer is left out.
    for (const STracedTelegram& answer : next.answers)
        if (answer.dropped)
            out.push_back({answer.droppedBytes, 0});  // the host drops them again
        else if (!answer.unreadable)
            out.push_back(
                {std::vector<uint8_t>(answer.telegram.bytes.begin(),
                                      answer.telegram.bytes.begin() +
                                          static_cast<std::ptrdiff_t>(answer.telegram.Size())),
                 0});
}

// The recorded answers after a restart follow in the trace; only a request cut short is lost.
void CReplayFixture::Restart() {
    std::lock_guard lock(mutex_);
    input_.clear();
}

// As requests are matched strictly in order, the index of the next exchange is also the number
// answered.
std::size_t CReplayFixture::Replayed() const {
    std::lock_guard lock(mutex_);
    return next_;
}

std::size_t CReplayFixture::Mismatches() const {
    std::lock_guard lock(mutex_);
    return mismatches_;
}

std::string CReplayFixture::Summary() const {
    std::lock_guard lock(mutex_);
    std::string text = "Replay " + name_ + ": " + std::to_string(next_) + " of " +
                       std::to_string(exchanges_.size()) + " recorded request(s) answered";
    // Only while next_ is inside the list is there an exchange whose line can be named.
    if (next_ < exchanges_.size())
        text += "; the one at line " + std::to_string(exchanges_[next_].request.line) +
                " and those after it were not asked for";
    if (mismatches_ > 0)
        text += "; " + std::to_string(mismatches_) + " request(s) not in the trace";
    return text + ".";
}
