#include "CMainThreadQueue.h"

#include <algorithm>

CMainThreadQueue::CMainThreadQueue() : mainThread_(std::this_thread::get_id()) {}

void CMainThreadQueue::SetWakeUp(std::function<void()> wakeUp) {
    std::lock_guard lock(mutex_);
    wakeUp_ = std::move(wakeUp);
}

bool CMainThreadQueue::Send(const std::function<void()>& task) {
    if (OnMainThread()) {
        task();
        return true;
    }
    bool done = false;
    std::function<void()> wakeUp;
    {
        std::unique_lock lock(mutex_);
        if (shutDown_)
            return false;
        tasks_.push_back({task, &done, std::this_thread::get_id()});
        wakeUp = wakeUp_;
    }
    changed_.notify_all();
    if (wakeUp)
        wakeUp();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done || shutDown_; });
    return done;
}

void CMainThreadQueue::Post(std::function<void()> task) {
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(mutex_);
        if (shutDown_)
            return;
        tasks_.push_back({std::move(task), nullptr});
        wakeUp = wakeUp_;
    }
    changed_.notify_all();
    if (wakeUp)
        wakeUp();
}

int CMainThreadQueue::ProcessPending() {
    int ran = 0;
    for (;;) {
        STask task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty() || shutDown_)
                return ran;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        if (task.done)
            runningSenders_.push_back(task.sender);
        task.run();
        ++ran;
        if (task.done) {
            runningSenders_.pop_back();
            {
                std::lock_guard lock(mutex_);
                *task.done = true;
            }
            changed_.notify_all();
        }
    }
}

bool CMainThreadQueue::WaitUntil(const std::function<bool()>& done,
                                 std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        ProcessPending();
        std::unique_lock lock(mutex_);
        // Checked under the lock: a Notify after the check is not lost.
        if (done())
            return true;
        if (!tasks_.empty() && !shutDown_)
            continue;
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
            lock.unlock();
            ProcessPending();
            return done();
        }
    }
}

bool CMainThreadQueue::SendRunning(std::thread::id sender) const {
    return std::find(runningSenders_.begin(), runningSenders_.end(), sender) !=
           runningSenders_.end();
}

void CMainThreadQueue::Notify() {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

void CMainThreadQueue::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        tasks_.clear();
    }
    changed_.notify_all();
}
