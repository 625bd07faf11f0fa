/*
 * Checks the telegram trace at three levels: the text of a single line, the file a trace object
 * writes, and the lines a port leaves behind during an exchange. A trace writes when it is
 * switched on and not suspended, and it opens its file with the first line it writes. Trace errors
 * are returned to a direct caller, but an exchange over the port must not fail because of them.
 * The port tests use a fake bridge driver whose prepared answer stands for the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CTelegramTrace.h"
#include "comm/CommErrors.h"
#include "tests/support/CFakeBridge.h"
#include "tests/support/TelegramBuilder.h"

namespace {
std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps the \r\n line ends as written, which the layout check relies on. A file
    // that can't be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives a test its own empty directory. The process id and test name in the path keep parallel
// runs apart, and SetUp first removes whatever an earlier run with the same path left behind.
class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("quantar-trace-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};
}  // namespace

TEST(TelegramTraceLine, LaysOutEveryField) {
    struct Case {
        STelegram telegram;
        uint64_t tick;
        const char* line;
    } cases[] = {
        {MakeTelegram('$', 0x33, 0xFE, {}), 12345,
         " 12.345    Snd: $ C: 33 L: 00 T: FE    C: AB\r\n"},
        {MakeTelegram('#', 0xC1, 0xFE, {'u'}), 5,
         "  0.005    Snd: # C: C1 L: 01 T: FE    D: 75    C: A8\r\n"},
        {MakeTelegram('!', 0x38, 0xFE, {0x01, 0x02}), 1234567,
         "1234.567    Rcv: ! C: 38 L: 02 T: FE    D: 01 02    C: A4\r\n"},
        {MakeTelegram(':', 0xC2, 0x00, {0x23, 0x00}), 0,
         "  0.000    Rcv: : C: C2 L: 02 T: 00    D: 23 00    C: DF\r\n"},
        {MakeTelegram('x', 0x01, 0x02, {}), 1000,
         "  1.000    ???: x C: 01 L: 00 T: 02    C: 85\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTelegramTrace::FormatLine(c.telegram, c.tick), c.line);
}

TEST_F(TempDir, TraceFileIsOpenedOnFirstLineAndAppended) {
    const auto file = dir_ / "trace.txt";
    { std::ofstream(file) << "earlier\r\n"; }
    CTelegramTrace trace;
    trace.SetFileName(file.string());
    EXPECT_EQ(trace.Trace(MakeTelegram('$', 0x33, 0xFE, {})), err::kSuccess);  // off: nothing
    trace.SetOn(true);
    EXPECT_EQ(trace.Trace(MakeTelegram('$', 0x33, 0xFE, {})), err::kSuccess);
    EXPECT_EQ(trace.Trace(MakeTelegram('!', 0x33, 0xFE, {'Q', 0})), err::kSuccess);
    trace.SetSuspended(true);
    EXPECT_EQ(trace.Trace(MakeTelegram('$', 0x34, 0xFE, {})), err::kSuccess);

    const std::string text = ReadFile(file);
    // The whole text must match, so a line from the call made while the trace was off or from the
    // suspended 0x34 request would fail the test. The earlier line at the front shows that the
    // file is appended to.
    const std::regex layout(
        "earlier\r\n"
        " *[0-9]+\\.[0-9]{3}    Snd: \\$ C: 33 L: 00 T: FE    C: AB\r\n"
        " *[0-9]+\\.[0-9]{3}    Rcv: ! C: 33 L: 02 T: FE    D: 51 00    C: 5B\r\n");
    EXPECT_TRUE(std::regex_match(text, layout)) << text;
}

TEST_F(TempDir, TraceFailuresSwitchOffOrReportButNeverFailAnExchange) {
    CTelegramTrace trace;
    trace.SetFileName((dir_ / "missing" / "trace.txt").string());
    trace.SetOn(true);
    EXPECT_EQ(trace.Trace(MakeTelegram('$', 0x33, 0xFE, {})), err::kTraceOpenFailed);
    // A file that can't be opened switches the trace off, so later telegrams don't try again.
    EXPECT_FALSE(trace.IsOn());

    CTelegramTrace full;
    // On Linux this device opens normally and refuses each write as if the disk were full, which
    // separates a write error from an open error.
    full.SetFileName("/dev/full");
    full.SetOn(true);
    EXPECT_EQ(full.Trace(MakeTelegram('$', 0x33, 0xFE, {})), err::kTraceWriteFailed);

    auto driver = std::make_shared<CFakeBridgeDriver>();
    CKVCommInterfaceFTDI port(driver);
    port.SetPause(0);
    ASSERT_EQ(port.Open(), err::kSuccess);
    port.Trace().SetFileName("/dev/full");
    port.Trace().SetOn(true);
    driver->state->answer = WireBytes(MakeTelegram('!', 0x33, 0xFE, {'Q', 0}));
    STelegram request = MakeTelegram('$', 0x33, 0xFE, {}), received;
    // The trace fails to write during this exchange, yet the caller still gets success.
    EXPECT_EQ(port.Transaction(request, received), err::kSuccess);
}

TEST_F(TempDir, TimedOutAnswerLeavesNoReceiveLine) {
    const auto file = dir_ / "trace.txt";
    auto driver = std::make_shared<CFakeBridgeDriver>();
    CKVCommInterfaceFTDI port(driver);
    port.SetPause(0);
    port.Trace().SetFileName(file.string());
    port.Trace().SetOn(true);
    ASSERT_EQ(port.Open(), err::kSuccess);

    STelegram request = MakeTelegram('$', 0x33, 0xFE, {}), answer;
    EXPECT_EQ(port.Transaction(request, answer), err::kPortTimeout);  // nothing queued
    driver->state->answer = WireBytes(MakeTelegram('!', 0x33, 0xFE, {1}));
    // Spoils just the checksum. The telegram still arrives complete, so it is traced although the
    // exchange reports an error.
    driver->state->answer.back() ^= 0xFF;
    EXPECT_EQ(port.Transaction(request, answer), err::kPortChecksum);

    const std::string text = ReadFile(file);
    // The timed-out exchange leaves one Snd line, and the one with the bad checksum a Snd and a
    // Rcv line, which makes three.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    EXPECT_EQ(text.find("Rcv"), text.rfind("Rcv")) << "one Rcv line, the one with the bad checksum";
}
