#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "cli/CliUpdateRun.h"

// How the updates are shown: one line a fixture redrawn in place when several update on a
// terminal, else their lines as they come with a progress line every tenth.
class CUpdateView {
  public:
    CUpdateView(CCliSession& session, std::vector<SDeviceRun*> runs);
    ~CUpdateView();
    CUpdateView(const CUpdateView&) = delete;
    CUpdateView& operator=(const CUpdateView&) = delete;

    bool Several() const { return several_; }
    bool Live() const { return live_; }

    // A line of the run's update log.
    void Line(SDeviceRun& run, const std::string& text);
    void Progress(SDeviceRun& run);
    void Ended();
    void Close();

  private:
    static std::string ProgressText(const SDeviceRun& run);
    std::string LiveLine(const SDeviceRun& run) const;
    void Erase();
    void Draw(bool now);

    CCliSession& session_;
    std::vector<SDeviceRun*> runs_;
    bool several_ = false;
    bool live_ = false;
    bool bar_ = false;
    int drawn_ = 0;  // lines of the live view on the terminal now
    std::chrono::steady_clock::time_point lastDraw_;
};
