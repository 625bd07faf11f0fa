#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// For a test of code that must never wait for a FIFO: should the code block in its open
// (which waits for a writer), the FIFO's other end is opened after a grace time and closed
// again. The open then returns and its read meets the end, so a test of such code fails on
// what it read instead of hanging the suite.
class CFifoUnblocker {
  public:
    explicit CFifoUnblocker(std::string path,
                            std::chrono::milliseconds grace = std::chrono::seconds(3))
        : path_(std::move(path)), thread_([this, grace] { Run(grace); }) {}
    ~CFifoUnblocker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    CFifoUnblocker(const CFifoUnblocker&) = delete;
    CFifoUnblocker& operator=(const CFifoUnblocker&) = delete;

    // True once a reader waited for a writer and had to be let go.
    bool Unblocked() const { return unblocked_; }

  private:
    void Run(std::chrono::milliseconds grace) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, grace, [this] { return stop_; }))
            return;
        while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; })) {
            // Without a reader this fails with ENXIO; with one, the reader's open returns.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                unblocked_ = true;
                ::close(fd);
            }
        }
    }

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> unblocked_{false};
    std::thread thread_;
};
