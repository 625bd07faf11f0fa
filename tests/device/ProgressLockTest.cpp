// The progress lock: a side that does not get it in time skips its step, and the window's
// wait keeps its events running until the lock is free.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "device/CProgressLock.h"

namespace {
using std::chrono::milliseconds;

// Holds the lock on a thread of its own until Release.
class CHolder {
  public:
    explicit CHolder(CProgressLock& lock)
        : thread_([this, &lock] {
              lock.Run([this] {
                  held_.set_value();
                  release_.get_future().wait();
              });
          }) {
        held_.get_future().wait();
    }
    ~CHolder() {
        Release();
        thread_.join();
    }
    void Release() {
        if (!released_) {
            released_ = true;
            release_.set_value();
        }
    }

  private:
    std::promise<void> held_;
    std::promise<void> release_;
    bool released_ = false;
    std::thread thread_;
};
}  // namespace

TEST(ProgressLock, AFreeLockRunsAtOnce) {
    CProgressLock lock;
    int runs = 0;
    int between = 0;
    EXPECT_TRUE(lock.Run(milliseconds(0), [&] { ++runs; }));
    EXPECT_TRUE(lock.RunPolling(
        milliseconds(0), [&] { ++between; }, [&] { ++runs; }));
    lock.Run([&] { ++runs; });
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(between, 0) << "no events run when the lock is free";
}

TEST(ProgressLock, AHeldLockSkipsTheStepAfterItsLimit) {
    CProgressLock lock;
    CHolder holder(lock);
    bool ran = false;
    int between = 0;
    EXPECT_FALSE(lock.Run(milliseconds(1), [&] { ran = true; }));
    EXPECT_FALSE(lock.RunPolling(
        milliseconds(1), [&] { ++between; }, [&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_GE(between, 1) << "events run while waiting";
    holder.Release();
    EXPECT_TRUE(lock.Run(CProgressLock::kFrontEndWait, [&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(ProgressLock, PollingTakesTheLockOnceItIsFreed) {
    CProgressLock lock;
    CHolder holder(lock);
    int between = 0;
    bool ran = false;
    // The events run while waiting are what frees the lock here.
    EXPECT_TRUE(lock.RunPolling(
        CProgressLock::kFrontEndWait,
        [&] {
            ++between;
            holder.Release();
        },
        [&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_GE(between, 1);
}
