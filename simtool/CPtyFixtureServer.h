#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/CSimFixture.h"

struct SPtyServerOptions {
    std::string linkPath;  // non-empty: a symbolic link that always points at the current pty
    int replugMs = -1;     // after an unplug fault: serve again on a new pty after this long
    std::string imageDir;  // non-empty: programmed images are written here on exit
    bool exitOnStdinEof = false;
};

// Serves one simulated fixture (a model or a replayed trace) on a pseudo-terminal: what the
// host writes to the slave side goes to the fixture, its answers come back with the delays of
// the model. An unplug fault closes the pty, which the host sees as a vanished port.
class CPtyFixtureServer {
  public:
    CPtyFixtureServer(std::shared_ptr<CSimWireEnd> fixture, SPtyServerOptions options,
                      std::ostream& out);
    ~CPtyFixtureServer();

    // Runs until stopFd becomes readable (a signalfd) or the fixture is unplugged for good.
    // Returns the exit code.
    int Run(int stopFd, std::string& error);

  private:
    using Clock = std::chrono::steady_clock;
    struct SPiece {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
    };

    bool OpenPty(std::string& error);
    void ClosePty();
    bool Serve(int stopFd, std::string& error);  // false: stop
    void TakeInput();
    bool SendDue();  // false when the pty is gone
    int NextWaitMs() const;
    void WriteImages() const;

    const std::shared_ptr<CSimWireEnd> end_;
    const std::shared_ptr<CSimFixture> fixture_;  // the model; none for a replay
    const SPtyServerOptions options_;
    std::ostream& out_;
    int master_ = -1;
    int slave_ = -1;  // held, so the master never sees a hang-up between the host's opens
    std::deque<SPiece> pending_;
    Clock::time_point lastDue_{};
};
