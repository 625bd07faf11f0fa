#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs work on the front end's main thread. Workers Send (and wait until it ran) or Post;
// the main thread runs the queue whenever it waits, so a worker blocked in Send can finish
// while the main thread waits for that worker.
class CMainThreadQueue {
  public:
    CMainThreadQueue();  // the constructing thread is the main thread

    bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }
    // Called from any thread whenever work was queued, so an event loop can wake up.
    void SetWakeUp(std::function<void()> wakeUp);

    // Runs task on the main thread and waits for it; on the main thread it runs at once.
    // After Shutdown nothing more runs and Send returns false.
    bool Send(const std::function<void()>& task);
    void Post(std::function<void()> task);

    // Main thread: runs what is queued; returns how many tasks ran.
    int ProcessPending();
    // Main thread: runs the queue until done() or the time-out; true when done() held.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Main thread: true while a Send of that thread runs here, further down the stack. Such a
    // sender goes on only after whatever runs above its task has returned.
    bool SendRunning(std::thread::id sender) const;
    // Wakes a WaitUntil so it checks its condition again; any thread.
    void Notify();
    // Ends the queue: queued work is dropped and waiting senders return.
    void Shutdown();

  private:
    struct STask {
        std::function<void()> run;
        bool* done = nullptr;  // set for Send
        std::thread::id sender;
    };

    std::thread::id mainThread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<STask> tasks_;
    std::function<void()> wakeUp_;
    bool shutDown_ = false;
    std::vector<std::thread::id> runningSenders_;  // main thread only
};
