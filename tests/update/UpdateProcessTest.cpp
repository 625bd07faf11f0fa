#include <gtest/gtest.h>

#include <regex>

#include "tests/update/UpdateTestSupport.h"

namespace {
const SUpdateFileSpec kPrimary{
    pgm::kPrimaryBootloader, {3, 7, 0, 1}, "Jun  1 2026", "12:00:00", 300};
const SUpdateFileSpec kSecondary{
    pgm::kSecondaryBootloader, {3, 9, 1, 1}, "Jun  2 2026", "12:00:00", 250};
const SUpdateFileSpec kMain{pgm::kMainProgram, {1, 75, 4, 1}, "Jun  3 2026", "12:00:00", 1000};
const SUpdateFileSpec kPwm{pgm::kPwmProcessor, {2, 6, 0, 1}, "Jun  4 2026", "12:00:00", 130};
const SUpdateFileSpec kPanel{pgm::kControlPanel, {1, 13, 0, 1}, "Jun  5 2026", "12:00:00", 70};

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

// The headings of the components programmed, in order.
std::vector<std::string> Headings(const std::string& log) {
    std::vector<std::string> headings;
    for (std::size_t at = log.find("+++ Programming "); at != std::string::npos;
         at = log.find("+++ Programming ", at + 1))
        headings.push_back(log.substr(at + 16, log.find(" +++", at + 16) - at - 16));
    return headings;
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
    for (const SUpdateFileSpec* spec : {&kPrimary, &kSecondary, &kMain, &kPwm, &kPanel}) {
        EXPECT_EQ(b.fixture->ReceivedImage(spec->pgmId), MakeImage(*spec)) << spec->pgmId;
        const SUpdateListEntry* e = b.Entry(spec->pgmId);
        EXPECT_EQ(e->installedVersion, spec->version) << "read back";
        EXPECT_EQ(e->installedState, SUpdateListEntry::kInstalled);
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

    const auto entries = b.fixture->FixtureLogEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].starts_with("start update "));
    EXPECT_TRUE(entries[0].ends_with(" $9081 3.6.0->3.7.0 $9082 3.8.2->3.9.1 $9083 1.74.2->1.75.4"))
        << entries[0];
    EXPECT_EQ(entries[1], "$9090 2.5.0->2.6.0 $9103 1.12.0->1.13.0") << "the next item passes 99";
    EXPECT_EQ(entries[2], "update done");

    std::lock_guard lock(b.core.context.progressMutex);
    const auto& progress = b.device->UpdateProgressRecord();
    EXPECT_FALSE(progress.updating);
    EXPECT_TRUE(progress.cancelAllowed);
    EXPECT_EQ(progress.totalProgress, 0) << "files begun cleared at the end";
    EXPECT_GT(b.events.progressNotices, 50);
}

TEST(UpdateProcess, BlockSizeFollowsTheWritingBootloader) {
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
        b.Select({pgm::kMainProgram});
        ASSERT_EQ(b.Update(), 0) << b.Log();
        std::size_t blocks = 0;
        for (const STelegram& t : b.fixture->ReceivedTelegrams())
            blocks += t.Command() == cmd::kBootloader && t.Data()[0] == bootcmd::kBlock;
        EXPECT_EQ(blocks, c.expectedBlocks) << c.secondary.major << "." << c.secondary.minor;
        EXPECT_EQ(b.fixture->ReceivedImage(pgm::kMainProgram), MakeImage(kMain));
    }
}

TEST(UpdateProcess, SmallFilesEndWithTheEmptyBlock) {
    struct Case {
        std::size_t imageBytes;
        std::size_t blocks;
    } cases[] = {{0, 1}, {128, 2}};
    for (const Case& c : cases) {
        SUpdateBench b(CurrentFixture());
        b.folder.Description();
        // The file holds its block and then imageBytes; with no image it is exactly 64 bytes.
        std::vector<uint8_t> bytes = UpdateFileBytes(kPwm);
        bytes.resize(64 + c.imageBytes);
        WriteBytes(b.folder.File("pwm.hey"), bytes);
        ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
        b.Select({pgm::kPwmProcessor});
        const int result = b.Update();
        std::vector<std::size_t> sizes;
        for (const STelegram& t : b.fixture->ReceivedTelegrams())
            if (t.Command() == cmd::kBootloader && t.Data()[0] == bootcmd::kBlock)
                sizes.push_back(t.Length() - 2u);
        EXPECT_EQ(sizes.size(), c.blocks) << c.imageBytes;
        EXPECT_EQ(sizes.back(), 0u);
        // Without a version block in the image the component reads back as not there.
        EXPECT_EQ(result, c.imageBytes >= 64 ? 0 : err::kInvalidPgmId) << b.Log();
    }
}

TEST(UpdateProcess, RefusalsBeforeAnythingIsWritten) {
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
            SUpdateListEntry e;
            e.pgmId = pgm::kSecondaryBootloader;
            b.device->UpdateList().insert(b.device->UpdateList().begin(), e);
        }
        for (auto& e : b.device->UpdateList())
            e.selected =
                std::find(c.selected.begin(), c.selected.end(), e.pgmId) != c.selected.end();
        EXPECT_EQ(b.Update(), upderr::kUpdateNotPermitted) << c.name;
        const std::string log = b.Log();
        EXPECT_TRUE(Contains(log, c.logged)) << c.name << "\n" << log;
        EXPECT_TRUE(b.Erased().empty()) << c.name;
        EXPECT_TRUE(Contains(log, "Try to restart from Primary Bootloader...")) << c.name;
        EXPECT_TRUE(Contains(log,
                             "Update process finally finished with error -300: Update not "
                             "permitted\r\n"))
            << c.name;
        EXPECT_EQ(b.fixture->FixtureLogEntries().back(), "update failed: -300") << c.name;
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
    b.Entry(pgm::kMainProgram)->installedVersion = {1, 74, 2, 0};  // as a check would read
    b.Select({pgm::kPrimaryBootloader, pgm::kMainProgram});
    EXPECT_EQ(b.Update(), upderr::kMissingSecondaryBootloader);
    const std::string log = b.Log();
    EXPECT_TRUE(Contains(log,
                         "No Secondary Bootloader available! Update of Primary Bootloader "
                         "not possible! Cancel...\r\nTry to restart from Primary "
                         "Bootloader..."))
        << log;
    EXPECT_TRUE(b.Erased().empty());
    EXPECT_EQ(b.fixture->FixtureLogEntries().back(), "update failed: -301");
    EXPECT_EQ(b.fixture->RunningProgram(), pgm::kMainProgram);
}

TEST(UpdateProcess, MissingSecondaryIsWrittenFromThePrimaryFirst) {
    SSimScenario s = CurrentFixture();
    s.secondaryBootloader = {};
    SUpdateBench b(s);
    OfferAll(b);
    b.Select({pgm::kPrimaryBootloader, pgm::kSecondaryBootloader});
    EXPECT_EQ(b.Update(), 0) << b.Log();
    EXPECT_EQ(Headings(b.Log()),
              (std::vector<std::string>{"Secondary Bootloader", "Primary Bootloader"}));
    EXPECT_EQ(b.Erased(),
              (std::vector<uint16_t>{pgm::kSecondaryBootloader, pgm::kPrimaryBootloader}));
}

TEST(UpdateProcess, NothingSelectedWritesNothingAndRestarts) {
    SUpdateBench b(CurrentFixture());
    OfferAll(b);
    b.Select({});
    EXPECT_EQ(b.Update(), 0);
    const std::string log = b.Log();
    EXPECT_TRUE(b.Erased().empty());
    EXPECT_TRUE(Contains(log, "All updates done!\r\nTry to restart")) << log;
    EXPECT_TRUE(log.ends_with("Update process finished successfully!\r\n"));
    const auto entries = b.fixture->FixtureLogEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], "update done");
}

TEST(UpdateProcess, FailingOptionalControlPanelStillFinishesSuccessfully) {
    SSimScenario s = CurrentFixture();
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
    EXPECT_TRUE(log.ends_with("Update process finished successfully!\r\n"));
    EXPECT_EQ(b.fixture->FixtureLogEntries().back(), "update failed: -35");
    EXPECT_EQ(b.fixture->ReceivedImage(pgm::kPwmProcessor), MakeImage(kPwm));
    EXPECT_TRUE(b.device->UpdateProgressRecord().onlyOptionalFailed);
}

TEST(UpdateProcess, PanelWithoutResponseIsSaidSo) {
    SSimScenario s = CurrentFixture();
    s.faults.programmingStatus[pgm::kControlPanel] = 2;
    SUpdateBench b(s);
    OfferAll(b);
    b.Entry(pgm::kControlPanel)->optional = false;
    b.Select({pgm::kControlPanel});
    EXPECT_EQ(b.Update(), err::kProgrammingNoResponse);
    EXPECT_TRUE(Contains(b.Log(), "Update done, but no response of component!\r\n"));
    EXPECT_TRUE(Contains(b.Log(), "Update process finally finished with error -36"));
    EXPECT_FALSE(b.device->UpdateProgressRecord().onlyOptionalFailed) << "not optional here";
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
        ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
        b.Select({pgm::kPwmProcessor, pgm::kControlPanel});
        bool cancelled = false;
        EXPECT_EQ(b.Update([&] {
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
        EXPECT_TRUE(log.ends_with("Update process cancelled!")) << log;
        EXPECT_EQ(b.fixture->FixtureLogEntries().back(), "update cancelled");
    }
    {
        SUpdateBench b(s);
        OfferAll(b);
        b.Select({pgm::kPrimaryBootloader, pgm::kMainProgram});
        bool cancelled = false, allowedSeen = true;
        b.Update([&] {
            if (b.fixture->ReceivedImage(pgm::kPrimaryBootloader).size() > 100 && !cancelled) {
                std::lock_guard lock(b.core.context.progressMutex);
                allowedSeen = b.device->UpdateProgressRecord().cancelAllowed;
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
    EXPECT_TRUE(
        std::regex_search(log, std::regex("Transfering main\\.hey\\.\\.\\.\\.+ Timeout!\r\n")))
        << log;
    EXPECT_TRUE(
        Contains(log, "Try to restart from Primary Bootloader...\r\nRunning PgmId: 0x9081"));
}

TEST(UpdateProcess, ErrorsAreDescribedByTheThreadAndTheDevice) {
    SUpdateBench b(CurrentFixture());
    CThreadUpdate thread(*b.device);
    EXPECT_EQ(thread.ErrorText(upderr::kMissingSecondaryBootloader),
              "Missing secondary bootloader");
    EXPECT_EQ(thread.ErrorText(upderr::kUnexpectedEndOfFile), "Unexpected end of file");
    EXPECT_EQ(thread.ErrorText(err::kProgrammingNoResponse), "Programming ok, but no response");
    EXPECT_EQ(thread.ErrorText(-4242), "No error description available");
}
