#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct STelegram;

// Appends one line per telegram to a text file. The file is opened on the first line.
class CTelegramTrace {
  public:
    ~CTelegramTrace();

    void SetFileName(const std::string& fileName);
    const std::string& FileName() const { return fileName_; }
    void SetOn(bool on);
    bool IsOn() const { return on_; }
    void SetSuspended(bool suspended) { suspended_ = suspended; }
    bool IsSuspended() const { return suspended_; }

    // 0, or -70 (the file cannot be opened; the trace switches itself off) or -71.
    int Trace(const STelegram& telegram);

    // Bytes that came in unasked and were dropped, one line as "Drp:" with their count.
    int TraceUnasked(const uint8_t* bytes, std::size_t count);

    static std::string FormatLine(const STelegram& telegram, uint64_t tickCountMs);
    static std::string FormatUnaskedLine(const uint8_t* bytes, std::size_t count,
                                         uint64_t tickCountMs);

  private:
    void CloseFile();
    int WriteLine(const std::string& line);

    std::string fileName_;
    int fd_ = -1;
    bool on_ = false;
    bool suspended_ = false;
};
