// Answers that come after their time-out, in an update: the fixture answers in turn, so a
// held answer arrives while the next request waits, and must not be taken for its answer.
#include <gtest/gtest.h>

#include "tests/update/UpdateTestSupport.h"

namespace {
const SUpdateFileSpec kMain{pgm::kMainProgram, {1, 75, 4, 1}, "Jun  3 2026", "12:00:00", 1000};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The current fixture's main program ticked, from a folder that holds it alone.
void ChooseMainProgram(SUpdateBench& b) {
    b.folder.Description();
    b.folder.Add("main.hey", kMain);
    ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
    ASSERT_EQ(b.Check(), 0);
    b.Select({pgm::kMainProgram});
}

SSimAnswerFault Held(std::vector<uint8_t> request, int ms) {
    SSimAnswerFault fault;
    fault.request = std::move(request);
    fault.times = 1;
    fault.holdMs = ms;
    return fault;
}
}  // namespace

// The version block of the primary bootloader comes after the read gave up on it, while the
// restart asks what runs: that is still the main program, which needs no jump.
TEST(LateAnswerUpdate, APreconditionAnswerHeldIsNotTheRunningProgram) {
    SUpdateBench b(CurrentFixture());
    ASSERT_NO_FATAL_FAILURE(ChooseMainProgram(b));
    SSimFaults faults;
    faults.answerFaults.push_back(Held({cmd::kVersionInfo, 0x81, 0x90}, 800));
    b.fixture->SetFaults(faults);

    EXPECT_EQ(b.Update(), upderr::kUpdateNotPermitted);
    const std::string log = b.Log();
    EXPECT_TRUE(Contains(log,
                         "Unable to receive Version Info Block of Primary Bootloader. "
                         "Error -15: "))
        << log;
    EXPECT_TRUE(Contains(log, "Main program is running, no restart needed.\r\n")) << log;
    EXPECT_FALSE(Contains(log, "Try to restart")) << log;
    EXPECT_EQ(b.fixture->ProtocolErrorCount(), 0u) << "no bootloader command to the main program";
    EXPECT_EQ(b.fixture->RunningProgram(), pgm::kMainProgram);
    EXPECT_TRUE(b.fixture->ReceivedImage(pgm::kMainProgram).empty());
}

// The main program is written whole; its version block comes after the read-back gave up on
// it. What runs there is then not known, which is not the same as no main program.
TEST(LateAnswerUpdate, AReadBackAnswerHeldAfterAGoodTransferIsNoMissingMainProgram) {
    SUpdateBench b(CurrentFixture());
    ASSERT_NO_FATAL_FAILURE(ChooseMainProgram(b));
    SSimFaults faults;
    faults.answerFaults.push_back(
        Held({cmd::kBootloader, bootcmd::kVersionInfo, 0, 0x83, 0x90}, 800));
    b.fixture->SetFaults(faults);

    EXPECT_EQ(b.Update(), err::kPortTimeout);
    const std::string log = b.Log();
    EXPECT_TRUE(Contains(log, "Failed to receive infos of new installed version (error -15"))
        << log;
    EXPECT_FALSE(Contains(log, "has no main program")) << log;
    EXPECT_FALSE(b.fixture->ReceivedImage(pgm::kMainProgram).empty());
    bool outcomeSeen = false;
    b.device->WithProgress([&](CDeviceEx::SUpdateProgress& progress, std::string&) {
        for (const auto& outcome : progress.outcomes)
            if (outcome.pgmId == pgm::kMainProgram) {
                outcomeSeen = true;
                EXPECT_EQ(outcome.installedState, SUpdateListEntry::EInstalledState::kUnknown);
            }
    });
    EXPECT_TRUE(outcomeSeen);
}
