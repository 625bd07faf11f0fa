/*
 * Checks how simulated fixtures are told apart by their serials. NthSimFixture adds a number to
 * the bridge and fixture serials, cutting them to fit, and DistinctSimFixture picks a bridge
 * serial not yet in a list, which it also extends.
 */
#include <gtest/gtest.h>

#include "sim/SimFleet.h"

namespace {
// Without a value in fixtureSerial the serial memory counts as erased, which differs from an empty
// string. The controller serial is there to show that it is left alone.
SSimScenario Fixture(const std::string& ftdiSerial, std::optional<std::string> fixtureSerial) {
    SSimScenario s;
    s.ftdiSerial = ftdiSerial;
    s.serials[simserial::kFixture] = std::move(fixtureSerial);
    s.serials[simserial::kController] = "CTL-1";
    return s;
}
}  // namespace

TEST(SimFleet, NthFixtureGetsTheSuffixWithinTheFieldLengths) {
    const std::string serial32(32, 'S');
    struct Case {
        const char* what;
        std::string ftdi;
        std::optional<std::string> fixture;
        int n;
        std::string wantFtdi;
        std::optional<std::string> wantFixture;
    } cases[] = {
        {"the first keeps its serials", "QW25030001", "QLW-0001", 1, "QW25030001", "QLW-0001"},
        {"the second", "QW25030001", "QLW-0001", 2, "QW25030001-2", "QLW-0001-2"},
        {"the twelfth", "QW25030001", "QLW-0001", 12, "QW25030001-12", "QLW-0001-12"},
        // The bridge list holds 15 characters, the fixture's memory 32.
        {"long serials are cut before the suffix", "ABCDEFGHIJKLMNO", serial32, 3,
         "ABCDEFGHIJKLM-3", std::string(30, 'S') + "-3"},
        {"erased memory stays erased", "QW1", std::nullopt, 2, "QW1-2", std::nullopt},
        {"an empty serial stays empty", "QW1", "", 2, "QW1-2", ""},
    };
    for (const Case& c : cases) {
        const SSimScenario s = NthSimFixture(Fixture(c.ftdi, c.fixture), c.n);
        // For n = 3 the suffix takes 2 characters, so a 15-character bridge serial keeps 13 and a
        // 32-character fixture serial keeps 30.
        EXPECT_EQ(s.ftdiSerial, c.wantFtdi) << c.what;
        EXPECT_LE(s.ftdiSerial.size(), kSimMaxFtdiSerial) << c.what;
        EXPECT_EQ(s.serials[simserial::kFixture], c.wantFixture) << c.what;
        EXPECT_EQ(s.serials[simserial::kController], "CTL-1") << c.what << ": only the two";
    }
}

TEST(SimFleet, EveryFixtureGetsABridgeSerialOfItsOwn) {
    std::vector<std::string> taken;
    std::vector<std::string> serials;
    // A scenario whose own serial is what a copy would get pushes the copy on to the next.
    for (const char* serial : {"QW1", "QW1-2", "QW1", "QW1", "QW9"})
        serials.push_back(DistinctSimFixture(Fixture(serial, "F"), taken).ftdiSerial);
    // The third entry asks for QW1, finds it and QW1-2 taken and gets QW1-3; the fourth moves on
    // to QW1-4.
    EXPECT_EQ(serials, (std::vector<std::string>{"QW1", "QW1-2", "QW1-3", "QW1-4", "QW9"}));
    EXPECT_EQ(taken, serials);
}
