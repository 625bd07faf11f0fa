#include <gtest/gtest.h>

#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "comm/CommErrors.h"
#include "tests/support/CFakeBridge.h"

TEST(ErrorText, AsksFtdiPortThenPortThenFixtureTable) {
    CKVCommKV1000 comm(
        std::make_unique<CKVCommInterfaceFTDI>(std::make_shared<CFakeBridgeDriver>()));
    struct Case {
        int code;
        bool known;
        const char* text;
    } cases[] = {
        {0, true, "Success"},
        {-1, true, "Common error"},
        {-19, true, "Port name invalid. Has to be something like 'DEV0'"},
        {-80, true, "FTDI: Cycle USB port failed"},
        {-84, true, "FTDI: Get DeviceInfoList failed"},
        {-11, true, "Interface port is not opened"},
        {-18, true, "Timeout while skipping invalid telegram data"},
        {-71, true, "Write to logging file failed"},
        {-30, true, "Unknown command (not supported by firmware submodule)"},
        {-56, true, "Invalid password (magic id)"},
        {-60, true, "Wait for mutex failed or timeout"},
        {-12, false, "No error description available"},
        {-200, false, "No error description available"},
        {3, false, "No error description available"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(comm.ErrorTextLookup(c.code, text), c.known) << c.code;
        EXPECT_EQ(text, c.text) << c.code;
        EXPECT_EQ(comm.ErrorText(c.code), c.text) << c.code;
    }
    // The bare port knows its own table only.
    std::string text;
    EXPECT_FALSE(comm.Interface().ErrorTextLookup(-30, text));
    EXPECT_EQ(text, "No error description available");
}

// A chain of lookups ends on the text its last table leaves: an unknown code must not keep a
// text an earlier caller left in the string.
TEST(ErrorText, UnknownCodeReplacesWhatTheTextHeld) {
    constexpr SErrorText kTable[] = {{-7, "Seven"}};
    std::string text = "stale";
    EXPECT_TRUE(DescribeError(kTable, -7, text));
    EXPECT_EQ(text, "Seven");
    EXPECT_FALSE(DescribeError(kTable, -8, text));
    EXPECT_EQ(text, "No error description available");

    CKVCommKV1000 comm(
        std::make_unique<CKVCommInterfaceFTDI>(std::make_shared<CFakeBridgeDriver>()));
    text = "stale";
    EXPECT_FALSE(comm.ErrorTextLookup(-12, text));
    EXPECT_EQ(text, "No error description available");
}
