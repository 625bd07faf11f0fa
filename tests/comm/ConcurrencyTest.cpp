/*
 * Runs four threads of blocking reads over one simulated connection and checks both the answers
 * and the telegram traffic. A wrong result or text only raises a shared atomic counter, which the
 * main thread compares with zero after joining. The lambdas hold references to locals of the test,
 * so the joins must come before it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "comm/CommErrors.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/SimConnection.h"
#include "wire/ProgramIds.h"

// Several threads share one connection, as a device's job, version check and update threads
// do; the lock hands the line over telegram by telegram.
TEST(Concurrency, ThreadsTakeTurnsOnOneConnection) {
    SSimConnection c(CurrentFixture());
    std::atomic<int> failures{0};
    auto check = [&](bool ok) {
        if (!ok)
            ++failures;
    };
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < 40; ++i) {
            std::string text;
            check(c.comm->ReadManufacturer(text) == 0 && text == "Quantar Lighting");
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 40; ++i) {
            uint16_t address = 0;
            check(c.comm->ReadDMXAddress(address) == 0 && address == 17);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 10; ++i) {
            std::string log;
            check(c.comm->ReadServiceLog(0, log) == 0 && log == "boot ok\r\nlamp hours 12\r\n");
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i) {
            SVersionInfoBlock block;
            check(c.comm->ReadVersionInfo(pgm::kMainProgram, block) == 0 && block.Part(2) == 74);
        }
    });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    // A service log read takes three telegrams and the other reads one, so 40 + 40 + 30 + 20 makes
    // 130. A repeated or lost request would change the sum.
    EXPECT_EQ(c.fixture->ReceivedTelegrams().size(), 40u + 40u + 10u * 3u + 20u);
}
