/*
 * Checks how bytes that arrived without being asked for are cleared away and recorded. The first
 * test formats the trace line directly; the second runs a port over a fake bridge, places bytes in
 * its receive buffer before each send, and compares the whole trace file with the expected order
 * of lines.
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

TEST(UnaskedBytes, TraceLineCountsAndListsThem) {
    // The time is given in milliseconds and printed in seconds: 12345 becomes 12.345 and 5 becomes
    // 0.005.
    const uint8_t bytes[] = {0x21, 0x42, 0x00, 0xFC, 0xE1};
    EXPECT_EQ(CTelegramTrace::FormatUnaskedLine(bytes, 5, 12345),
              " 12.345    Drp: 5 unasked bytes    D: 21 42 00 FC E1\r\n");
    // The length argument decides how much is listed, so only the first of the five bytes appears.
    EXPECT_EQ(CTelegramTrace::FormatUnaskedLine(bytes, 1, 5),
              "  0.005    Drp: 1 unasked bytes    D: 21\r\n");
}

// What waits unread before a send is dropped and traced; the request and its answer go as
// before, through the transaction and the send-only alike.
TEST(UnaskedBytes, WhatWaitsBeforeASendIsDroppedAndTraced) {
    // The process id keeps test processes that run at the same time from sharing a trace file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("quantar-unasked-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(file);
    auto driver = std::make_shared<CFakeBridgeDriver>();
    auto& state = *driver->state;
    CKVCommInterfaceFTDI port(driver);
    port.SetPause(0);
    port.Trace().SetFileName(file.string());
    port.Trace().SetOn(true);
    ASSERT_EQ(port.Open(), err::kSuccess);

    const auto late = WireBytes(MakeTelegram('!', 0x33, 0xFE, {'Q', 0}));
    // Taken for the answer, this telegram would give command 0x33 instead of 0x34. It is 7 bytes
    // long: six fixed ones and a last byte that the pattern below leaves open.
    state.rx.assign(late.begin(), late.end());
    state.answer = WireBytes(MakeTelegram('!', 0x34, 0xFE, {'D', 0}));
    STelegram request = MakeTelegram('$', 0x34, 0xFE, {}), answer;
    ASSERT_EQ(port.Transaction(request, answer), err::kSuccess);
    EXPECT_EQ(answer.Command(), 0x34);
    EXPECT_EQ(state.tx, WireBytes(request));

    state.rx.assign({0x55, 0x66});
    STelegram identify = MakeTelegram('$', 0x88, 0xFE, {1});
    ASSERT_EQ(port.SendOnly(identify), err::kSuccess);
    EXPECT_TRUE(state.rx.empty());

    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    // The pattern must match the whole file, so an extra, absent or misplaced line fails the test.
    // Each Drp line has to stand before the Snd line of the send that found the bytes.
    const std::regex layout(
        " *[0-9]+\\.[0-9]{3}    Drp: 7 unasked bytes    D: 21 33 02 FE 51 00 [0-9A-F]{2}\r\n"
        " *[0-9.]+    Snd: \\$ C: 34 [^\r]*\r\n"
        " *[0-9.]+    Rcv: ! C: 34 [^\r]*\r\n"
        " *[0-9.]+    Drp: 2 unasked bytes    D: 55 66\r\n"
        " *[0-9.]+    Snd: \\$ C: 88 [^\r]*\r\n");
    EXPECT_TRUE(std::regex_match(text.str(), layout)) << text.str();
    std::filesystem::remove(file);
}
