#pragma once

#include <chrono>
#include <functional>
#include <mutex>

// The lock over every device's update progress record and update log. The update thread
// writes them and the front ends read them, each only inside Run, so no one holds the mutex
// longer than a few lines of code; a side that does not get it in time skips its step.
class CProgressLock {
  public:
    using Milliseconds = std::chrono::milliseconds;
    // The update thread's wait before it drops a progress step.
    static constexpr Milliseconds kUpdateThreadWait{10000};
    // A front end's wait to read what the update did.
    static constexpr Milliseconds kFrontEndWait{5000};
    // A look at the record while the window draws its buttons.
    static constexpr Milliseconds kGlanceWait{50};
    // The step of RunPolling between two calls of its between function.
    static constexpr Milliseconds kPollStep{50};

    CProgressLock() = default;
    CProgressLock(const CProgressLock&) = delete;
    CProgressLock& operator=(const CProgressLock&) = delete;

    // Runs fn under the lock; false when the lock was not got within limit (fn did not run).
    bool Run(Milliseconds limit, const std::function<void()>& fn);
    // Runs fn under the lock, waiting as long as it takes.
    void Run(const std::function<void()>& fn);
    // As Run with a limit, but waits in steps of kPollStep and calls between before each one,
    // so a front end keeps its events running meanwhile.
    bool RunPolling(Milliseconds limit, const std::function<void()>& between,
                    const std::function<void()>& fn);

  private:
    std::timed_mutex mutex_;
};
