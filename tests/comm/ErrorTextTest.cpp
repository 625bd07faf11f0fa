#include <gtest/gtest.h>

#include "comm/CommErrors.h"

// The port's, the FTDI port's and the fixture's codes, and codes no layer here knows.
TEST(ErrorText, CommCodesHaveTheirTextsAndOthersTheFallback) {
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
        {3, false, "No error description available"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(GetErrorDescription(c.code, text), c.known) << c.code;
        EXPECT_EQ(text, c.text) << c.code;
        EXPECT_EQ(GetErrorText(c.code), c.text) << c.code;
    }
}

// An unknown code must not keep a text an earlier caller left in the string.
TEST(ErrorText, UnknownCodeReplacesWhatTheTextHeld) {
    std::string text = "stale";
    EXPECT_FALSE(GetErrorDescription(-12, text));
    EXPECT_EQ(text, "No error description available");
}

// Comm's table is there without any registration; the layers above register their own once.
TEST(ErrorText, CommTableCannotBeReplacedNorALayerRegisteredTwice) {
    constexpr SErrorText kOther[] = {{-11, "Other"}};
    EXPECT_FALSE(RegisterErrorTable(EErrorLayer::kComm, kOther));
    EXPECT_EQ(GetErrorText(-11), "Interface port is not opened");

    constexpr SErrorText kFirst[] = {{-7001, "First"}};
    constexpr SErrorText kSecond[] = {{-7001, "Second"}, {-7002, "Second too"}};
    ASSERT_TRUE(RegisteredErrorTable(EErrorLayer::kUpdate).empty()) << "no update layer here";
    EXPECT_TRUE(RegisterErrorTable(EErrorLayer::kUpdate, kFirst));
    EXPECT_FALSE(RegisterErrorTable(EErrorLayer::kUpdate, kSecond));
    EXPECT_EQ(GetErrorText(-7001), "First");
    EXPECT_EQ(GetErrorText(-7002), "No error description available");
}
