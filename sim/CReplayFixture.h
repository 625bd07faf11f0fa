#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimWireEnd.h"
#include "sim/TelegramTraceReader.h"

// A fixture that is a recorded telegram trace: each request the host sends must be the next
// recorded one, and is answered with what was received after it. Any other request is
// reported, with the line of the trace it differs from, and gets no answer, as from a silent
// fixture. It writes nothing but its reports. Thread-safe.
class CReplayFixture : public CSimWireEnd {
  public:
    using Report = std::function<void(const std::string&)>;

    // name stands for the trace in the reports, e.g. its file name.
    CReplayFixture(std::string name, std::vector<STraceExchange> exchanges, Report report);
    // Says how much of the trace was never asked for, when it was asked anything.
    ~CReplayFixture() override;

    // Reads a trace file. Null, with the reason and the line, when it cannot be read or is no
    // trace; nothing of it is replayed then.
    static std::shared_ptr<CReplayFixture> Load(const std::string& path, Report report,
                                                std::string& error);

    std::vector<SSimAnswer> Receive(const uint8_t* bytes, std::size_t count) override;
    void Restart() override;
    bool Unplugged() const override { return false; }
    void PlugIn() override {}

    std::size_t Exchanges() const { return exchanges_.size(); }
    std::size_t Replayed() const;    // recorded requests asked for and answered
    std::size_t Mismatches() const;  // requests the trace did not hold next
    std::string Summary() const;

  private:
    void Answer(const STelegram& request, std::vector<SSimAnswer>& out);  // mutex held
    void Tell(const std::string& text) const;

    const std::string name_;
    const std::vector<STraceExchange> exchanges_;
    const Report report_;

    mutable std::mutex mutex_;
    std::vector<uint8_t> input_;  // request bytes not framed yet
    std::size_t next_ = 0;        // the recorded exchange the next request must match
    std::size_t mismatches_ = 0;
};
