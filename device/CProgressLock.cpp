#include "device/CProgressLock.h"

bool CProgressLock::Run(Milliseconds limit, const std::function<void()>& fn) {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!lock.try_lock_for(limit))
        return false;
    fn();
    return true;
}

void CProgressLock::Run(const std::function<void()>& fn) {
    std::lock_guard lock(mutex_);
    fn();
}

bool CProgressLock::RunPolling(Milliseconds limit, const std::function<void()>& between,
                               const std::function<void()>& fn) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            between();
            if (lock.try_lock_for(kPollStep))
                break;
            if (std::chrono::steady_clock::now() - start >= limit)
                return false;
        }
    }
    fn();
    return true;
}
