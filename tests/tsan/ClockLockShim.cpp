// Linked into every program of a ThreadSanitizer build.
//
// libstdc++ takes std::timed_mutex::try_lock_for and try_lock_until on the steady clock
// through pthread_mutex_clocklock, which the sanitizer of GCC 12 and clang 14 does not
// intercept: it never sees such a lock taken and reports every access under it as a race.
// This definition takes the place of the C library's and locks through
// pthread_mutex_timedlock, which the sanitizer does intercept, with the deadline moved onto
// the real-time clock.
#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace {
constexpr long kNanosecondsPerSecond = 1000000000L;

timespec Add(timespec a, long seconds, long nanoseconds) {
    a.tv_sec += seconds;
    a.tv_nsec += nanoseconds;
    while (a.tv_nsec >= kNanosecondsPerSecond) {
        a.tv_nsec -= kNanosecondsPerSecond;
        ++a.tv_sec;
    }
    while (a.tv_nsec < 0) {
        a.tv_nsec += kNanosecondsPerSecond;
        --a.tv_sec;
    }
    return a;
}
}  // namespace

extern "C" int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock,
                                       const timespec* deadline) {
    if (clock == CLOCK_REALTIME)
        return pthread_mutex_timedlock(mutex, deadline);
    if (clock != CLOCK_MONOTONIC)
        return EINVAL;
    timespec now{};
    timespec realNow{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_REALTIME, &realNow);
    // The time left, counted from the real-time clock's now.
    const timespec realDeadline =
        Add(realNow, deadline->tv_sec - now.tv_sec, deadline->tv_nsec - now.tv_nsec);
    return pthread_mutex_timedlock(mutex, &realDeadline);
}

// The build's suppressions, so a plain run of a test or of ctest needs no environment.
// TSAN_OPTIONS still adds to them.
extern "C" const char* __tsan_default_options() {
    return "suppressions=" QUANTAR_TSAN_SUPPRESSIONS " second_deadlock_stack=1";
}
