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

// A bootloader's block that does not come refuses the update before anything is written; the
// secondary's line goes without the error's text.
TEST(LateAnswerUpdate, ABootloaderBlockHeldRefusesTheUpdate) {
    const struct {
        uint8_t pgmIdLow;
        const char* line;
    } cases[] = {
        {0x81,
         "Unable to receive Version Info Block of Primary Bootloader. Error -15: Timeout while "
         "read/write to interface port.\r\n"},
        {0x82, "Unable to receive Version Info Block of Secondary Bootloader. Error -15.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SUpdateBench b(CurrentFixture());
        ASSERT_NO_FATAL_FAILURE(ChooseMainProgram(b));
        SSimFaults faults;
        faults.answerFaults.push_back(Held({cmd::kVersionInfo, c.pgmIdLow, 0x90}, 800));
        b.fixture->SetFaults(faults);

        EXPECT_EQ(b.Update(), upderr::kUpdateNotPermitted);
        const std::string log = b.Log();
        EXPECT_TRUE(Contains(log, c.line)) << log;
        EXPECT_TRUE(b.Erased().empty());
        EXPECT_EQ(b.fixture->RunningProgram(), pgm::kMainProgram);
    }
}

// The optional control panel is written whole and its block comes too late: like any other
// component, what it runs is then not known, which is not the same as not installed.
TEST(LateAnswerUpdate, AReadBackHeldAfterAGoodPanelTransferLeavesItUnknown) {
    SUpdateBench b(CurrentFixture());
    b.folder.Description();
    b.folder.Add("cp.hey", {pgm::kControlPanel, {1, 13, 0, 1}});
    ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
    ASSERT_EQ(b.Check(), 0);
    b.Select({pgm::kControlPanel});
    ASSERT_TRUE(b.Entry(pgm::kControlPanel)->optional);
    SSimFaults faults;
    faults.answerFaults.push_back(
        Held({cmd::kBootloader, bootcmd::kVersionInfo, 0, 0x03, 0x91}, 800));
    b.fixture->SetFaults(faults);

    EXPECT_EQ(b.Update(), err::kPortTimeout) << "the transfer went through: no optional failure";
    const std::string log = b.Log();
    EXPECT_TRUE(Contains(log, "Failed to receive infos of new installed version (error -15"))
        << log;
    EXPECT_FALSE(Contains(log, "Note: A failure on optional components")) << log;
    EXPECT_FALSE(b.fixture->ReceivedImage(pgm::kControlPanel).empty());
    EXPECT_EQ(b.Entry(pgm::kControlPanel)->installedState,
              SUpdateListEntry::EInstalledState::kUnknown);
    std::vector<SUpdateListEntry::EInstalledState> told;
    b.device->WithProgress([&](CDeviceEx::SUpdateProgress& progress, std::string&) {
        for (const auto& outcome : progress.outcomes)
            if (outcome.pgmId == pgm::kControlPanel)
                told.push_back(outcome.installedState);
    });
    EXPECT_EQ(told, std::vector{SUpdateListEntry::EInstalledState::kUnknown});
}
