#include "sim/CReplayFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {
constexpr std::size_t kDescribedDataBytes = 16;

// "$ C: 42 L: 01 T: FE D: 00", as the trace shows a telegram, without its time.
std::string Describe(const STelegram& telegram) {
    char part[32];
    std::snprintf(part, sizeof part, "%c C: %02X L: %02X T: %02X", telegram.Start(),
                  telegram.Command(), telegram.Length(), telegram.Address());
    std::string text = part;
    if (telegram.Length() > 0)
        text += " D:";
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
constexpr off_t kMaxTraceBytes = off_t{256} << 20;

bool ReadWhole(const std::string& path, std::string& text, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat node {};
    if (::fstat(fd, &node) != 0 || !S_ISREG(node.st_mode) || node.st_size > kMaxTraceBytes) {
        error = S_ISDIR(node.st_mode)    ? "a folder, no trace file"
                : !S_ISREG(node.st_mode) ? "no regular file"
                                         : "larger than any trace of one run (256 MiB)";
        ::close(fd);
        return false;
    }
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    const int readError = errno;
    ::close(fd);
    if (n < 0) {
        error = std::strerror(readError);
        return false;
    }
    return true;
}

bool SameTelegram(const STelegram& a, const STelegram& b) {
    return a.Size() == b.Size() &&
           std::equal(a.bytes.begin(), a.bytes.begin() + a.Size(), b.bytes.begin());
}
}  // namespace

CReplayFixture::CReplayFixture(std::string name, std::vector<STraceExchange> exchanges,
                               Report report)
    : m_name(std::move(name)), m_exchanges(std::move(exchanges)), m_report(std::move(report)) {}

// A replay that was never asked anything has nothing to say.
CReplayFixture::~CReplayFixture() {
    const std::size_t replayed = Replayed();
    if ((replayed > 0 || Mismatches() > 0) && replayed < m_exchanges.size())
        Tell(Summary());
}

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
    if (m_report)
        m_report(text);
    else
        std::cerr << text << std::endl;
}

std::vector<SSimAnswer> CReplayFixture::Receive(const uint8_t* bytes, std::size_t count) {
    std::vector<SSimAnswer> out;
    std::lock_guard lock(m_mutex);
    m_input.insert(m_input.end(), bytes, bytes + count);
    for (;;) {
        // The host writes nothing but telegrams; a stray byte cannot start one.
        const auto start = std::find_if(m_input.begin(), m_input.end(), telegram::IsRequestStart);
        if (start != m_input.begin()) {
            Tell("Replay " + m_name + ": " + std::to_string(start - m_input.begin()) +
                 " byte(s) written that start no request; skipped.");
            m_input.erase(m_input.begin(), start);
        }
        if (m_input.size() < STelegram::kHeaderSize)
            break;
        const std::size_t size = m_input[2] + STelegram::kOverhead;
        if (m_input.size() < size)
            break;
        STelegram request;
        std::copy_n(m_input.begin(), size, request.bytes.begin());
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(size));
        Answer(request, out);
    }
    return out;
}

void CReplayFixture::Answer(const STelegram& request, std::vector<SSimAnswer>& out) {
    if (m_next >= m_exchanges.size()) {
        ++m_mismatches;
        Tell("Replay " + m_name + ": the request " + Describe(request) +
             " comes after the last one of the trace (line " +
             std::to_string(m_exchanges.empty() ? 0 : m_exchanges.back().request.line) +
             "); no answer.");
        return;
    }
    const STraceExchange& next = m_exchanges[m_next];
    if (!SameTelegram(request, next.request.telegram)) {
        ++m_mismatches;
        Tell("Replay " + m_name + ": the request " + Describe(request) +
             " is not the one the trace holds next, at line " + std::to_string(next.request.line) +
             " (" + Describe(next.request.telegram) + "); no answer.");
        return;
    }
    ++m_next;
    for (const STracedTelegram& answer : next.answers)
        if (!answer.unreadable)
            out.push_back(
                {std::vector<uint8_t>(answer.telegram.bytes.begin(),
                                      answer.telegram.bytes.begin() +
                                          static_cast<std::ptrdiff_t>(answer.telegram.Size())),
                 0});
}

// The recorded answers after a restart follow in the trace; only a request cut short is lost.
void CReplayFixture::Restart() {
    std::lock_guard lock(m_mutex);
    m_input.clear();
}

std::size_t CReplayFixture::Replayed() const {
    std::lock_guard lock(m_mutex);
    return m_next;
}

std::size_t CReplayFixture::Mismatches() const {
    std::lock_guard lock(m_mutex);
    return m_mismatches;
}

std::string CReplayFixture::Summary() const {
    std::lock_guard lock(m_mutex);
    std::string text = "Replay " + m_name + ": " + std::to_string(m_next) + " of " +
                       std::to_string(m_exchanges.size()) + " recorded request(s) answered";
    if (m_next < m_exchanges.size())
        text += "; the one at line " + std::to_string(m_exchanges[m_next].request.line) +
                " and those after it were not asked for";
    if (m_mismatches > 0)
        text += "; " + std::to_string(m_mismatches) + " request(s) not in the trace";
    return text + ".";
}
