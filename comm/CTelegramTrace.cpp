#include "CTelegramTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "comm/CommErrors.h"
#include "comm/TickCount.h"
#include "wire/Telegram.h"

namespace {
void AppendFormat(std::string& line, const char* format, auto... args) {
    char part[64];
    const int n = std::snprintf(part, sizeof part, format, args...);
    if (n > 0)
        line.append(part, static_cast<std::size_t>(n));
}
}  // namespace

CTelegramTrace::~CTelegramTrace() {
    CloseFile();
}

void CTelegramTrace::SetFileName(const std::string& fileName) {
    if (fileName == fileName_)
        return;
    CloseFile();
    fileName_ = fileName;
}

void CTelegramTrace::SetOn(bool on) {
    on_ = on;
    if (!on)
        CloseFile();
}

void CTelegramTrace::CloseFile() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::string CTelegramTrace::FormatLine(const STelegram& telegram, uint64_t tickCountMs) {
    std::string line;
    AppendFormat(line, "%7.3f  ", static_cast<double>(tickCountMs) * 0.001);
    const uint8_t start = telegram.Start();
    const char* direction = telegram::IsRequestStart(start)  ? "  Snd: %c"
                            : telegram::IsAnswerStart(start) ? "  Rcv: %c"
                                                             : "  ???: %c";
    AppendFormat(line, direction, start);
    AppendFormat(line, " C: %02X L: %02X T: %02X", telegram.Command(), telegram.Length(),
                 telegram.Address());
    if (telegram.Length() > 0) {
        line += "    D:";
        for (int i = 0; i < telegram.Length(); ++i)
            AppendFormat(line, " %02X", telegram.Data()[i]);
    }
    AppendFormat(line, "    C: %02X\r\n", telegram.Checksum());
    return line;
}

std::string CTelegramTrace::FormatUnaskedLine(const uint8_t* bytes, std::size_t count,
                                              uint64_t tickCountMs) {
    std::string line;
    AppendFormat(line, "%7.3f  ", static_cast<double>(tickCountMs) * 0.001);
    AppendFormat(line, "  Drp: %zu unasked bytes", count);
    if (count > 0) {
        line += "    D:";
        for (std::size_t i = 0; i < count; ++i)
            AppendFormat(line, " %02X", bytes[i]);
    }
    line += "\r\n";
    return line;
}

int CTelegramTrace::Trace(const STelegram& telegram) {
    if (!on_ || suspended_)
        return err::kSuccess;
    return WriteLine(FormatLine(telegram, SystemTickCountMs()));
}

int CTelegramTrace::TraceUnasked(const uint8_t* bytes, std::size_t count) {
    if (!on_ || suspended_)
        return err::kSuccess;
    return WriteLine(FormatUnaskedLine(bytes, count, SystemTickCountMs()));
}

int CTelegramTrace::WriteLine(const std::string& line) {
    if (fd_ < 0) {
        // Others may read the file while we append; O_APPEND puts every line at the end.
        fd_ = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            on_ = false;
            return err::kTraceOpenFailed;
        }
    }
    const ssize_t written = ::write(fd_, line.data(), line.size());
    if (written != static_cast<ssize_t>(line.size()))
        return err::kTraceWriteFailed;
    return err::kSuccess;
}
