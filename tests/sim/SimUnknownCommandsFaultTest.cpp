#include <gtest/gtest.h>

#include "SimTestHelpers.h"
#include "sim/CSimFixture.h"
#include "tests/comm/TestScenarios.h"
#include "wire/CommandCodes.h"
#include "wire/ProgramIds.h"

using simtest::Request;
using simtest::Send;

// The listed commands are refused as unknown; the others, and the bootloader's running
// program question, answer as before.
TEST(SimUnknownCommandsFault, RefusesOnlyTheListedMainProgramCommands) {
    SSimScenario scenario = CurrentFixture();
    scenario.faults.unknownCommands = {cmd::kVersionInfo};
    CSimFixture fixture(scenario);

    const auto refused = Send(fixture, Request(telegram::kStartMain, cmd::kVersionInfo,
                                               {static_cast<uint8_t>(pgm::kMainProgram),
                                                static_cast<uint8_t>(pgm::kMainProgram >> 8)}));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].Command(), cmd::kUnknownCommand);

    for (uint8_t command : {cmd::kManufacturer, cmd::kVersions}) {
        const auto answered = Send(fixture, Request(telegram::kStartMain, command));
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_EQ(answered[0].Command(), command);
    }
    const auto running = Send(
        fixture, Request(telegram::kStartBootloader, cmd::kBootloader, {bootcmd::kRunningProgram}));
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].Command(), cmd::kBootloaderAnswer);
}

TEST(SimUnknownCommandsFault, ScenarioFieldTakesCodesInEveryNumberForm) {
    struct SCase {
        const char* json;
        bool ok;
        std::set<uint8_t> commands;
    };
    const SCase cases[] = {
        {R"({"faults": {"unknownCommands": [133, "0x87", "$88"]}})", true, {0x85, 0x87, 0x88}},
        {R"({"faults": {"unknownCommands": []}})", true, {}},
        {R"({"faults": {"unknownCommands": [256]}})", false, {}},
        {R"({"faults": {"unknownCommands": "0x85"}})", false, {}},
    };
    for (const SCase& c : cases) {
        SSimScenario scenario;
        std::string error;
        EXPECT_EQ(LoadSimScenario(c.json, scenario, error), c.ok) << c.json;
        if (c.ok)
            EXPECT_EQ(scenario.faults.unknownCommands, c.commands) << c.json;
        else
            EXPECT_NE(error.find("faults.unknownCommands"), std::string::npos) << error;
    }
}
