/*
 * Checks that work handed over by another thread runs on the main thread while that one waits, and
 * that a shutdown frees a blocked sender.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "device/CMainThreadQueue.h"

TEST(MainThreadQueue, WorkersSendToTheWaitingMainThread) {
    CMainThreadQueue queue;
    std::thread::id ranOn;
    std::atomic<bool> sent{false};
    std::thread worker([&] {
        // Send returns after the work has run, so ranOn is set before sent; Notify then makes
        // WaitUntil test its condition again.
        queue.Send([&] { ranOn = std::this_thread::get_id(); });
        sent = true;
        queue.Notify();
    });
    ASSERT_TRUE(queue.WaitUntil([&] { return sent.load(); }, std::chrono::seconds(5)));
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    int posted = 0;
    queue.Post([&] { ++posted; });
    EXPECT_EQ(posted, 0) << "posted work waits for the main thread";
    EXPECT_EQ(queue.ProcessPending(), 1);
    EXPECT_EQ(posted, 1);
}

TEST(MainThreadQueue, ShutdownReleasesWaitingSenders) {
    CMainThreadQueue queue;
    std::atomic<int> result{-1};
    // A false from Send means the work was not run.
    std::thread worker([&] { result = queue.Send([] {}) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it block in Send
    queue.Shutdown();
    worker.join();
    EXPECT_EQ(result, 0) << "nothing ran, and the sender was not left waiting";
}
