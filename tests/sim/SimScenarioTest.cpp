/*
 * Checks that simulator scenarios load from JSON text, from a file and from the built-in set, and
 * that the versions they state end up in the version blocks of a fixture. A loader fills the
 * scenario passed in and returns true, or returns false with a reason in the error text. The
 * version block tests skip the JSON: they fill a scenario by hand, build a CSimFixture and read
 * the installed blocks back.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <set>

#include "sim/CSimFixture.h"
#include "sim/SSimScenario.h"
#include "wire/ProgramIds.h"

namespace {

struct SBuiltIn {
    const char* name;
    uint16_t startProgram;
    // The versions answer comes in two lengths, 9 bytes and, in the scenario named old, 8.
    int answerLength;
    bool controlPanel;
};

class BuiltInScenarioTest : public testing::TestWithParam<SBuiltIn> {};

TEST_P(BuiltInScenarioTest, LoadsWithItsDistinguishingFields) {
    const SBuiltIn& expected = GetParam();
    SSimScenario scenario;
    std::string error;
    ASSERT_TRUE(LoadBuiltInSimScenario(expected.name, scenario, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(scenario.startProgram, expected.startProgram);
    EXPECT_EQ(scenario.versionsAnswerLength, expected.answerLength);
    EXPECT_EQ(scenario.controlPanelPresent, expected.controlPanel);
    EXPECT_TRUE(scenario.mainProgram.installed);
    EXPECT_FALSE(scenario.ftdiSerial.empty());
}

// The name does two jobs, as the scenario to load and as the test's suffix, so it has to stay a
// valid test name.
INSTANTIATE_TEST_SUITE_P(Shipped, BuiltInScenarioTest,
                         testing::Values(SBuiltIn{"current", pgm::kMainProgram, 9, true},
                                         SBuiltIn{"old", pgm::kMainProgram, 8, false},
                                         SBuiltIn{"bootloader", pgm::kPrimaryBootloader, 9, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimScenario, BuiltInListNamesLoadableFilesWithDistinctSerials) {
    std::set<std::string> serials;
    for (const QString& path : BuiltInSimScenarios()) {
        SSimScenario scenario;
        std::string error;
        ASSERT_TRUE(LoadSimScenarioFile(path, scenario, error)) << error;
        // A serial used twice collapses to one entry, which makes the set smaller than the list
        // below.
        serials.insert(scenario.ftdiSerial);
    }
    EXPECT_EQ(serials.size(), BuiltInSimScenarios().size());
}

TEST(SimScenario, CurrentScenarioCarriesTheModesTheToolMustCope) {
    SSimScenario s;
    std::string error;
    ASSERT_TRUE(LoadBuiltInSimScenario("current", s, error)) << error;
    ASSERT_FALSE(s.dmxModes.empty());
    // footprint is optional, so this looks for a mode that has none; a footprint of 0 would not
    // count.
    const bool someWithout = std::any_of(s.dmxModes.begin(), s.dmxModes.end(),
                                         [](const auto& m) { return !m.footprint; });
    EXPECT_TRUE(someWithout) << "one DMX mode must come without footprint bytes";
    EXPECT_FALSE(s.signalLossModes.empty());
    EXPECT_FALSE(s.fanModes.empty());
    EXPECT_EQ(s.dmxModesVersion, 0x0302);
}

TEST(SimScenario, ReadsEveryFieldForm) {
    // Numbers may be plain or hexadecimal strings with 0x or $ in front: "$10" is 16. A DMX mode
    // is a bare name or an object with a footprint, and null stands for a serial without a value.
    // The keys of programmingStatus are strings because JSON allows no other keys.
    const QByteArray json = R"({
        "ftdiSerial": "S1", "startProgram": "0x9082", "hardwareVersion": "$10",
        "versions": {"mainProgram": {"major": 1, "minor": 70, "build": 3},
                     "pwm": {"installed": false, "major": 2}},
        "serials": {"fixture": "F", "fan": null},
        "dmx": {"modes": ["Plain", {"name": "Wide", "footprint": 300}], "modesVersion": 513},
        "faults": {"unplugAfterTelegrams": 4, "faultCount": -1,
                   "programmingStatus": {"$9083": 2, "0x9090": 4}}
    })";
    SSimScenario s;
    std::string error;
    ASSERT_TRUE(LoadSimScenario(json, s, error)) << error;
    EXPECT_EQ(s.startProgram, pgm::kSecondaryBootloader);
    EXPECT_EQ(s.hardwareVersion, 0x10);
    // The JSON gives no installed field here: naming a version is enough, and pwm has to opt out
    // explicitly.
    EXPECT_TRUE(s.mainProgram.installed);
    EXPECT_EQ(s.mainProgram.minor, 70);
    EXPECT_FALSE(s.pwm.installed);
    EXPECT_EQ(s.serials[simserial::kFixture], std::optional<std::string>("F"));
    EXPECT_FALSE(s.serials[simserial::kFan].has_value());
    ASSERT_EQ(s.dmxModes.size(), 2u);
    EXPECT_FALSE(s.dmxModes[0].footprint.has_value());
    EXPECT_EQ(s.dmxModes[1].footprint, std::optional<uint16_t>(300));
    EXPECT_EQ(s.dmxModesVersion, 513);
    EXPECT_EQ(s.faults.unplugAfterTelegrams, 4);
    EXPECT_EQ(s.faults.programmingStatus.at(pgm::kMainProgram), 2);
    EXPECT_EQ(s.faults.programmingStatus.at(pgm::kPwmProcessor), 4);
}

struct SBadJson {
    const char* what;
    const char* json;
    const char* errorMentions;
};

class BadScenarioTest : public testing::TestWithParam<SBadJson> {};

// The preset serial is a sentinel: a failed load must not write to the scenario, even when the
// JSON holds a serial of its own.
TEST_P(BadScenarioTest, FailsWithAReasonAndKeepsTheScenario) {
    SSimScenario s;
    s.ftdiSerial = "UNTOUCHED";
    std::string error;
    EXPECT_FALSE(LoadSimScenario(GetParam().json, s, error));
    EXPECT_NE(error.find(GetParam().errorMentions), std::string::npos) << error;
    EXPECT_EQ(s.ftdiSerial, "UNTOUCHED");
}

// The reason has to point at the culprit, down to a path such as dmx.modes[0]. 70000 exceeds 16
// bits, and a minor of 300 is refused without part4, while VersionBlockTest uses 300 with part4 at
// 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScenarioTest,
    testing::Values(
        SBadJson{"syntax", R"({"ftdiSerial": "A",)", "invalid JSON"},
        SBadJson{"empty", "", "invalid JSON"}, SBadJson{"array", "[1, 2]", "one JSON object"},
        SBadJson{"typo", R"({"ftdiSerail": "A"})", "ftdiSerail"},
        SBadJson{"wrongType", R"({"dmx": {"address": "one"}})", "dmx.address"},
        SBadJson{"negative", R"({"calibrationDate": -5})", "calibrationDate"},
        SBadJson{"fraction", R"({"hardwareVersion": 1.5})", "hardwareVersion"},
        SBadJson{"tooBig", R"({"hardwareVersion": 70000})", "hardwareVersion"},
        SBadJson{"program", R"({"startProgram": "$9090"})", "startProgram"},
        SBadJson{"answerLength", R"({"versionsAnswerLength": 7})", "versionsAnswerLength"},
        SBadJson{"oldFormBuild", R"({"versions": {"mainProgram": {"major": 1, "minor": 300}}})",
                 "part4"},
        // The bridge list holds 15 characters: a longer serial could never be opened.
        SBadJson{"longSerial", R"({"ftdiSerial": "ABCDEFGHIJKLMNOP"})", "ftdiSerial"},
        SBadJson{"elevenOldErrors", R"({"logs": {"oldError": ["","","","","","","","","","",""]}})",
                 "oldError"},
        SBadJson{"modeNotText", R"({"dmx": {"modes": [7]}})", "dmx.modes[0]"},
        SBadJson{"statusKey", R"({"faults": {"programmingStatus": {"main": 1}}})", "main"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SimScenario, MissingFileNamesThePath) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/absent.json";
    SSimScenario s;
    std::string error;
    EXPECT_FALSE(LoadSimScenarioFile(path, s, error));
    EXPECT_NE(error.find("absent.json"), std::string::npos) << error;
}

// The tool normalises what it reads; each form must come out as the stated version.
struct SBlockForm {
    const char* what;
    uint16_t pgmId;
    SSimVersion version;
};

class VersionBlockTest : public testing::TestWithParam<SBlockForm> {};

TEST_P(VersionBlockTest, NormalisesToTheStatedVersion) {
    const SBlockForm& form = GetParam();
    SSimScenario s;
    // Set for all forms, since a panel version without a panel would give a zero block.
    s.controlPanelPresent = true;
    // Picks the scenario field for the program id. Other ids fall through to the control panel, so
    // a form for another program needs its own branch.
    SSimVersion* slot = form.pgmId == pgm::kMainProgram         ? &s.mainProgram
                        : form.pgmId == pgm::kPrimaryBootloader ? &s.primaryBootloader
                                                                : &s.controlPanel;
    *slot = form.version;
    CSimFixture fixture(s);
    // A local copy, because Normalise rewrites the block in place; part 4 is read before that
    // call, in the form the fixture installed.
    SVersionInfoBlock block = fixture.InstalledBlock(form.pgmId);
    EXPECT_EQ(block.Part(4), form.version.part4);
    block.Normalise();
    EXPECT_EQ(block.PgmId(), form.pgmId);
    EXPECT_EQ(block.Part(1), form.version.major);
    EXPECT_EQ(block.Part(2), form.version.minor);
    EXPECT_EQ(block.Part(3), form.version.build);
    EXPECT_EQ(block.DateText(), form.version.date);
    EXPECT_EQ(block.TimeText(), form.version.time);
}

// Part 4 is 0 in the older forms and 1 or 2 in the newer ones; 300 and 400 are too big for a byte.
// A time such as x must come back unchanged, as plain text.
INSTANTIATE_TEST_SUITE_P(
    Forms, VersionBlockTest,
    testing::Values(
        SBlockForm{"mainOlder", pgm::kMainProgram, {true, 1, 66, 4, 0, "Oct 21 2019", "15:08:55"}},
        SBlockForm{"mainNewer", pgm::kMainProgram, {true, 1, 300, 400, 2, "Mar 14 2025", "1:2:3"}},
        SBlockForm{"bootOlder", pgm::kPrimaryBootloader, {true, 1, 20, 7, 0, "Apr 09 2018", "x"}},
        SBlockForm{"panelNewer", pgm::kControlPanel, {true, 1, 12, 3, 1, "Feb 02 2025", "y"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SimScenario, AbsentComponentHasAZeroBlock) {
    SSimScenario s;
    s.controlPanel = {true, 1, 2, 3, 1, "", ""};
    s.controlPanelPresent = false;  // a panel version without a panel reports nothing
    CSimFixture fixture(s);
    EXPECT_EQ(fixture.InstalledBlock(pgm::kControlPanel).bytes, SVersionInfoBlock{}.bytes);
    // No PWM version was given, and a component that is not installed yields the same block as an
    // absent panel.
    EXPECT_EQ(fixture.InstalledBlock(pgm::kPwmProcessor).bytes, SVersionInfoBlock{}.bytes);
}

}  // namespace
