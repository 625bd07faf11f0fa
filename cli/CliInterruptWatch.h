#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

#include "device/CMainThreadQueue.h"

// Ctrl-C, SIGTERM and SIGHUP (the terminal closed, the SSH link dropped) taken by a thread of
// its own, so a wait on the main thread hears of each. Made before any other thread starts, so
// none of them takes the signal.
//
// While it lives, a closed pipe or terminal ends nothing either: SIGPIPE is ignored, so a write
// to it only fails and its text is dropped. It stays ignored after: what the command still
// prints at its end must not kill it once the fixture's update has run.
class CInterruptWatch {
  public:
    CInterruptWatch() {
        signal(SIGPIPE, SIG_IGN);
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        sigaddset(&signals_, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    }
    ~CInterruptWatch() {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    CInterruptWatch(const CInterruptWatch&) = delete;
    CInterruptWatch& operator=(const CInterruptWatch&) = delete;

    // Once; the waves of an update each ask again.
    void Start(CMainThreadQueue& queue) {
        if (thread_.joinable())
            return;
        thread_ = std::thread([this, &queue] {
            const timespec wait{0, 200'000'000};
            while (!done_) {
                if (const int taken = sigtimedwait(&signals_, nullptr, &wait); taken > 0) {
                    if (taken != SIGINT)
                        ++stops_;  // counted before the press, so a reader sees both
                    ++presses_;
                    queue.Notify();
                }
            }
        });
    }
    int Presses() const { return presses_; }
    // Of them SIGTERM and SIGHUP: the system or a closed terminal, with nobody to ask.
    int Stops() const { return stops_; }

  private:
    sigset_t signals_;
    std::thread thread_;
    std::atomic<bool> done_{false};
    std::atomic<int> presses_{0};
    std::atomic<int> stops_{0};
};
