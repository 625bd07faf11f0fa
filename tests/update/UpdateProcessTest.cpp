/*
 * Drives firmware updates against a simulated fixture and judges each by its return value, its log
 * and what the fixture received. A test builds a bench from a scenario, puts update files in its
 * folder, lets UpdateUpdateList read them into the device's list, ticks entries and runs Update,
 * in some tests after a Check. Faults sit in the scenario beforehand or are set by the lambda
 * handed to Update, which acts while the update runs. The helpers in the unnamed namespace turn
 * received telegrams and log text into counts and lists for the tests to compare.
 */
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/CFakeBridge.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/ExampleUpdates.h"

namespace {
// The last number of each spec is its code length in bytes. The image is 64 bytes longer, so the
// 1000 of the main program arrive as 1064.
const SUpdateFileSpec kPrimary{
    pgm::kPrimaryBootloader, {3, 7, 0, 1}, "Jun  1 2026", "12:00:00", 300};
const SUpdateFileSpec kSecondary{
    pgm::kSecondaryBootloader, {3, 9, 1, 1}, "Jun  2 2026", "12:00:00", 250};
const SUpdateFileSpec kMain{pgm::kMainProgram, {1, 75, 4, 1}, "Jun  3 2026", "12:00:00", 1000};
const SUpdateFileSpec kPwm{pgm::kPwmProcessor, {2, 6, 0, 1}, "Jun  4 2026", "12:00:00", 130};
const SUpdateFileSpec kPanel{pgm::kControlPanel, {1, 13, 0, 1}, "Jun  5 2026", "12:00:00", 70};

// Puts all five components in the folder and has the list read from it, so the files must be there
// before UpdateUpdateList runs. A failing assertion in here leaves only this helper; the calling
// test goes on.
void OfferAll(SUpdateBench& b) {
    b.folder.Description();
    b.folder.Add("prbo.hey", kPrimary);
    b.folder.Add("sebo.hey", kSecondary);
    b.folder.Add("main.hey", kMain);
    b.folder.Add("pwm.hey", kPwm);
    b.folder.Add("cp.hey", kPanel);
    ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Bootloader requests the fixture received with the sub-command.
std::vector<STelegram> BootloaderRequests(const SUpdateBench& b, uint8_t subCommand) {
    std::vector<STelegram> requests;
    // The length is tested before the first data byte is read, because that byte is the
    // sub-command and a telegram may carry no data.
    for (const STelegram& t : b.fixture->ReceivedTelegrams())
        if (t.Start() == telegram::kStartBootloader && t.Command() == cmd::kBootloader &&
            t.Length() >= 1 && t.Data()[0] == subCommand)
            requests.push_back(t);
    return requests;
}

std::size_t Requests(const SUpdateBench& b, uint8_t subCommand) {
    return BootloaderRequests(b, subCommand).size();
}

// Main program requests ('$') the fixture received after the erase of the main program.
std::size_t MainRequestsAfterTheMainErase(const SUpdateBench& b) {
    std::size_t count = 0;
    bool erased = false;
    for (const STelegram& t : b.fixture->ReceivedTelegrams()) {
        // The PgmId sits in data bytes 2 and 3, low byte first: 0x83 and 0x90 give 0x9083. Four
        // bytes must be there before byte 3 is read.
        if (t.Command() == cmd::kBootloader && t.Length() >= 4 &&
            t.Data()[0] == bootcmd::kPrepare && (t.Data()[2] | t.Data()[3] << 8) == 0x9083)
            erased = true;
        // The sum adds 1 only once the erase has been seen, so main program requests from before
        // it, such as those at the start of an update, do not count.
        count += erased && t.Start() == telegram::kStartMain;
    }
    return count;
}

// The headings of the components programmed, in order.
std::vector<std::string> Headings(const std::string& log) {
    std::vector<std::string> headings;
    // The opening mark is 16 characters long, so the name starts at + 16 and runs up to the next "
    // +++". Without a closing mark the length is huge and substr stops at the end of the log.
    for (std::size_t at = log.find("+++ Programming "); at != std::string::npos;
         at = log.find("+++ Programming ", at + 1))
        headings.push_back(log.substr(at + 16, log.find(" +++", at + 16) - at - 16));
    return headings;
}

// The jumps the update logged, each with how it went and the PgmId then running.
std::vector<std::string> Jumps(const std::string& log) {
    // A failed jump matches only when a running PgmId follows it directly; one that ends in an
    // error text is left out. The \r\n inside the raw string is read by the regex, not by the
    // compiler.
    static const std::regex jump(
        R"(Jump [^.]*\.\.\. (done!\r\n|failed! )Running PgmId: 0x[0-9a-f]{4})");
    std::vector<std::string> jumps;
    // Line breaks become blanks, so "done!\r\nRunning PgmId: 0x9081" can be compared as one line.
    for (auto it = std::sregex_iterator(log.begin(), log.end(), jump); it != std::sregex_iterator();
         ++it)
        jumps.push_back(std::regex_replace(it->str(), std::regex("\r\n"), " "));
    return jumps;
}
}  // namespace

TEST(UpdateProcess, FullUpdateOfEveryComponent) {
    SUpdateBench b(CurrentFixture());
    OfferAll(b);
    ASSERT_EQ(b.Check(), 0);
    b.Select({pgm::kPrimaryBootloader, pgm::kSecondaryBootloader, pgm::kMainProgram,
              pgm::kPwmProcessor, pgm::kControlPanel});
    EXPECT_EQ(b.Update(), 0);
    const std::string log = b.Log();
    EXPECT_EQ(Headings(log),
              (std::vector<std::string>{"Primary Bootloader", "Secondary Bootloader",
                                        "Main program", "PWM processor", "Control Panel"}))
        << log;
    // Two independent proofs for each component: the bytes the fixture received equal the image
    // made from the spec, and the list entry shows the new version as installed.
    for (const SUpdateFileSpec* spec : {&kPrimary, &kSecondary, &kMain, &kPwm, &kPanel}) {
        EXPECT_EQ(b.fixture->ReceivedImage(spec->pgmId), MakeImage(*spec)) << spec->pgmId;
        const SUpdateListEntry* e = b.Entry(spec->pgmId);
        EXPECT_EQ(e->installedVersion, spec->version) << "read back";
        EXPECT_EQ(e->installedState, SUpdateListEntry::EInstalledState::kInstalled);
    }
    EXPECT_TRUE(Contains(log,
                         "+++ Initializing update process +++\r\nCheck update "
                         "preconditions.\r\nCurrently running PgmId: 0x9083\r\n"))
        << log;
    EXPECT_TRUE(Contains(log,
                         "All updates done!\r\nTry to restart from Primary Bootloader...\r\n"
                         "Running PgmId: 0x9081\r\nWait for restart...\r\n"));
    EXPECT_TRUE(log.ends_with("Update process finished successfully!\r\n")) << log;
    EXPECT_EQ(b.fixture->RunningProgram(), pgm::kMainProgram);
    // Each bootloader is written by the other one. The primary starts the secondary, which writes
    // the primary; then the primary runs again to write the secondary; the last jump starts the
    // secondary for the main program, the PWM processor and the panel.
    EXPECT_EQ(Jumps(log), (std::vector<std::string>{
                              "Jump from Main to Primary Bootloader... done! Running PgmId: 0x9081",
                              "Jump to Secondary Bootloader... done! Running PgmId: 0x9082",
                              "Jump to Primary Bootloader... done! Running PgmId: 0x9081",
                              "Jump to Secondary Bootloader... done! Running PgmId: 0x9082",
                          }))
        << log;

    // Versions appear with three of their four numbers, so {3, 7, 0, 1} reads 3.7.0. The first
    // three items take 19 + 19 + 21 = 59 characters after the opening; the PWM item would add 19
    // more, so it begins a second entry, without the leading blank.
    const auto entries = b.fixture->FixtureLogEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].starts_with("start update "));
    EXPECT_TRUE(entries[0].ends_with(" $9081 3.6.0->3.7.0 $9082 3.8.2->3.9.1 $9083 1.74.2->1.75.4"))
        << entries[0];
    EXPECT_EQ(entries[1], "$9090 2.5.0->2.6.0 $9103 1.12.0->1.13.0") << "the next item passes 99";
    EXPECT_EQ(entries[2], "update done");

    // cancelAllowed has to be true again here: it is false while the primary bootloader is
    // written, as the cancel test further down sees.
    const auto progress = b.device->ProgressSnapshot();
    EXPECT_FALSE(progress.updating);
    EXPECT_TRUE(progress.cancelAllowed);
    // The record keeps where the update ended: a success stays full.
    EXPECT_EQ(progress.totalProgress, 1000);
    EXPECT_EQ(progress.fileProgress, 1000);
    EXPECT_GT(b.events.progressNotices, 50);
}

// The end entry goes to the fixture's log only when the main program it now runs keeps one
// (1.70.3 on); the fixture refuses the entry from an older one.
TEST(UpdateProcess, EndEntryFollowsTheMainProgramWritten) {
    // The cases sit on both sides of the limit, 1.70.2 and 1.70.3. 2.0.0 shows that the major
    // number decides first, since its minor 0 alone would be below 70.
    struct Case {
        std::array<uint16_t, 4> version;
        bool endEntry;
    } cases[] = {
        {{1, 70, 2, 1}, false},
        {{1, 70, 3, 1}, true},
        {{2, 0, 0, 1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.version[0] << "." << c.version[1] << "." << c.version[2]);
        SUpdateBench b(CurrentFixture());
        b.folder.Description();
        b.folder.Add("main.hey", {pgm::kMainProgram, c.version});
        ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
        ASSERT_EQ(b.Check(), 0);
        b.Select({pgm::kMainProgram});
        EXPECT_EQ(b.Update(), 0) << b.Log();
        EXPECT_EQ(b.Entry(pgm::kMainProgram)->installedVersion, c.version);
        const auto entries = b.fixture->FixtureLogEntries();
        ASSERT_FALSE(entries.empty());
        // The start entry is expected in all three cases, because it goes to the main program
        // installed before the update, 1.74.2, which keeps entries.
        EXPECT_TRUE(entries.front().starts_with("start update ")) << entries.front();
        // Compares two truth values, so the test fails both when a wanted end entry is missing and
        // when an unwanted one is there.
        EXPECT_EQ(entries.back() == "update done", c.endEntry) << entries.back();
    }
}

// A main program before 1.70.3 keeps no update entries: the new one gets the one entry that
// names what was written.
TEST(UpdateProcess, AMainProgramThatNowKeepsEntriesGetsWhatWasWritten) {
    SSimScenario s = CurrentFixture();
    // The first field says that the program is installed; an empty SSimVersion stands for none.
    // 1.70.2 is the last version below the limit.
    s.mainProgram = {true, 1, 70, 2, 1, "Jan 10 2023", "10:00:00"};
    SUpdateBench b(s);
    OfferAll(b);
    ASSERT_EQ(b.Check(), 0);
    b.Select({pgm::kMainProgram});
    EXPECT_EQ(b.Update(), 0) << b.Log();
    const auto entries = b.fixture->FixtureLogEntries();
    // One entry proves that no start entry was kept. The old and new versions, which normally
    // stand in the start entry, therefore have to be in the end entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].starts_with("update done ")) << entries[0];
    EXPECT_TRUE(entries[0].ends_with(" $9083 1.70.2->1.75.4")) << entries[0];
}

// A main program that refuses the jump ends the update before anything is erased; the log
// claims no program it did not hear of.
TEST(UpdateProcess, RefusedJumpEndsTheUpdateAndClaimsNoProgram) {
    SSimScenario s = CurrentFixture();
    s.faults.unknownCommands = {cmd::kJumpToBootloader};
    SUpdateBench b(s);
    OfferAll(b);
    b.Select({pgm::kMainProgram});
    EXPECT_EQ(b.Update(), err::kUnknownCommand);
    const std::string log = b.Log();
    EXPECT_TRUE(Contains(log,
                         "Jump from Main to Primary Bootloader... failed! Error -30: Unknown "
                         "command (not supported by firmware submodule)\r\n"))
        << log;
    // 0x0000 would be a PgmId that no fixture reported, so its appearance would mean the log names
    // a program without an answer.
    EXPECT_FALSE(Contains(log, "Running PgmId: 0x0000")) << log;
    // The jump comes before the first erase, so a refusal here costs nothing: the old main program
    // is whole and still runs.
    EXPECT_TRUE(b.Erased().empty());
    EXPECT_EQ(b.fixture->RunningProgram(), pgm::kMainProgram);
}

// A fixture that vanishes just before the restart's jump: no answer says what runs, so the
// log claims no program.
TEST(UpdateProcess, LostRestartJumpClaimsNoProgram) {
    SSimScenario s = CurrentFixture();
    std::size_t restartJump = 0;  // telegrams the fixture receives before the restart's jump
    {
        // The first bench only measures: a run without faults shows at which telegram the
        // restart's jump arrives. The inner block ends it before the second bench is built.
        SUpdateBench b(s);
        OfferAll(b);
        b.Select({pgm::kMainProgram});
        ASSERT_EQ(b.Update(), 0) << b.Log();
        const auto telegrams = b.fixture->ReceivedTelegrams();
        // The loop keeps overwriting the index, so the last jump to the primary wins, which is the
        // restart's. An index of 40 would mean that 40 telegrams come before it, which is just the
        // number the fault needs.
        for (std::size_t i = 0; i < telegrams.size(); ++i)
            if (telegrams[i].Command() == cmd::kBootloader &&
                telegrams[i].Data()[0] == bootcmd::kJumpPrimary)
                restartJump = i;
        ASSERT_GT(restartJump, 0u);
    }
    s.faults.unplugAfterTelegrams = static_cast<int>(restartJump);
    SUpdateBench b(s);
    // The steps must be the same as in the measuring run. An additional exchange with the fixture
    // would shift the count and unplug it at another telegram.
    OfferAll(b);
    b.Select({pgm::kMainProgram});
    EXPECT_NE(b.Update(), 0);
    const std::string log = b.Log();
    EXPECT_TRUE(Contains(log, "Try to restart from Primary Bootloader... failed! Error ")) << log;
    EXPECT_FALSE(Contains(log, "Running PgmId: 0x0000")) << log;
}

TEST(UpdateProcess, BlockSizeFollowsTheWritingBootloader) {
    // The secondary bootloader's version sets the block size: 6 bytes for 2.1.9, 55 for 3.6.9 and
    // 128 from 3.7.0. The 1064 bytes take 177, 19 and 8 full blocks with 2, 19 and 40 bytes left
    // over, so with the part block and the empty one the counts are 179, 21 and 10. The formula
    // holds only while there is a remainder.
    struct Case {
        SSimVersion secondary;
        std::size_t expectedBlocks;  // of 1000 + 64 bytes, plus the empty one
    } cases[] = {
        {{true, 2, 1, 9, 1, "Jan  1 2020", "00:00:00"}, 1064 / 6 + 1 + 1},
        {{true, 3, 6, 9, 1, "Jan  1 2020", "00:00:00"}, 1064 / 55 + 1 + 1},
        {{true, 3, 7, 0, 1, "Jan  1 2020", "00:00:00"}, 1064 / 128 + 1 + 1},
    };
    for (const Case& c : cases) {
        SSimScenario s = CurrentFixture();
        s.secondaryBootloader = c.secondary;
        SUpdateBench b(s);
        OfferAll(b);
        // The folder offers secondary 3.9.1 too, but it must stay unticked: it would be written
        // first, and its block size would then apply in place of the case's.
        b.Select({pgm::kMainProgram});
        ASSERT_EQ(b.Update(), 0) << b.Log();
        EXPECT_EQ(Requests(b, bootcmd::kBlock), c.expectedBlocks)
            << c.secondary.major << "." << c.secondary.minor;
        EXPECT_EQ(b.fixture->ReceivedImage(pgm::kMainProgram), MakeImage(kMain));
    }
}

TEST(UpdateProcess, AFileWithoutAnImageIsNeverErasedFor) {
    // The first 64 bytes of a file are not sent as blocks. 20 bytes do not even fill them, 64
    // leave no image, and 64 + 128 leave exactly one full block, followed by the empty one.
    struct Case {
        std::size_t fileBytes;
        int result;
        std::size_t blocks;  // the last one empty
    } cases[] = {{20, upderr::kUnexpectedEndOfFile, 0},
                 {64, upderr::kUnexpectedEndOfFile, 0},
                 {64 + 128, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileBytes);
        SUpdateBench b(CurrentFixture());
        b.folder.Description();
        std::vector<uint8_t> bytes = UpdateFileBytes(kPwm);
        // Cuts a valid PWM file to length. Its image alone has 130 + 64 = 194 bytes, so even the
        // longest case, 192, is a cut file.
        bytes.resize(c.fileBytes);
        WriteBytes(b.folder.File("pwm.hey"), bytes);
        ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
        b.Select({pgm::kPwmProcessor});  // even when ticked by hand
        EXPECT_EQ(b.Update(), c.result) << b.Log();
        std::vector<std::size_t> sizes;
        // Two bytes of each block request are not image data, so a length of 2 means the empty
        // block and is stored as size 0.
        for (const STelegram& t : BootloaderRequests(b, bootcmd::kBlock))
            sizes.push_back(t.Length() - 2u);
        ASSERT_EQ(sizes.size(), c.blocks);
        if (c.blocks == 0) {
            EXPECT_TRUE(b.Erased().empty());
            EXPECT_TRUE(Contains(b.Log(),
                                 "Open file pwm.hey\r\nNo firmware image in file "
                                 "pwm.hey!\r\n"))
                << b.Log();
            EXPECT_TRUE(b.fixture->InstalledBlock(pgm::kPwmProcessor).PgmId() == pgm::kPwmProcessor)
                << "the installed PWM firmware stays";
        } else {
            EXPECT_EQ(sizes.back(), 0u);
        }
    }
}

TEST(UpdateProcess, AFileThatChangesWhileItIsSentEndsBeforeTheNextBlock) {
    // One whole block more, a cut of 100 bytes and a single byte more: growth counts as a change
    // just as shrinking does, however small it is.
    for (const int change : {+128, -100, +1}) {
        SCOPED_TRACE(change);
        SSimScenario s = CurrentFixture();
        // Slow writes keep the transfer going long enough for the lambda to change the file in the
        // middle. 3000 + 64 bytes make 24 blocks of up to 128, at 10 ms each.
        s.timing.blockWriteMs = 10;
        SUpdateBench b(s);
        b.folder.Description();
        SUpdateFileSpec big = kPwm;
        big.codeBytes = 3000;
        b.folder.Add("pwm.hey", big);
        ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
        b.Select({pgm::kPwmProcessor});
        auto blocks = [&] { return Requests(b, bootcmd::kBlock); };
        std::size_t blocksAtChange = 0;
        const int result = b.Update([&] {
            // The lambda can run many times but must change the file once. blocksAtChange doubles
            // as the done mark: it cannot stay 0, because image bytes have already arrived when it
            // is set.
            if (blocksAtChange != 0 || b.fixture->ReceivedImage(pgm::kPwmProcessor).empty())
                return;
            QFile file(b.folder.File("pwm.hey"));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.resize(file.size() + change));
            file.close();
            // Counted after the resize, so a block that arrives during the change still falls
            // before it. After that at most one more may come.
            blocksAtChange = blocks();
        });
        EXPECT_EQ(result, upderr::kUnexpectedEndOfFile) << b.Log();
        EXPECT_TRUE(Contains(b.Log(), " File changed its length while it was sent!\r\n"))
            << b.Log();
        ASSERT_GT(blocksAtChange, 0u);
        EXPECT_LE(blocks() - blocksAtChange, 1u) << "at most the block under way";
        // A request longer than 2 bytes carries image data. An empty one would tell the bootloader
        // that the transfer is complete, although the file no longer matches what was announced.
        for (const STelegram& t : BootloaderRequests(b, bootcmd::kBlock))
            EXPECT_GT(t.Length(), 2u) << "the empty end block is never sent";
    }
}

TEST(UpdateProcess, RefusalsBeforeAnythingIsWritten) {
    // All three cases rest on an installed secondary 1.5.0. The third also shows how the log
    // writes versions: {3, 9, 1, 1} becomes 3.09.01, with minor and patch in two digits.
    struct Case {
        const char* name;
        SSimVersion secondary;
        std::vector<uint16_t> selected;
        bool secondaryFile;
        const char* logged;
    } cases[] = {
        {"pwm with secondary 1.x",
         {true, 1, 5, 0, 0, "Apr  9 2018", "11:31:44"},
         {pgm::kPwmProcessor},
         false,
         "Not possible to update PWM processor with currently installed Bootloaders.\r\n"},
        {"panel, secondary without file",
         {true, 1, 5, 0, 0, "Apr  9 2018", "11:31:44"},
         {pgm::kControlPanel, pgm::kSecondaryBootloader},
         false,
         "Not possible to update Control Panel with currently Bootloaders\r\n"},
        {"secondary 1.x straight to 3",
         {true, 1, 5, 0, 0, "Apr  9 2018", "11:31:44"},
         {pgm::kSecondaryBootloader},
         true,
         "Not possible to update Secondary Bootloader directly to 3.09.01!\r\n"},
    };
    for (const Case& c : cases) {
        SSimScenario s = CurrentFixture();
        s.secondaryBootloader = c.secondary;
        SUpdateBench b(s);
        b.folder.Description();
        b.folder.Add("pwm.hey", kPwm);
        b.folder.Add("cp.hey", kPanel);
        if (c.secondaryFile)
            b.folder.Add("sebo.hey", kSecondary);
        ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
        if (!c.secondaryFile) {
            // Without sebo.hey in the folder, the second case still needs a secondary entry that
            // can be ticked, so a bare one with just its PgmId goes to the front of the list.
            SUpdateListEntry e;
            e.pgmId = pgm::kSecondaryBootloader;
            b.device->UpdateList().insert(b.device->UpdateList().begin(), e);
        }
        // Assigns every entry, so ticks set when the list was read are cleared for components the
        // case does not name.
        for (auto& e : b.device->UpdateList())
            e.selected =
                std::find(c.selected.begin(), c.selected.end(), e.pgmId) != c.selected.end();
        EXPECT_EQ(b.Update(), upderr::kUpdateNotPermitted) << c.name;
        const std::string log = b.Log();
        EXPECT_TRUE(Contains(log, c.logged)) << c.name << "\n" << log;
        EXPECT_TRUE(b.Erased().empty()) << c.name;
        // The main program still runs: no jump it would refuse.
        EXPECT_EQ(Requests(b, bootcmd::kJumpPrimary), 0u) << c.name;
        EXPECT_TRUE(Contains(log, "Main program is running, no restart needed.\r\n")) << c.name;
        // The colon matters: the log does hold "error -300:", and a search for "error -30" alone
        // would find it.
        EXPECT_FALSE(Contains(log, "error -30:")) << c.name << "\n" << log;
        EXPECT_TRUE(Contains(log,
                             "Update process finally finished with error -300: Update not "
                             "permitted\r\n"))
            << c.name;
        EXPECT_EQ(b.fixture->FixtureLogEntries(), std::vector<std::string>{"update failed: -300"})
            << c.name << ": no start entry, no versions claimed";
        EXPECT_EQ(b.fixture->RunningProgram(), pgm::kMainProgram) << c.name;
    }
}

TEST(UpdateProcess, PrimaryWithoutSecondaryIsMissingAndStillRestarts) {
    SSimScenario s = CurrentFixture();
    s.secondaryBootloader = {};  // none installed
    SUpdateBench b(s);
    b.folder.Description();
    b.folder.Add("prbo.hey", kPrimary);
    b.folder.Add("main.hey", kMain);
    ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
    // 1.74.2 is past 1.70.3, the first main program that keeps update entries, and the end entry
    // expected below depends on that.
    b.Entry(pgm::kMainProgram)->installedVersion = {1, 74, 2, 0};  // as a check would read
    b.Select({pgm::kPrimaryBootloader, pgm::kMainProgram});
    EXPECT_EQ(b.Update(), upderr::kMissingSecondaryBootloader);
    const std::string log = b.Log();
    // Unlike the refusals above, this one is found after the fixture has left its main program, so
    // the update has to restart it from the primary bootloader.
    EXPECT_TRUE(Contains(log,
                         "No Secondary Bootloader available! Update of Primary Bootloader "
                         "not possible! Cancel...\r\nTry to restart from Primary "
                         "Bootloader..."))
        << log;
    EXPECT_TRUE(b.Erased().empty());
    EXPECT_EQ(b.fixture->FixtureLogEntries(), std::vector<std::string>{"update failed: -301"});
    EXPECT_EQ(b.fixture->RunningProgram(), pgm::kMainProgram);
}

TEST(UpdateProcess, MissingSecondaryIsWrittenFromThePrimaryFirst) {
    SSimScenario s = CurrentFixture();
    s.secondaryBootloader = {};
    SUpdateBench b(s);
    OfferAll(b);
    b.Select({pgm::kPrimaryBootloader, pgm::kSecondaryBootloader});
    EXPECT_EQ(b.Update(), 0) << b.Log();
    // The order is the reverse of the full update. Only the primary can run at first, so it writes
    // the secondary, and the secondary then writes the primary.
    EXPECT_EQ(Headings(b.Log()),
              (std::vector<std::string>{"Secondary Bootloader", "Primary Bootloader"}));
    EXPECT_EQ(b.Erased(),
              (std::vector<uint16_t>{pgm::kSecondaryBootloader, pgm::kPrimaryBootloader}));
}

// Whatever follows the bootloaders is written by the secondary one: without it nothing is, and
// a secondary bootloader that is to be written is written first, by the primary one.
TEST(UpdateProcess, WhatTheSecondaryWritesWaitsForIt) {
    // With no secondary installed, one component or two make no difference: nothing is erased.
    // Ticking the secondary as well turns the same main program update into a success, with the
    // secondary erased first.
    const struct {
        std::vector<uint16_t> selected;
        int result;
        std::vector<uint16_t> erased;
    } cases[] = {
        {{pgm::kMainProgram}, upderr::kMissingSecondaryBootloader, {}},
        {{pgm::kPwmProcessor, pgm::kControlPanel}, upderr::kMissingSecondaryBootloader, {}},
        {{pgm::kSecondaryBootloader, pgm::kMainProgram},
         0,
         {pgm::kSecondaryBootloader, pgm::kMainProgram}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "first selected 0x" << std::hex << c.selected[0]);
        SSimScenario s = CurrentFixture();
        s.secondaryBootloader = {};
        SUpdateBench b(s);
        OfferAll(b);
        for (auto& e : b.device->UpdateList())
            e.selected =
                std::find(c.selected.begin(), c.selected.end(), e.pgmId) != c.selected.end();
        EXPECT_EQ(b.Update(), c.result) << b.Log();
        const std::string log = b.Log();
        EXPECT_EQ(b.Erased(), c.erased) << log;
        // The message has to be there exactly when the case fails; in the successful case its
        // presence would be an error.
        EXPECT_EQ(Contains(log,
                           "Secondary Bootloader not available! Cancel...\r\nTry to restart "
                           "from Primary Bootloader..."),
                  c.result != 0)
            << log;
        EXPECT_EQ(b.fixture->RunningProgram(), pgm::kMainProgram);
    }
}

TEST(UpdateProcess, NothingSelectedWritesNothingAndRestarts) {
    SUpdateBench b(CurrentFixture());
    OfferAll(b);
    // Clears all ticks. The update still runs to its end with result 0 and restarts the fixture,
    // but it leaves neither a start nor an end entry.
    b.Select({});
    EXPECT_EQ(b.Update(), 0);
    const std::string log = b.Log();
    EXPECT_TRUE(b.Erased().empty());
    EXPECT_TRUE(Contains(log, "All updates done!\r\nTry to restart")) << log;
    EXPECT_TRUE(log.ends_with("Update process finished successfully!\r\n"));
    EXPECT_TRUE(b.fixture->FixtureLogEntries().empty()) << "nothing was written";
}

TEST(UpdateProcess, FailingOptionalControlPanelStillFinishesSuccessfully) {
    SSimScenario s = CurrentFixture();
    // A status of 1 makes the fixture report the panel's programming as failed, error -35; the
    // next test uses 2 for a missing response, error -36.
    s.faults.programmingStatus[pgm::kControlPanel] = 1;
    SUpdateBench b(s);
    OfferAll(b);
    b.Select({pgm::kPwmProcessor, pgm::kControlPanel});
    EXPECT_EQ(b.Update(), err::kProgrammingFailed) << "the panel's error is the thread's result";
    const std::string log = b.Log();
    EXPECT_TRUE(Contains(log,
                         "Note: A failure on optional components does not cancel the update "
                         "process.\r\n"))
        << log;
    // The outcome is told in two ways on purpose: the log calls the process successful because
    // only an optional component failed, while the return value and the fixture's own entry keep
    // -35.
    EXPECT_TRUE(log.ends_with("Update process finished successfully!\r\n"));
    EXPECT_EQ(b.fixture->FixtureLogEntries().back(), "update failed: -35");
    EXPECT_EQ(b.fixture->ReceivedImage(pgm::kPwmProcessor), MakeImage(kPwm));
    EXPECT_TRUE(b.device->ProgressSnapshot().onlyOptionalFailed);
}

TEST(UpdateProcess, PanelWithoutResponseIsSaidSo) {
    SSimScenario s = CurrentFixture();
    s.faults.programmingStatus[pgm::kControlPanel] = 2;
    SUpdateBench b(s);
    OfferAll(b);
    // The panel is optional when the list is read. Clearing that makes its error the error of the
    // whole process, so the log ends with -36 and not with the success line.
    b.Entry(pgm::kControlPanel)->optional = false;
    b.Select({pgm::kControlPanel});
    EXPECT_EQ(b.Update(), err::kProgrammingNoResponse);
    EXPECT_TRUE(Contains(b.Log(), "Update done, but no response of component!\r\n"));
    EXPECT_TRUE(Contains(b.Log(), "Update process finally finished with error -36"));
    EXPECT_FALSE(b.device->ProgressSnapshot().onlyOptionalFailed) << "not optional here";
}

TEST(UpdateProcess, CancelStopsAMainProgramTransferButNeverThePrimary) {
    SSimScenario s = CurrentFixture();
    s.timing.blockWriteMs = 5;
    {
        SUpdateBench b(s);
        OfferAll(b);
        SUpdateFileSpec bigPwm = kPwm;
        bigPwm.codeBytes = 2000;
        b.folder.Add("pwm.hey", bigPwm);
        // The larger file replaces pwm.hey, so the list must be read again; otherwise the update
        // would see a file that changed after it was chosen.
        ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
        b.Select({pgm::kPwmProcessor, pgm::kControlPanel});
        bool cancelled = false;
        EXPECT_EQ(b.Update([&] {
            // More than 256 bytes means the third block of 128 has arrived. The image has 2064
            // bytes, 17 blocks in all, so the cancel falls well inside the transfer.
            if (!cancelled && b.fixture->ReceivedImage(pgm::kPwmProcessor).size() > 256) {
                b.device->CancelUpdate();
                cancelled = true;
            }
        }),
                  0);
        const std::string log = b.Log();
        EXPECT_TRUE(Contains(log, "Transfering pwm.hey... cancelled!\r\n")) << log;
        EXPECT_LT(b.fixture->ReceivedImage(pgm::kPwmProcessor).size(), MakeImage(bigPwm).size());
        EXPECT_TRUE(b.fixture->ReceivedImage(pgm::kControlPanel).empty());
        // The cancel line is the last text of the log and has no line break after it, unlike the
        // success and error lines.
        EXPECT_TRUE(log.ends_with("Update process cancelled!")) << log;
        EXPECT_EQ(b.fixture->FixtureLogEntries().back(), "update cancelled");
    }
    {
        SUpdateBench b(s);
        OfferAll(b);
        b.Select({pgm::kPrimaryBootloader, pgm::kMainProgram});
        // allowedSeen starts as true so that the check below can pass only if the lambda really
        // read false during the transfer.
        bool cancelled = false, allowedSeen = true;
        b.Update([&] {
            if (b.fixture->ReceivedImage(pgm::kPrimaryBootloader).size() > 100 && !cancelled) {
                allowedSeen = b.device->ProgressSnapshot().cancelAllowed;
                // The request is made although cancelling is not allowed. It must not cut the
                // primary bootloader short but stays pending, and takes effect before the main
                // program is begun.
                b.device->CancelUpdate();
                cancelled = true;
            }
        });
        ASSERT_TRUE(cancelled);
        EXPECT_FALSE(allowedSeen) << "the front end sees it may not cancel";
        EXPECT_EQ(b.fixture->ReceivedImage(pgm::kPrimaryBootloader), MakeImage(kPrimary));
        EXPECT_TRUE(b.fixture->ReceivedImage(pgm::kMainProgram).empty()) << "cancelled after it";
        EXPECT_TRUE(b.Log().ends_with("Update process cancelled!"));
    }
}

TEST(UpdateProcess, SilentBootloaderLogsDotsAndTimesOut) {
    SSimScenario s = CurrentFixture();
    s.timing.blockWriteMs = 100;
    SUpdateBench b(s);
    OfferAll(b);
    b.Select({pgm::kMainProgram});
    bool silenced = false;
    EXPECT_EQ(b.Update([&] {
        // Waits for the first image bytes, so that the lost answer belongs to a block and not to
        // the jump or the erase before it.
        if (!silenced && !b.fixture->ReceivedImage(pgm::kMainProgram).empty()) {
            SSimFaults faults;
            faults.silent = true;
            faults.faultCount = 1;  // the answer to the next block
            b.fixture->SetFaults(faults);
            silenced = true;
        }
    }),
              err::kPortTimeout);
    const std::string log = b.Log();
    // The pattern leaves the number of dots open at the top, because how many are logged depends
    // on how long the wait lasts.
    EXPECT_TRUE(
        std::regex_search(log, std::regex("Transfering main\\.hey\\.\\.\\.\\.+ Timeout!\r\n")))
        << log;
    // Only one answer was lost, so the bootloader responds again, and the restart's jump to the
    // primary succeeds and is confirmed with 0x9081.
    EXPECT_TRUE(
        Contains(log, "Try to restart from Primary Bootloader...\r\nRunning PgmId: 0x9081"));
}

TEST(UpdateProcess, ACancelBeforeTheFixtureLeftItsMainProgramSendsNoJump) {
    SUpdateBench b(CurrentFixture());
    OfferAll(b);
    ASSERT_EQ(b.Check(), 0);
    b.Select({pgm::kMainProgram});
    SSimFaults slow;
    slow.answerDelayMs = 40;  // the cancel comes well before the jump
    slow.faultCount = 3;
    // Set after Check, so that the three slow answers are used up at the start of Update and not
    // by the check.
    b.fixture->SetFaults(slow);
    bool cancelled = false;
    EXPECT_EQ(b.Update([&] {
        if (!cancelled)
            b.device->CancelUpdate();
        cancelled = true;
    }),
              0);
    const std::string log = b.Log();
    EXPECT_EQ(Requests(b, bootcmd::kJumpPrimary), 0u) << log;
    EXPECT_TRUE(b.Erased().empty());
    EXPECT_FALSE(Contains(log, "error -30:")) << log;
    EXPECT_TRUE(log.ends_with("Update process cancelled!")) << log;
    EXPECT_EQ(b.fixture->FixtureLogEntries(), std::vector<std::string>{"update cancelled"})
        << "no versions claimed for a cancel before any write";
    EXPECT_EQ(b.fixture->RunningProgram(), pgm::kMainProgram);
    EXPECT_TRUE(b.device->ProgressSnapshot().cancelled) << "told to the front end";
}

TEST(UpdateProcess, ABrokenMainTransferLeavesTheBootloaderRunningAndSaysSo) {
    // Three ways to break the transfer, all after the old main program was erased. The last name
    // also exists as an error code, which is why the code is written with err:: below.
    enum EBreak { kCancel, kLostAnswer, kProgrammingFailed };
    const struct {
        EBreak how;
        int result;
        const char* end;
    } cases[] = {
        {kCancel, 0, "Update process cancelled!"},
        {kLostAnswer, err::kPortTimeout,
         "Update process finally finished with error -15: Timeout while read/write to interface "
         "port\r\n"},
        {kProgrammingFailed, err::kProgrammingFailed,
         "Update process finally finished with error -35: Programming failed\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        SSimScenario s = CurrentFixture();
        s.timing.blockWriteMs = 5;
        // This fault is the result the fixture reports for the programming, so it is set
        // beforehand. The other two are triggered by the lambda in the middle of the transfer.
        if (c.how == kProgrammingFailed)
            s.faults.programmingStatus[pgm::kMainProgram] = 1;
        SUpdateBench b(s);
        OfferAll(b);
        ASSERT_EQ(b.Check(), 0) << "so the end entry is wanted";
        b.Select({pgm::kMainProgram});
        bool broken = false;
        EXPECT_EQ(b.Update([&] {
            // 256 bytes are two blocks of 128 out of 1064 bytes, so the old program is gone and
            // the new one is incomplete. The flag is set first, which keeps the break to a single
            // time.
            if (broken || b.fixture->ReceivedImage(pgm::kMainProgram).size() < 256)
                return;
            broken = true;
            if (c.how == kCancel) {
                b.device->CancelUpdate();
            } else if (c.how == kLostAnswer) {
                SSimFaults faults;
                faults.silent = true;
                faults.faultCount = 1;
                b.fixture->SetFaults(faults);
            }
        }),
                  c.result);
        const std::string log = b.Log();
        EXPECT_TRUE(log.ends_with(c.end)) << log;
        // Only bootloaders are left after the erase, so a request meant for a main program, such
        // as the end entry, would be refused with error -30.
        EXPECT_EQ(MainRequestsAfterTheMainErase(b), 0u) << "nothing for a main program\n" << log;
        EXPECT_FALSE(Contains(log, "error -30:")) << log;
        EXPECT_TRUE(Contains(log, "Try jump to Main... failed! No logging!\r\n")) << log;
        // [^\r]* keeps the match within one line, so error -33 must belong to the failed start
        // itself and the advice must follow on the next line.
        EXPECT_TRUE(std::regex_search(
            log,
            std::regex("Start Main program\\.\\.\\. failed! [^\r]*[Ee]rror -33: Jump to program "
                       "failed\r\nThe fixture has no main program! Run the update again to "
                       "complete it\\.\r\n")))
            << log;
        EXPECT_EQ(b.fixture->RunningProgram(), pgm::kPrimaryBootloader);
    }
}

TEST(UpdateProcess, ACancelDuringTheOptionalControlPanelEndsAsCancelled) {
    SSimScenario s = CurrentFixture();
    s.timing.blockWriteMs = 5;
    SUpdateBench b(s);
    OfferAll(b);
    SUpdateFileSpec bigPanel = kPanel;
    bigPanel.codeBytes = 2000;
    b.folder.Add("cp.hey", bigPanel);
    ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
    // The case needs an optional panel: only then could a cancel be mistaken for the failure of an
    // optional component, which would log the note and return an error.
    ASSERT_TRUE(b.Entry(pgm::kControlPanel)->optional);
    b.Select({pgm::kControlPanel});
    bool cancelled = false;
    EXPECT_EQ(b.Update([&] {
        if (!cancelled && b.fixture->ReceivedImage(pgm::kControlPanel).size() > 256) {
            b.device->CancelUpdate();
            cancelled = true;
        }
    }),
              0)
        << "a cancel is no error of the component";
    const std::string log = b.Log();
    EXPECT_TRUE(Contains(log, "Transfering cp.hey... cancelled!\r\n")) << log;
    EXPECT_FALSE(Contains(log, "Note: A failure on optional components")) << log;
    EXPECT_TRUE(log.ends_with("Update process cancelled!")) << log;
    EXPECT_EQ(b.fixture->FixtureLogEntries().back(), "update cancelled");
    // Only the panel was being written, so unlike a broken main program transfer the restart finds
    // a whole main program to start.
    EXPECT_EQ(b.fixture->RunningProgram(), pgm::kMainProgram) << "its main program was kept";
    EXPECT_FALSE(b.device->ProgressSnapshot().onlyOptionalFailed);
}

// A file replaced after the list was read, by an older one of the same length: that component
// ends before its erase, whether the swap came before the start or while another was written.
TEST(UpdateProcess, AFileSwappedAfterItWasChosenIsNotWritten) {
    // Version 2.4.0 is older than both the offered 2.6.0 and the installed 2.5.0, so writing this
    // file would be a step back.
    SUpdateFileSpec older = kPwm;
    older.version = {2, 4, 0, 1};
    older.date = "Jan  9 2024";
    // Equal length is the point of the test: a comparison of sizes could not notice the swap.
    ASSERT_EQ(UpdateFileBytes(older).size(), UpdateFileBytes(kPwm).size());
    for (const bool duringMain : {false, true}) {
        SCOPED_TRACE(duringMain ? "while the main program is written" : "before the start");
        SSimScenario s = CurrentFixture();
        s.timing.blockWriteMs = 10;
        SUpdateBench b(s);
        OfferAll(b);
        ASSERT_EQ(b.Check(), 0);
        b.Select({pgm::kMainProgram, pgm::kPwmProcessor});
        bool swapped = false;
        auto swap = [&] {
            b.folder.Add("pwm.hey", older);
            swapped = true;
        };
        if (!duringMain)
            swap();
        // For the late swap, the first bytes of the main program show that the update is under way
        // while pwm.hey has not been opened yet.
        EXPECT_EQ(b.Update([&] {
            if (!swapped && !b.fixture->ReceivedImage(pgm::kMainProgram).empty())
                swap();
        }),
                  upderr::kUnexpectedEndOfFile);
        ASSERT_TRUE(swapped);
        const std::string log = b.Log();
        // The file is checked when its component's turn comes, right after it is opened. That is
        // why both cases give the same log, and the main program is complete in both.
        EXPECT_TRUE(Contains(log,
                             "+++ Programming PWM processor +++\r\nOpen file pwm.hey\r\nThe "
                             "update file pwm.hey has changed since it was chosen!\r\n"))
            << log;
        EXPECT_TRUE(Contains(log,
                             "Update process finally finished with error -203: Unexpected end "
                             "of file\r\n"))
            << log;
        EXPECT_EQ(b.Erased(), std::vector<uint16_t>{pgm::kMainProgram}) << "no erase for the PWM";
        EXPECT_EQ(b.fixture->ReceivedImage(pgm::kMainProgram), MakeImage(kMain));
        EXPECT_TRUE(b.fixture->ReceivedImage(pgm::kPwmProcessor).empty());
        EXPECT_EQ(b.fixture->FixtureLogEntries().back(), "update failed: -203");
    }
}

// The shipped examples are filler bytes: over a bridge that is no simulated fixture, the update
// refuses them before it opens the port, whichever front end chose the folder.
TEST(UpdateProcess, TheExampleUpdatesAreWrittenToSimulatedFixturesOnly) {
    SUpdateBench b(CurrentFixture());
    OfferAll(b);
    // The marker is added after the list was read, so the update itself has to look for it at its
    // start.
    WriteText(b.folder.File(kExampleUpdatesMarker), "examples\n");
    ASSERT_EQ(b.Check(), 0);
    b.Select({pgm::kMainProgram});
    // Earlier steps may already have sent telegrams, so the test compares with this count and not
    // with 0.
    const std::size_t before = b.fixture->ReceivedTelegrams().size();
    auto wire = std::make_shared<CFakeBridgeDriver>();
    b.core.context.driver = wire;  // the same fixture, as a bridge on a wire shows it
    EXPECT_EQ(b.Update(), upderr::kUpdateNotPermitted);
    const std::string log = b.Log();
    EXPECT_TRUE(Contains(log, "The update files folder " + b.folder.Path() +
                                  " holds the example updates for simulated fixtures (it carries "
                                  "SIMULATED-FIXTURES-ONLY.txt): their images are filler bytes, "
                                  "not firmware, and are never written to a real fixture."))
        << log;
    EXPECT_EQ(b.fixture->ReceivedTelegrams().size(), before) << "nothing sent";
    EXPECT_EQ(wire->state->openAttempts, 0);

    // The marker is still in the folder. Only the driver has changed back, and the same update now
    // goes through, so the refusal depends on the two together.
    b.core.context.driver = b.core.simDriver;
    EXPECT_EQ(b.Update(), 0) << b.Log();
    EXPECT_EQ(b.fixture->ReceivedImage(pgm::kMainProgram), MakeImage(kMain));
}
