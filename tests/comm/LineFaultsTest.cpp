/*
 * Puts faults on the simulated line and checks which error a plain manufacturer read returns. The
 * faults are part of the scenario, so they must be set before the connection is built from it.
 * Beyond the error codes, the tests check that a passing fault leaves the connection usable and
 * that a lost device leaves the port closed.
 */
#include <gtest/gtest.h>

#include "comm/CommErrors.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/SimConnection.h"

TEST(LineFaults, EachFaultGivesItsError) {
    struct Case {
        const char* name;
        void (*fault)(SSimFaults&);
        int result;
    } cases[] = {
        {"short noise is skipped", [](SSimFaults& f) { f.noiseBytes = 20; }, err::kSuccess},
        {"noise past the time-out",
         [](SSimFaults& f) {
             // A hundred bytes 10 ms apart keep the line busy for about a second. Bytes do arrive,
             // so the result is the skip time-out and not the plain one that silence gives.
             f.noiseBytes = 100;
             f.noiseIntervalMs = 10;
         },
         err::kPortSkipTimeout},
        {"silence", [](SSimFaults& f) { f.silent = true; }, err::kPortTimeout},
        {"bad checksum", [](SSimFaults& f) { f.badChecksum = true; }, err::kPortChecksum},
        {"answer later than the time-out", [](SSimFaults& f) { f.answerDelayMs = 600; },
         err::kPortTimeout},
    };
    for (const auto& c : cases) {
        SSimScenario s = CurrentFixture();
        c.fault(s.faults);
        SSimConnection connection(s);
        std::string text;
        EXPECT_EQ(connection.comm->ReadManufacturer(text), c.result) << c.name;
        if (c.result == err::kSuccess) {
            EXPECT_EQ(text, "Quantar Lighting") << c.name;
        }
    }
}

TEST(LineFaults, ConnectionRecoversWhenTheFaultPasses) {
    SSimScenario s = CurrentFixture();
    s.faults.badChecksum = true;
    // Limits the fault to one answer, so the second read succeeds on the same connection without a
    // reopen.
    s.faults.faultCount = 1;
    SSimConnection c(s);
    std::string text;
    EXPECT_EQ(c.comm->ReadManufacturer(text), err::kPortChecksum);
    EXPECT_EQ(c.comm->ReadManufacturer(text), 0);
    EXPECT_EQ(text, "Quantar Lighting");
}

TEST(LineFaults, UnplugInTheMiddleClosesThePort) {
    SSimScenario s = CurrentFixture();
    s.faults.unplugAfterTelegrams = 3;
    SSimConnection c(s);
    std::string text;
    // The results are ignored because these reads only bring the telegram count to three, where
    // the unplug strikes.
    for (int i = 0; i < 3; ++i)
        (void)c.comm->ReadManufacturer(text);
    EXPECT_TRUE(c.fixture->Unplugged());
    EXPECT_EQ(c.comm->ReadManufacturer(text), err::kPortNotOpen);
    EXPECT_FALSE(c.port->IsOpen());
    EXPECT_EQ(c.comm->Open(), err::kPortOpenFailed);
}
