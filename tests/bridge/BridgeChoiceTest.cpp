// The bridge choice without a command line: which driver the options give, and when they give
// none, whether the choice was wrong or a file could not be used (the programs exit 2 or 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/BridgeChoice.h"
#include "bridge/CSimBridgeDriver.h"
#include "bridge/CTtyBridgeDriver.h"

namespace {
using Values = std::vector<std::string>;

// Builds options from only what a case varies; the lists left out stay empty. The log drops its
// lines but is set, because calling an empty std::function throws.
SBridgeOptions Options(std::string driver, bool simulate, Values scenarios = {},
                       Values replays = {}, Values ttyPorts = {}) {
    SBridgeOptions options;
    options.driver = std::move(driver);
    options.simulate = simulate;
    options.scenarios = std::move(scenarios);
    options.replays = std::move(replays);
    options.ttyPorts = std::move(ttyPorts);
    options.log = [](const std::string&) {};
    return options;
}

// Options that contradict each other or are malformed are a wrong choice; a well-formed option
// naming a file that cannot be opened is unusable. Scenarios show the border: the bare name
// "nosuch" could be a built-in and is a wrong choice, while a path is unusable. The lengths sit
// just past the limits in the message: the serial QW25030001ABCDEF has 16 characters against 15,
// the description 64 against 63.
TEST(BridgeChoice, RefusalTellsAWrongChoiceFromAFileThatCannotBeUsed) {
    const struct SCase {
        SBridgeOptions options;
        EBridgeRefusal refusal;
        std::string said;  // how the error begins
    } cases[] = {
        {Options("tty", true), EBridgeRefusal::kWrongChoice,
         "--simulate works only with the sim driver, not --driver tty."},
        {Options("auto", true, {"nosuch"}), EBridgeRefusal::kWrongChoice,
         "Scenario 'nosuch': no such file, and no built-in"},
        {Options("auto", true, {"/nonexistent.json"}), EBridgeRefusal::kUnusable,
         "Scenario '/nonexistent.json': cannot open /nonexistent.json"},
        {Options("auto", false, {}, {"a.trc"}, {"/dev/pts/1"}), EBridgeRefusal::kWrongChoice,
         "--replay and --tty cannot be used together"},
        {Options("libftdi", false, {}, {"a.trc"}), EBridgeRefusal::kWrongChoice,
         "--replay works only with the sim driver, not --driver libftdi."},
        {Options("auto", false, {}, {"a.trc,SERIAL-OF-SIXTEEN"}), EBridgeRefusal::kWrongChoice,
         "--replay 'a.trc,SERIAL-OF-SIXTEEN': expected FILE[,SERIAL[,DESCRIPTION]]"},
        {Options("auto", false, {}, {"/nonexistent.trc,SER1,Quantar QL-Wash"}),
         EBridgeRefusal::kUnusable, "Replay /nonexistent.trc: No such file or directory."},
        {Options("sim", false, {}, {}, {"/dev/pts/1"}), EBridgeRefusal::kWrongChoice,
         "--tty works only with the tty driver, not --driver sim."},
        {Options("tty", false, {}, {}, {",SER1"}), EBridgeRefusal::kWrongChoice,
         "--tty ',SER1': expected PATH[,SERIAL[,DESCRIPTION]]"},
        {Options("auto", false, {}, {}, {"/dev/pts/1,QW25030001ABCDEF"}),
         EBridgeRefusal::kWrongChoice,
         "--tty '/dev/pts/1,QW25030001ABCDEF': expected PATH[,SERIAL[,DESCRIPTION]], a serial "
         "of at most 15 and a description of at most 63 characters"},
        {Options("tty", false, {}, {}, {"/dev/pts/1,SER1," + std::string(64, 'D')}),
         EBridgeRefusal::kWrongChoice, "--tty '/dev/pts/1,SER1,DDDD"},
    };
    for (const SCase& c : cases) {
        // All cases fail on the same lines, so the trace tells which one it was.
        SCOPED_TRACE(c.said);
        std::string note, error;
        // The other kind to begin with, so a refusal that sets none is seen.
        EBridgeRefusal refusal = c.refusal == EBridgeRefusal::kWrongChoice
                                     ? EBridgeRefusal::kUnusable
                                     : EBridgeRefusal::kWrongChoice;
        // A refusal gives no driver, and sets both the kind and the text.
        EXPECT_EQ(MakeBridgeDriver(c.options, note, error, &refusal), nullptr);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_FALSE(error.empty());
        // Searching backwards from position 0 can match only at the start, so the result is 0 when
        // the error begins with the expected text and npos otherwise.
        EXPECT_EQ(error.rfind(c.said, 0), 0u) << error;
    }
}

// With the driver left at "auto", the other options decide: simulate leads to the simulator, a
// given port to the tty driver.
TEST(BridgeChoice, SimulateAndPortsChooseTheirDriver) {
    std::string note, error;
    SBridgeOptions simulated = Options("auto", true, {"current", "current"});
    // The cast gives null for a refusal as well as for a driver of another type, so one check
    // covers both.
    const auto sim =
        std::dynamic_pointer_cast<CSimBridgeDriver>(MakeBridgeDriver(simulated, note, error));
    ASSERT_NE(sim, nullptr) << error;
    EXPECT_EQ(note, "Simulated fixtures");
    uint32_t count = 0;
    // Stops here on failure, as the count means something only after a successful call.
    ASSERT_EQ(sim->CreateDeviceInfoList(count), 0);
    EXPECT_EQ(count, 2u);  // the same scenario twice is two fixtures

    SBridgeOptions ports = Options("auto", false, {}, {}, {"/dev/pts/1,SER1"});
    // The origin is quoted in the note, so the user sees where the ports came from. The note still
    // holds the simulator's text at this point, so the comparison below also shows that it is
    // replaced.
    ports.portsOrigin = "the setting TtyPorts";
    EXPECT_NE(std::dynamic_pointer_cast<CTtyBridgeDriver>(MakeBridgeDriver(ports, note, error)),
              nullptr)
        << error;
    EXPECT_EQ(note,
              "Bridge driver: tty (the ports given with the setting TtyPorts and the kernel's "
              "ttyUSB ports)");
}
}  // namespace
