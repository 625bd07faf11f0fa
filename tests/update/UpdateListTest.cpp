/*
 * Tests how the list of updatable components comes from a folder of update files and a description
 * file. Most tests fill a temporary folder, call UpdateUpdateList on a device that points to it,
 * and compare the device's list, the error code or the notes. The list stays in the device between
 * calls, so a second call merges into what the first one left, and several tests rely on that. The
 * rest check the parts beneath it: comparing and writing versions, and finding files by wildcards.
 */
#include <gtest/gtest.h>

#include "tests/update/UpdateTestSupport.h"
#include "update/UpdateSelection.h"

namespace {
// A device that is never read: the list needs only its bridge description and folder.
struct UpdateList : ::testing::Test {
    // The bridge description that comes with the scenario decides which description file and
    // section are looked for, so the sections written by the tests must carry its model name.
    UpdateList() {
        SSimScenario s = CurrentFixture();
        device = core.MakeDevice(s);
        device->SetUpdateFolder(folder.Path());
    }
    std::vector<std::string> Listed() const {
        // One line per entry makes a whole list comparable at once: PgmId in hex, description,
        // file name and update version, as in "9083 Main program main.bin 1.70.03".
        std::vector<std::string> listed;
        for (const auto& e : device->UpdateList())
            listed.push_back(FormatText("%04x %s %s %s", e.pgmId, e.description.c_str(),
                                        e.fileName.c_str(),
                                        VersionText(e, EVersionSide::kUpdate).c_str()));
        return listed;
    }
    // Members are destroyed in reverse order, so the device goes first, while the folder it points
    // to and the core that made it still exist.
    SCoreFixture core;
    SUpdateFolder folder;
    std::unique_ptr<CDeviceEx> device;
};
}  // namespace

// The cut is at the first dash, not the last, and a name without a dash comes back whole. The
// result becomes part of the description file's name and of its section.
TEST_F(UpdateList, ModelNameEndsBeforeTheFirstDash) {
    EXPECT_EQ(UpdateModelName("Quantar QL-Wash"), "Quantar QL");
    EXPECT_EQ(UpdateModelName("Quantar QL-Wash-2"), "Quantar QL");
    EXPECT_EQ(UpdateModelName("Quantar Spot"), "Quantar Spot");
}

TEST_F(UpdateList, ListsDescribedComponentsThatHaveAFileInKeyOrder) {
    folder.Description();
    // The files are added in another order than the one expected, and their names sort differently
    // too, so the order of the result can come only from the keys of the description.
    folder.Add("pwm.hey", {pgm::kPwmProcessor, {2, 6, 0, 0}});
    folder.Add("main.bin", {pgm::kMainProgram, {1, 70, 3, 0}});
    folder.Add("second.hey", {pgm::kSecondaryBootloader, {2, 5, 0, 0}});
    // No key of the description has this PgmId, so the file is passed over without an error. The
    // .txt file after it fits neither wildcard.
    folder.Add("foreign.hey", {0x9999, {9, 9, 9, 9}});
    folder.Add("ignored.txt", {pgm::kPrimaryBootloader, {4, 0, 0, 1}});
    ASSERT_EQ(UpdateUpdateList(*device, ""), 0);
    const std::vector<std::string> expected = {
        "9082 Secondary Bootloader second.hey 2.05",
        "9083 Main program main.bin 1.70.03",
        "9090 PWM processor pwm.hey 2.06",
    };
    EXPECT_EQ(Listed(), expected);
    EXPECT_EQ(device->FileWildcards(), "*.hey;*.bin");
}

TEST_F(UpdateList, WithoutPixData2TheControlPanelIsNeverListed) {
    // 37008 is 0x9090, the PWM processor, written without the $ that marks hex. No key names the
    // control panel's PgmId, so its file is left out although it is in the folder. Without a name
    // in the description both entries are called PrBo.
    folder.Description("[Update_Quantar QL]\npixMain=$9083\npixData=37008\n");
    folder.Add("main.hey", {pgm::kMainProgram, {1, 75, 0, 1}});
    folder.Add("cp.hey", {pgm::kControlPanel, {1, 13, 0, 1}});
    folder.Add("pwm.hey", {pgm::kPwmProcessor, {2, 6, 0, 1}});
    ASSERT_EQ(UpdateUpdateList(*device, ""), 0);
    const std::vector<std::string> expected = {"9083 PrBo main.hey 1.75.00",
                                               "9090 PrBo pwm.hey 2.06.00"};
    EXPECT_EQ(Listed(), expected) << "decimal PgmIds and the description's default";
}

TEST_F(UpdateList, LaterFileWinsAndShortFilesReadAsZero) {
    folder.Description();
    folder.Add("a_main.hey", {pgm::kMainProgram, {1, 70, 0, 0}});
    folder.Add("b_main.hey", {pgm::kMainProgram, {1, 71, 0, 0}});
    // 20 bytes: PgmId of the PWM processor, the rest of the block zero.
    std::vector<uint8_t> bytes = UpdateFileBytes({pgm::kPwmProcessor, {2, 6, 0, 0}});
    bytes.resize(20);
    WriteBytes(folder.File("short.hey"), bytes);
    ASSERT_EQ(UpdateUpdateList(*device, ""), 0);
    // Two files for the main program give one row, with the file that comes later by name. A file
    // that ends before its version is still listed, as 0.00.
    const std::vector<std::string> expected = {"9083 Main program b_main.hey 1.71.00",
                                               "9090 PWM processor short.hey 0.00"};
    EXPECT_EQ(Listed(), expected);
}

TEST_F(UpdateList, MergeKeepsInstalledFieldsAndTicksOfComponentsThatStay) {
    folder.Description();
    folder.Add("main.hey", {pgm::kMainProgram, {1, 75, 0, 1}});
    folder.Add("pwm.hey", {pgm::kPwmProcessor, {2, 6, 0, 1}});
    ASSERT_EQ(UpdateUpdateList(*device, ""), 0);
    // Stands in for reading the device and for the user's ticks, neither of which comes from the
    // folder.
    for (auto& e : device->UpdateList()) {
        e.installedState = SUpdateListEntry::EInstalledState::kInstalled;
        e.installedVersion = {1, 2, 3, 4};
        e.selected = true;
    }
    // Between the two calls one file goes, one is overwritten under the same name with a newer
    // version, and one is new, so the merge has to drop, refresh and add.
    QFile::remove(folder.File("pwm.hey"));
    folder.Add("main.hey", {pgm::kMainProgram, {1, 76, 0, 1}});
    folder.Add("cp.hey", {pgm::kControlPanel, {1, 13, 0, 1}});
    ASSERT_EQ(UpdateUpdateList(*device, ""), 0);
    const auto& list = device->UpdateList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].pgmId, pgm::kMainProgram);
    // The update side is taken from the new file, 76 instead of 75, while the installed side and
    // the tick survive from the old entry.
    EXPECT_EQ(list[0].updateVersion[1], 76);
    EXPECT_EQ(list[0].installedVersion, (std::array<uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(list[0].selected);
    EXPECT_EQ(list[1].pgmId, pgm::kControlPanel) << "the PWM processor is gone with its file";
    // An added component starts as not read and unticked; whether it is optional is already set
    // when the list is built.
    EXPECT_EQ(list[1].installedState, SUpdateListEntry::EInstalledState::kUnknown);
    EXPECT_FALSE(list[1].selected);
    EXPECT_TRUE(list[1].optional);
}

TEST_F(UpdateList, DescriptionFileFallsBackToTheProgramSettingsAndFailsWithoutOne) {
    folder.Add("main.hey", {pgm::kMainProgram, {1, 75, 0, 1}});
    folder.Add("old.hey", {pgm::kPwmProcessor, {1, 0, 0, 1}});
    // Neither an empty path nor the path of a file that does not exist can replace the missing
    // description in the folder.
    EXPECT_EQ(UpdateUpdateList(*device, ""), upderr::kDescriptionNotFound);
    EXPECT_EQ(UpdateUpdateList(*device, folder.File("none.ini").toStdString()),
              upderr::kDescriptionNotFound);

    const QString settings = folder.File("ZORuviziv.ini");
    // The settings file uses the same section as a description file. It has no key for the PWM
    // processor, so old.hey is not listed, and without a FileWildcards key the pattern is *.hey.
    WriteText(settings, "[Update_Quantar QL]\npixMain=$9083\n");
    ASSERT_EQ(UpdateUpdateList(*device, settings.toStdString()), 0);
    ASSERT_EQ(Listed(), std::vector<std::string>{"9083 PrBo main.hey 1.75.00"});
    EXPECT_EQ(device->FileWildcards(), "*.hey");
}

TEST_F(UpdateList, PgmIdThatIsNoNumberAbandonsTheUpdateAndKeepsTheList) {
    folder.Description();
    folder.Add("main.hey", {pgm::kMainProgram, {1, 75, 0, 1}});
    ASSERT_EQ(UpdateUpdateList(*device, ""), 0);
    // A word, a number above 16 bits ($10000 is 65536), a negative number and a $ without digits.
    // The key pixMain stays valid beside each, so one bad key is enough to fail the whole call.
    for (const char* value : {"main", "$10000", "-5", "$"}) {
        folder.Description(std::string("[Update_Quantar QL]\npixMain=$9083\npixData=") + value +
                           "\n");
        EXPECT_EQ(UpdateUpdateList(*device, ""), upderr::kInvalidPgmId) << value;
        // The one entry is still that of the first, successful call: a failure leaves the earlier
        // list in place.
        EXPECT_EQ(Listed().size(), 1u) << value;
    }
    EXPECT_EQ(GetErrorText(upderr::kInvalidPgmId), "Invalid PgmId in update description file");
    // The report names the file and the key.
    SUpdateListNotes notes;
    // The description with the last bad value is still in the folder; this call also collects the
    // notes from which the report takes the path and the key.
    EXPECT_EQ(UpdateUpdateList(*device, "", &notes), upderr::kInvalidPgmId);
    EXPECT_EQ(UpdateListFailureReport(upderr::kInvalidPgmId, notes),
              "Fatal error -204: Invalid PgmId in update description file " + folder.Path() +
                  "Update_Quantar QL.ini (key pixData)!");
}

TEST_F(UpdateList, AFileOfNoMoreThanItsBlockIsListedWithoutImageAndNeverPreselected) {
    folder.Description();
    // Both claim versions far newer than anything installed.
    std::vector<uint8_t> main = UpdateFileBytes({pgm::kMainProgram, {9, 0, 0, 1}});
    // 64 bytes are the version block and nothing more, so there is no image. The panel's 65 bytes
    // below are the other side of that limit: a single byte after the block counts as an image.
    main.resize(64);
    WriteBytes(folder.File("main.hey"), main);
    std::vector<uint8_t> pwm = UpdateFileBytes({pgm::kPwmProcessor, {9, 0, 0, 1}});
    pwm.resize(20);
    WriteBytes(folder.File("pwm.hey"), pwm);
    std::vector<uint8_t> panel = UpdateFileBytes({pgm::kControlPanel, {9, 0, 0, 1}});
    panel.resize(65);
    WriteBytes(folder.File("cp.hey"), panel);
    ASSERT_EQ(UpdateUpdateList(*device, ""), 0);
    // A reference to the device's own list, so what is set here goes into the second
    // UpdateUpdateList, and the checks after it see the merged entries.
    auto& list = device->UpdateList();
    ASSERT_EQ(list.size(), 3u);
    for (auto& e : list) {
        e.installedState = SUpdateListEntry::EInstalledState::kInstalled;
        e.installedVersion = {1, 0, 0, 1};
        e.selected = true;  // as before a new file came
    }
    const struct {
        uint16_t pgmId;
        bool imageMissing;
        bool newer;  // what the block claims; 20 bytes end before the version
        const char* fileColumn;
    } cases[] = {{pgm::kMainProgram, true, true, "main.hey (no image!)"},
                 {pgm::kPwmProcessor, true, false, "pwm.hey (no image!)"},
                 {pgm::kControlPanel, false, true, "cp.hey"}};
    ASSERT_EQ(UpdateUpdateList(*device, ""), 0) << "the merge takes the file's state";
    for (const auto& c : cases) {
        const auto& e = *std::find_if(list.begin(), list.end(),
                                      [&](const auto& x) { return x.pgmId == c.pgmId; });
        EXPECT_EQ(e.imageMissing, c.imageMissing) << c.fileColumn;
        EXPECT_EQ(e.selected, !c.imageMissing) << "a tick is taken back: " << c.fileColumn;
        // PreselectedByVersion looks at the versions alone, while Preselected also wants an image.
        // The main program at 9.0 against 1.0 is newer but not preselected; the PWM processor,
        // read as 0.0, is neither; the panel is both.
        EXPECT_EQ(Preselected(e, true), c.newer && !c.imageMissing) << c.fileColumn;
        EXPECT_EQ(PreselectedByVersion(e, true), c.newer) << c.fileColumn;
        EXPECT_EQ(FileColumnText(e), c.fileColumn);
    }
    EXPECT_EQ(NoImageText(list[0]),
              "The update file main.hey holds no firmware image!\n\nIt has only its version "
              "information, so the Main program cannot be updated from it. Put the complete "
              "update file into the update files folder.");
}

TEST(UpdateVersions, ComparePartsThenBuildMoment) {
    // The expected sign is that of update against installed. The first part that differs decides:
    // {1, 2, 3, 0} beats {1, 2, 2, 9} on the third, whatever the fourth. The build moment counts
    // only when all four are equal. In the last row neither moment can be read, as there is no
    // hour 25 and no February 30, so the two are equal although their texts differ.
    struct Case {
        std::array<uint16_t, 4> update, installed;
        const char *updateDate, *updateTime, *installedDate, *installedTime;
        int expected;
    } cases[] = {
        {{1, 2, 3, 0}, {1, 2, 2, 9}, "", "", "", "", 1},
        {{1, 2, 3, 0}, {1, 3, 0, 0}, "", "", "", "", -1},
        {{1, 2, 3, 1}, {1, 2, 3, 2}, "", "", "", "", -1},
        {{2, 0, 0, 0}, {2, 0, 0, 0}, "Mar 14 2025", "10:22:31", "Mar 14 2025", "10:22:30", 1},
        {{2, 0, 0, 0}, {2, 0, 0, 0}, "Dec  1 2024", "23:00:00", "Jan  2 2025", "01:00:00", -1},
        {{2, 0, 0, 0}, {2, 0, 0, 0}, "Mar 14 2025", "10:22:31", "Mar 14 2025", "10:22:31", 0},
        // A moment that cannot be read is older than any that can.
        {{2, 0, 0, 0}, {2, 0, 0, 0}, "Mär 14 2025", "10:22:31", "Mar 14 2025", "10:22:31", -1},
        {{2, 0, 0, 0}, {2, 0, 0, 0}, "Mar 14 2025", "10:22:31", "", "", 1},
        {{2, 0, 0, 0}, {2, 0, 0, 0}, "Mar 14 2025", "25:00:00", "Feb 30 2025", "", 0},
    };
    for (const Case& c : cases) {
        SUpdateListEntry e;
        e.updateVersion = c.update;
        e.installedVersion = c.installed;
        e.updateDate = c.updateDate;
        e.updateTime = c.updateTime;
        e.installedDate = c.installedDate;
        e.installedTime = c.installedTime;
        EXPECT_EQ(CompareVersions(e), c.expected) << c.updateDate << " / " << c.installedDate;
    }
}

TEST(UpdateVersions, TextsOfBothSides) {
    SUpdateListEntry e;
    e.pgmId = pgm::kSecondaryBootloader;
    e.updateVersion = {2, 5, 7, 0};
    e.installedVersion = {3, 8, 1, 1};
    EXPECT_EQ(VersionText(e, EVersionSide::kUpdate), "2.05");
    EXPECT_EQ(VersionText(e, EVersionSide::kInstalled), "3.08.01");
    e.pgmId = pgm::kMainProgram;
    e.updateVersion = {1, 70, 3, 0};
    EXPECT_EQ(VersionText(e, EVersionSide::kUpdate), "1.70.03");
}

TEST(FindFiles, PatternsInTurnRecursionAndKeepLast) {
    SUpdateFolder folder;
    QDir(folder.dir.path()).mkpath("sub");
    // The hidden file and the directory dir.hey both fit *.hey, yet neither may be found.
    for (const char* name : {"b.hey", "a.hey", "c.bin", ".hidden.hey", "sub/z.hey"})
        WriteText(folder.File(name), "x");
    QDir(folder.dir.path()).mkpath("dir.hey");
    const std::string base = folder.Path();
    std::vector<std::string> found;
    // The folder is given without a closing slash here and with one in the second call; the paths
    // found have the same form in both.
    FindFiles(found, folder.dir.path().toStdString(), "*.hey;*.bin", false, false);
    EXPECT_EQ(found, (std::vector<std::string>{base + "a.hey", base + "b.hey", base + "c.bin"}));
    found.clear();
    // With both switches on, the subfolder's file comes first and each directory gives just its
    // last file by name, so a.hey is dropped in favour of b.hey.
    FindFiles(found, base, "*.hey", true, true);
    EXPECT_EQ(found, (std::vector<std::string>{base + "sub/z.hey", base + "b.hey"}));
}

TEST_F(UpdateList, BridgeDescriptionNeverLeadsOutOfTheUpdateFolder) {
    // "a/b/Update_x/../../../x.ini" is the x.ini three folders up.
    QDir(QString::fromStdString(folder.Path())).mkpath("a/b/Update_x");
    device->SetUpdateFolder(folder.Path() + "a/b/");
    // This file has the matching section, and main.hey lies in the update folder, so reading it
    // would give an entry. The error and the empty list together show that it was not used.
    WriteText(folder.File("x.ini"), "[Update_x/../../../x]\npixMain=$9083\n");
    folder.Add("a/b/main.hey", {pgm::kMainProgram, {1, 75, 0, 1}});
    // There is no dash in this text, so all of it, with its steps upwards, would go into the file
    // name.
    device->SetFTDIDescription("x/../../../x");
    EXPECT_EQ(UpdateUpdateList(*device, ""), upderr::kDescriptionNotFound);
    EXPECT_TRUE(device->UpdateList().empty());
}

// Every file the wildcards name shows up: one too short to say its PgmId as a file of no
// component, one with a PgmId but no image under its component.
TEST_F(UpdateList, EveryFileTheWildcardsNameIsListedWithItsFault) {
    folder.Description();
    const auto cut = [](const SUpdateFileSpec& spec, std::size_t size) {
        std::vector<uint8_t> bytes = UpdateFileBytes(spec);
        bytes.resize(size);
        return bytes;
    };
    const SUpdateFileSpec secondary{pgm::kSecondaryBootloader, {3, 9, 0, 1}};
    // These sizes end before the PgmId is complete, while the 4 bytes of main4.hey are just enough
    // to name its component.
    for (const std::size_t size : {0, 1, 3})
        WriteBytes(folder.File(QString("sebo%1.hey").arg(size)), cut(secondary, size));
    WriteBytes(folder.File("main4.hey"), cut({pgm::kMainProgram, {1, 75, 0, 1}}, 4));
    WriteBytes(folder.File("pwm64.hey"), cut({pgm::kPwmProcessor, {2, 6, 0, 1}}, 64));
    SUpdateListNotes notes;
    ASSERT_EQ(UpdateUpdateList(*device, "", &notes), 0);
    // The files that are too short are reported in the notes with their sizes and get no entry,
    // and the call still succeeds.
    const std::vector<std::pair<std::string, long long>> tooShort = {
        {"sebo0.hey", 0}, {"sebo1.hey", 1}, {"sebo3.hey", 3}};
    EXPECT_EQ(notes.tooShortFiles, tooShort);
    ASSERT_EQ(device->UpdateList().size(), 2u);
    for (const SUpdateListEntry& e : device->UpdateList()) {
        EXPECT_TRUE(e.imageMissing) << e.fileName;
        EXPECT_EQ(FileColumnText(e), e.fileName + " (no image!)");
    }
    EXPECT_EQ(TooShortFileText("sebo1.hey", 1),
              "The update file sebo1.hey is too short to name its component (1 bytes)! Put the "
              "complete update file into the update files folder.");
}

TEST_F(UpdateList, InvalidFileWildcardsAreOneErrorNamingTheFileAndTheKey) {
    // The message handler is a plain function pointer, so its lambda can capture nothing and the
    // counter has to be static. It is set to 0 again because a static keeps its value if the test
    // is repeated in one process.
    static int warnings = 0;
    warnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString&) { ++warnings; });
    // The first pattern is valid and the second has an unclosed bracket: one bad pattern refuses
    // the whole list. The three files fit the valid one, so a message given per file would show in
    // the counter.
    folder.Description("[Update_Quantar QL]\nFileWildcards=*.bin;[abc\npixMain=$9083\n");
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        folder.Add(name, {pgm::kMainProgram, {1, 75, 0, 1}});
    SUpdateListNotes notes;
    const int result = UpdateUpdateList(*device, "", &notes);
    // Restored before any check, so that the messages of later tests go to the usual handler
    // again.
    qInstallMessageHandler(previous);
    EXPECT_EQ(result, upderr::kInvalidFileWildcards);
    EXPECT_EQ(warnings, 0) << "nothing but the one error";
    EXPECT_EQ(UpdateListFailureReport(result, notes),
              "Fatal error -205: Invalid file wildcards in update description file " +
                  folder.Path() + "Update_Quantar QL.ini (key FileWildcards)!");
    EXPECT_EQ(GetErrorText(result), "Invalid file wildcards in update description file");
}
