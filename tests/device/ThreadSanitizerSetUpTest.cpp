// The sanitizer set-up itself: under ThreadSanitizer, the timed locks that guard the update
// progress must be seen, or every test over them reports races that are none, and a race
// beside such a lock must still be reported.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#if defined(__SANITIZE_THREAD__)
#define QUANTAR_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUANTAR_TSAN 1
#endif
#endif

namespace {
struct SShared {
    std::timed_mutex mutex;
    int value = 0;
};

// Both threads change the value; the first one always under the timed lock.
void ChangeFromTwoThreads(SShared& shared, bool secondLocks) {
    auto locked = [&shared] {
        for (int i = 0; i < 1000; ++i) {
            while (!shared.mutex.try_lock_for(std::chrono::milliseconds(50))) {
            }
            ++shared.value;
            shared.mutex.unlock();
        }
    };
    std::thread first(locked);
    std::thread second([&] {
        if (secondLocks)
            locked();
        else
            for (int i = 0; i < 1000; ++i)
                ++shared.value;
    });
    first.join();
    second.join();
}
}  // namespace

TEST(ThreadSanitizerSetUp, TimedLocksAreSeen) {
#ifndef QUANTAR_TSAN
    GTEST_SKIP() << "not a ThreadSanitizer build";
#endif
    // A report here makes the whole program fail at its exit.
    SShared shared;
    ChangeFromTwoThreads(shared, true);
    EXPECT_EQ(shared.value, 2000);
}

TEST(ThreadSanitizerSetUp, ARaceBesideATimedLockIsReported) {
#ifndef QUANTAR_TSAN
    GTEST_SKIP() << "not a ThreadSanitizer build";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SShared shared;
            ChangeFromTwoThreads(shared, false);
            std::exit(0);
        },
        testing::ExitedWithCode(66), "ThreadSanitizer: data race");
}
