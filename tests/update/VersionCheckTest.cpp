/*
 * Checks what a version check leaves in the update list and which requests it sends: through a
 * current main program, through the bootloaders, and with a fixture that does not answer. Each
 * test describes a simulated fixture, offers five components through OfferAll, runs the check and
 * compares the states, in part also the requests and the program running at the end.
 */
#include <gtest/gtest.h>

#include "tests/update/UpdateTestSupport.h"

namespace {
// Every component offered, so the check asks for each.
void OfferAll(SUpdateBench& b) {
    b.folder.Description();
    b.folder.Add("prbo.hey", {pgm::kPrimaryBootloader, {3, 7, 0, 1}});
    b.folder.Add("sebo.hey", {pgm::kSecondaryBootloader, {3, 9, 0, 1}});
    b.folder.Add("main.hey", {pgm::kMainProgram, {1, 75, 0, 1}});
    b.folder.Add("pwm.hey", {pgm::kPwmProcessor, {2, 6, 0, 1}});
    b.folder.Add("cp.hey", {pgm::kControlPanel, {1, 13, 0, 1}});
    ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
    // The tests index the list from 0 to 4 in the order of the description: primary, secondary,
    // main, PWM processor, control panel.
    ASSERT_EQ(b.device->UpdateList().size(), 5u);
}

std::vector<std::string> States(SUpdateBench& b) {
    std::vector<std::string> states;
    // In the result 1 stands for installed and 2 for not installed; an empty date leaves the
    // trailing blank seen in "9090 2 0.00 ".
    for (const auto& e : b.device->UpdateList())
        states.push_back(FormatText("%04x %d %s %s", e.pgmId, static_cast<int>(e.installedState),
                                    VersionText(e, EVersionSide::kInstalled).c_str(),
                                    e.installedDate.c_str()));
    return states;
}

// Bootloader version requests ('%') the fixture received, by PgmId.
std::vector<uint16_t> BootloaderAsked(const CSimFixture& fixture) {
    std::vector<uint16_t> asked;
    for (const STelegram& t : fixture.ReceivedTelegrams())
        if (t.Command() == cmd::kBootloader && t.Length() >= 4 &&
            t.Data()[0] == bootcmd::kVersionInfo)
            asked.push_back(static_cast<uint16_t>(t.Data()[2] | t.Data()[3] << 8));
    return asked;
}
}  // namespace

TEST(VersionCheck, CurrentMainProgramAnswersForEveryComponent) {
    SSimScenario s = CurrentFixture();
    // A component that is missing is still asked for; its block holds no version, so it ends as
    // not installed, not as an error.
    s.pwm.installed = false;
    SUpdateBench b(s);
    OfferAll(b);
    EXPECT_EQ(b.Check(), 0);
    const std::vector<std::string> expected = {
        "9081 1 3.06.00 Jan  9 2024", "9082 1 3.08.02 Feb 10 2024",
        "9083 1 1.74.02 Mar 14 2025", "9090 2 0.00 ",
        "9103 1 1.12 May  2 2023",
    };
    EXPECT_EQ(States(b), expected);
    EXPECT_TRUE(BootloaderAsked(*b.fixture).empty()) << "asked the main program only";
    EXPECT_EQ(b.fixture->RunningProgram(), pgm::kMainProgram);
    EXPECT_EQ(b.device->StatusText(), "");
    EXPECT_EQ(b.device->BusyCount(), 0);
}

TEST(VersionCheck, OldBootloadersGiveNotAvailableWithoutAsking) {
    SSimScenario s = CurrentFixture();
    s.mainProgram = {true, 1, 65, 4, 0, "Oct 21 2019", "15:08:55"};  // cannot answer itself
    s.primaryBootloader = {true, 1, 20, 0, 0, "Apr  9 2018", "11:30:02"};
    SUpdateBench b(s);
    OfferAll(b);
    EXPECT_EQ(b.Check(), 0);
    const auto& list = b.device->UpdateList();
    EXPECT_EQ(list[3].installedState, SUpdateListEntry::EInstalledState::kNoInfo);
    EXPECT_EQ(list[4].installedState, SUpdateListEntry::EInstalledState::kNoInfo);
    EXPECT_EQ(list[2].installedState, SUpdateListEntry::EInstalledState::kInstalled);
    // The primary is asked twice: first to judge its age, then as an entry of the list. Version
    // 1.20 is old, so the PWM processor and the control panel are skipped.
    EXPECT_EQ(BootloaderAsked(*b.fixture),
              (std::vector<uint16_t>{pgm::kPrimaryBootloader, pgm::kPrimaryBootloader,
                                     pgm::kSecondaryBootloader, pgm::kMainProgram}));
    EXPECT_EQ(b.fixture->RunningProgram(), pgm::kMainProgram) << "started again";
}

TEST(VersionCheck, AllZeroPrimaryBlockIsInstalledAndTheSecondaryJudges) {
    SSimScenario s = CurrentFixture();
    s.startProgram = pgm::kSecondaryBootloader;
    // With no version in the primary's block the check reads the secondary for the age; 1.5 is
    // below 2 and counts as old.
    s.primaryBootloader = {};  // reports an all-zero block
    s.secondaryBootloader = {true, 1, 5, 0, 0, "Apr  9 2018", "11:31:44"};  // old
    SUpdateBench b(s);
    OfferAll(b);
    EXPECT_EQ(b.Check(), 0);
    const auto& list = b.device->UpdateList();
    EXPECT_EQ(list[0].installedState, SUpdateListEntry::EInstalledState::kInstalled);
    EXPECT_EQ(list[3].installedState, SUpdateListEntry::EInstalledState::kNoInfo)
        << "judged by the secondary";
    EXPECT_EQ(b.fixture->RunningProgram(), pgm::kSecondaryBootloader) << "back where it was";
}

TEST(VersionCheck, ErrorKeepsTheStatesSetSoFar) {
    SSimScenario s = CurrentFixture();
    SUpdateBench b(s);
    OfferAll(b);
    SSimFaults faults;
    // Set after the bench has connected, since its init job needs answers. The check then ends
    // before AskVersions, so no entry leaves kUnknown.
    faults.silent = true;
    b.fixture->SetFaults(faults);
    EXPECT_EQ(b.Check(), err::kPortTimeout);
    for (const auto& e : b.device->UpdateList())
        EXPECT_EQ(e.installedState, SUpdateListEntry::EInstalledState::kUnknown);
}
