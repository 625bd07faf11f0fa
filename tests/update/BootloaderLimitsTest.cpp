/*
 * Tests the rules by which installed bootloaders limit what an update may write. List entries and
 * bootloader versions are built by hand and no device is opened. The first test lets
 * PreselectUpdates set the ticks in a list, then puts that same list and the same bootloaders to
 * the refusal, left-out and allowed queries, which have to agree with one another. The others
 * compare the kind and wording of single limits, and tell from an update's progress whether a
 * cancel would leave no main program.
 */
#include <gtest/gtest.h>

#include <optional>

#include "update/BootloaderLimits.h"
#include "update/UpdateRunInfo.h"
#include "wire/ProgramIds.h"

namespace {
using EState = SUpdateListEntry::EInstalledState;

// The defaults describe a mandatory component that is installed. Fields not set here, such as the
// build dates and imageMissing, keep the struct's own defaults, so a test that needs them sets
// them afterwards.
SUpdateListEntry Entry(uint16_t pgmId, const char* description, std::array<uint16_t, 4> installed,
                       std::array<uint16_t, 4> update, EState state = EState::kInstalled,
                       bool optional = false) {
    SUpdateListEntry e;
    e.pgmId = pgmId;
    e.description = description;
    e.fileName = std::string(description) + ".hey";
    e.installedState = state;
    e.installedVersion = installed;
    e.updateVersion = update;
    e.optional = optional;
    return e;
}

// Builds a version block and has InstalledBootloaderOf read it, so the cases go through the same
// reading as a real block. Bootloader(0, 0) is a block that was read but carries no version, which
// is a different case from std::nullopt, where nothing is known of the bootloader.
std::optional<SInstalledBootloader> Bootloader(uint16_t major, uint16_t minor) {
    SVersionInfoBlock block;
    block.SetWord(SVersionInfoBlock::kMajorOffset, major);
    // As a normalised block of the older form has it.
    block.SetWord(SVersionInfoBlock::kPackedVersionOffset, minor);
    // The minor number stands in both words, so they cannot contradict each other: Bootloader(1,
    // 5) is 1.05 whichever is read.
    block.SetWord(SVersionInfoBlock::kPart2Offset, minor);
    return InstalledBootloaderOf(block);
}

// Holds the secondary bootloader and the control panel too, so the refusal is also asked for
// components that are unticked or have no entry in the list.
constexpr uint16_t kAll[] = {pgm::kPrimaryBootloader, pgm::kSecondaryBootloader, pgm::kMainProgram,
                             pgm::kPwmProcessor, pgm::kControlPanel};

// Keeps the order of the list, so the expected vectors below must name the components in the order
// in which the list is filled.
std::vector<uint16_t> Ticked(const std::vector<SUpdateListEntry>& list) {
    std::vector<uint16_t> ticked;
    for (const auto& e : list)
        if (e.selected)
            ticked.push_back(e.pgmId);
    return ticked;
}
}  // namespace

// The pre-selection ticks nothing that the update's own check refuses, and what it leaves out
// for the bootloaders is exactly what that check would refuse beside the other ticks.
TEST(BootloaderLimits, ThePreselectionAndTheUpdatesCheckAgree) {
    // With secondary 1.5 the PWM processor goes only together with a secondary update. A file of
    // 3.9 is too new for 1.5, so both stay unticked; a file of 2.20 is taken, so both are ticked.
    // The main program is ticked in all cases, as no bootloader here limits it.
    const struct {
        const char* name;
        // An empty optional means the bootloader is not known, and then no limit applies: the last
        // case expects the same ticks as the current bootloaders do.
        std::optional<SInstalledBootloader> primary, secondary;
        std::optional<std::array<uint16_t, 4>> secondaryFile;  // none: no file for it
        std::vector<uint16_t> ticked;
    } cases[] = {
        {"old, files of 3.x",
         Bootloader(1, 20),
         Bootloader(1, 5),
         std::array<uint16_t, 4>{3, 9, 0, 1},
         {pgm::kMainProgram}},
        {"old, a secondary file of 2.x",
         Bootloader(1, 20),
         Bootloader(1, 5),
         std::array<uint16_t, 4>{2, 20, 0, 1},
         {pgm::kSecondaryBootloader, pgm::kMainProgram, pgm::kPwmProcessor}},
        // The secondary bootloader's file is the one installed: not offered, so neither is
        // what it would have to write beside it.
        {"old, the secondary's file installed already",
         Bootloader(1, 20),
         Bootloader(1, 5),
         std::array<uint16_t, 4>{1, 0, 0, 0},
         {pgm::kMainProgram}},
        {"old, no secondary file",
         Bootloader(1, 20),
         Bootloader(1, 5),
         std::nullopt,
         {pgm::kMainProgram}},
        {"old primary, secondary 2.x",
         Bootloader(1, 20),
         Bootloader(2, 10),
         std::array<uint16_t, 4>{3, 9, 0, 1},
         {pgm::kSecondaryBootloader, pgm::kMainProgram, pgm::kPwmProcessor}},
        {"primary without version, secondary 1.x",
         Bootloader(0, 0),
         Bootloader(1, 5),
         std::array<uint16_t, 4>{3, 9, 0, 1},
         {pgm::kPrimaryBootloader, pgm::kMainProgram}},
        {"current",
         Bootloader(3, 6),
         Bootloader(3, 8),
         std::array<uint16_t, 4>{3, 9, 0, 1},
         {pgm::kPrimaryBootloader, pgm::kSecondaryBootloader, pgm::kMainProgram,
          pgm::kPwmProcessor}},
        {"not known",
         std::nullopt,
         std::nullopt,
         std::array<uint16_t, 4>{3, 9, 0, 1},
         {pgm::kPrimaryBootloader, pgm::kSecondaryBootloader, pgm::kMainProgram,
          pgm::kPwmProcessor}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SInstalledBootloaders bootloaders{c.primary, c.secondary};
        // The installed versions in the entries stay the same in all cases and decide only whether
        // a file is newer. The limits follow from the bootloaders: in the case "current" the entry
        // still says 1.0, yet the file 3.6 is ticked.
        std::vector<SUpdateListEntry> list{
            Entry(pgm::kPrimaryBootloader, "Primary Bootloader", {1, 0, 0, 0}, {3, 6, 2, 1})};
        if (c.secondaryFile)
            list.push_back(Entry(pgm::kSecondaryBootloader, "Secondary Bootloader", {1, 0, 0, 0},
                                 *c.secondaryFile));
        list.push_back(Entry(pgm::kMainProgram, "Main program", {1, 66, 4, 0}, {1, 75, 0, 1}));
        list.push_back(Entry(pgm::kPwmProcessor, "PWM processor", {1, 9, 0, 0}, {2, 4, 0, 1}));
        list.push_back(Entry(pgm::kControlPanel, "Control panel", {}, {1, 13, 0, 1},
                             EState::kNotInstalled, true));
        PreselectUpdates(list, bootloaders, false);
        EXPECT_EQ(Ticked(list), c.ticked);
        // An empty line means no refusal. It is asked after the preselection, because the answer
        // for one component can depend on the tick of another.
        for (uint16_t pgmId : kAll)
            EXPECT_EQ(BootloaderRefusalLine(list, pgmId, bootloaders), "") << std::hex << pgmId;

        const std::vector<SLeftOutUpdate> leftOut = LeftOutUpdates(list, bootloaders, false);
        for (const SUpdateListEntry& e : list) {
            if (e.selected || e.pgmId == pgm::kControlPanel)
                continue;  // the optional panel is not offered by its version
            const bool left = std::any_of(leftOut.begin(), leftOut.end(),
                                          [&](const auto& l) { return l.pgmId == e.pgmId; });
            // A fresh copy for each entry adds just its tick to the preselected ones. Were the
            // ticks to pile up in one list, the secondary bootloader's could lift the limit of the
            // PWM processor that is asked after it.
            std::vector<SUpdateListEntry> asked = list;
            for (auto& a : asked)
                a.selected = a.selected || a.pgmId == e.pgmId;
            EXPECT_EQ(left, BootloaderRefusalLine(asked, e.pgmId, bootloaders) != "")
                << e.description;
            // The same question through the other function, which must give the opposite of a
            // refusal.
            EXPECT_EQ(left, !AllowedWithTicks(asked, e, bootloaders)) << e.description;
        }
    }
}

TEST(BootloaderLimits, EachLimitSaysWhy) {
    const SInstalledBootloaders old{Bootloader(1, 20), Bootloader(1, 5)};
    // The fourth version word does not show in the message: {3, 6, 2, 1} is written as 3.06.02.
    const SUpdateListEntry primary =
        Entry(pgm::kPrimaryBootloader, "Primary Bootloader", {1, 20, 0, 0}, {3, 6, 2, 1});
    const SUpdateListEntry secondaryTwo =
        Entry(pgm::kSecondaryBootloader, "Secondary Bootloader", {1, 5, 0, 0}, {2, 20, 0, 1});
    // A secondary file without image counts as little as none: the PWM processor becomes
    // kNotPossible instead of kWithSecondaryUpdate, and only the reason given differs.
    SUpdateListEntry secondaryEmpty = secondaryTwo;
    secondaryEmpty.imageMissing = true;
    const SUpdateListEntry pwm =
        Entry(pgm::kPwmProcessor, "PWM processor", {1, 9, 0, 0}, {2, 4, 0, 1});
    const struct {
        // The list is what the folder offers and the entry is the component asked about. The PWM
        // processor's limit changes with the secondary bootloader's entry in this list, though its
        // own entry stays the same.
        std::vector<SUpdateListEntry> list;
        SUpdateListEntry entry;
        SComponentLimit::EKind kind;
        const char* why;
    } cases[] = {
        {{primary},
         primary,
         SComponentLimit::kNotPossible,
         "The installed Primary Bootloader 1.20 takes no update of version 3 or later directly, "
         "so it cannot be updated to 3.06.02. An update to a version 2 must come first."},
        {{pwm},
         pwm,
         SComponentLimit::kNotPossible,
         "The installed Secondary Bootloader 1.05 writes the PWM processor only together with an "
         "update of the Secondary Bootloader, and the update files folder holds no update file "
         "for it."},
        {{secondaryEmpty, pwm},
         pwm,
         SComponentLimit::kNotPossible,
         "The installed Secondary Bootloader 1.05 writes the PWM processor only together with an "
         "update of the Secondary Bootloader, and its update file holds no firmware image."},
        {{secondaryTwo, pwm},
         pwm,
         SComponentLimit::kWithSecondaryUpdate,
         "The installed Secondary Bootloader 1.05 writes the PWM processor only together with an "
         "update of the Secondary Bootloader."},
        {{secondaryTwo, pwm}, secondaryTwo, SComponentLimit::kNone, ""},
    };
    for (const auto& c : cases) {
        const SComponentLimit limit = ComponentLimit(c.list, c.entry, old);
        EXPECT_EQ(limit.kind, c.kind) << c.why;
        EXPECT_EQ(limit.why, c.why);
    }
}

// A cancel leaves no main program while it is written, and on a fixture that had none until
// it is written.
TEST(UpdateRunInfo, ACancelThatLeavesNoMainProgramIsKnown) {
    using SOutcome = CDeviceEx::SUpdateProgress::SComponentOutcome;
    // Result 0 stands for a component written successfully, which is what ends the state of a
    // missing main program.
    const auto outcome = [](uint16_t pgmId, int result) {
        SOutcome o;
        o.pgmId = pgmId;
        o.result = result;
        return o;
    };
    // While the main program itself is being written a cancel leaves none, even if one was there
    // at the start. During another component it depends on the start and on the outcomes so far:
    // missing at the start and since written with result 0 gives false, but with kCancelled it is
    // still missing. A writing id of 0 means that no component is being written.
    const struct {
        uint16_t writing;
        std::vector<SOutcome> outcomes;
        bool mainMissingAtStart;
        bool leavesNone;
    } cases[] = {
        {pgm::kMainProgram, {}, false, true},
        {pgm::kSecondaryBootloader, {}, false, false},
        {pgm::kSecondaryBootloader, {}, true, true},
        {pgm::kPwmProcessor, {outcome(pgm::kMainProgram, 0)}, true, false},
        {pgm::kPwmProcessor, {outcome(pgm::kMainProgram, SOutcome::kCancelled)}, true, true},
        {0, {}, false, false},
    };
    for (const auto& c : cases) {
        CDeviceEx::SUpdateProgress progress;
        progress.writingPgmId = c.writing;
        progress.outcomes = c.outcomes;
        EXPECT_EQ(CancelLeavesNoMainProgram(progress, c.mainMissingAtStart), c.leavesNone)
            << std::hex << c.writing << " " << c.mainMissingAtStart;
    }
}
