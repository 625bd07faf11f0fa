// The checks that make every test over the simulated fixture fail on a protocol error.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "comm/CommErrors.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/SimConnection.h"
#include "tests/support/SimProtocolCheck.h"

namespace {

// A wrong request: the manufacturer asked with a data byte it does not take.
void SendWrongRequest(CSimFixture& fixture) {
    const uint8_t checksum = static_cast<uint8_t>(0x100 - (('$' + 0x33 + 1 + 0xFE) & 0xFF));
    const uint8_t request[] = {'$', 0x33, 1, 0xFE, 0, checksum};
    (void)fixture.Receive(request, sizeof request);
}

TEST(SimProtocolCheck, FixtureCheckFailsTheRunningTestAndNamesTheError) {
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        SSimConnection c(CurrentFixture());
        SendWrongRequest(*c.fixture);
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("length 1, expected 0"),
              std::string::npos)
        << failures.GetTestPartResult(0).message();

    SSimConnection quiet(CurrentFixture());
    std::string text;
    EXPECT_EQ(quiet.comm->ReadManufacturer(text), err::kSuccess);
}

// Run only by the next test, in a process of its own: a protocol error with no fixture check
// around it.
TEST(SimProtocolCheck, DISABLED_WrongRequestOutsideAnyFixture) {
    CSimFixture fixture(CurrentFixture());
    SendWrongRequest(fixture);
}

TEST(SimProtocolCheck, AnyTestOfTheProgramFailsOnAProtocolError) {
    // Through the shell, so this program's own path, not /proc/self/exe.
    const std::string command =
        "'" + std::filesystem::read_symlink("/proc/self/exe").string() +
        "' --gtest_also_run_disabled_tests "
        "--gtest_filter=SimProtocolCheck.DISABLED_WrongRequestOutsideAnyFixture 2>&1";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char chunk[512];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, child))
        output.append(chunk, n);
    const int status = ::pclose(child);
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("[  FAILED  ] SimProtocolCheck.DISABLED_WrongRequestOutsideAnyFixture"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("length 1, expected 0"), std::string::npos) << output;
}

}  // namespace
