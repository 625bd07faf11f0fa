/*
 * Decides which component updates the installed bootloaders can take and words the reasons.
 * InstalledBootloaders or InstalledBootloaderOf supplies the versions; two rules,
 * TooFarForBootloader and NeedsSecondaryUpdate, are then applied in two ways. ComponentLimit
 * judges what the update list offers, for showing and pre-selecting entries, while
 * BootloaderRefusalLine judges the ticks actually set, for the update itself. A bootloader whose
 * version is unknown restricts nothing. PreselectUpdates has to run before LeftOutUpdates, which
 * explains the ticks it left off.
 */
#include "BootloaderLimits.h"

#include <algorithm>

#include "device/DeviceReports.h"
#include "update/UpdateSelection.h"
#include "wire/ProgramIds.h"

namespace {
const SUpdateListEntry* Find(const std::vector<SUpdateListEntry>& list, uint16_t pgmId) {
    const auto found = std::find_if(
        list.begin(), list.end(), [pgmId](const SUpdateListEntry& e) { return e.pgmId == pgmId; });
    return found == list.end() ? nullptr : &*found;
}

// Ticked with a file, as the update counts a component asked for.
const SUpdateListEntry* Asked(const std::vector<SUpdateListEntry>& list, uint16_t pgmId) {
    const SUpdateListEntry* e = Find(list, pgmId);
    // Matches CThreadUpdate::Selected: were the two to differ, the refusal would weigh components
    // the update does not write, or miss some.
    return e && e->selected && !e->fileName.empty() ? e : nullptr;
}

bool IsBootloader(uint16_t pgmId) {
    return pgmId == pgm::kPrimaryBootloader || pgmId == pgm::kSecondaryBootloader;
}

const char* BootloaderName(uint16_t pgmId) {
    return pgmId == pgm::kPrimaryBootloader ? "Primary Bootloader" : "Secondary Bootloader";
}

const std::optional<SInstalledBootloader>& Installed(const SInstalledBootloaders& bootloaders,
                                                     uint16_t pgmId) {
    return pgmId == pgm::kPrimaryBootloader ? bootloaders.primary : bootloaders.secondary;
}

std::string InstalledText(uint16_t pgmId, const SInstalledBootloader& bootloader) {
    SUpdateListEntry e;
    e.pgmId = pgmId;
    e.installedVersion = bootloader.version;
    return VersionText(e, EVersionSide::kInstalled);
}

// A bootloader's own update to a major version its installed self cannot take directly.
bool TooFarForBootloader(const SUpdateListEntry& e, const SInstalledBootloaders& bootloaders) {
    if (!IsBootloader(e.pgmId))
        return false;
    // An unknown bootloader passes. Installed 1.20 with an update 3.7 is too far, with 2.9 it is
    // not; installed 2.0 is not old and takes both.
    const auto& installed = Installed(bootloaders, e.pgmId);
    return installed && installed->old && e.updateVersion[0] >= 3;
}

// A secondary bootloader 1.x writes the PWM processor and the control panel only in the same
// update as its own.
bool NeedsSecondaryUpdate(uint16_t pgmId, const SInstalledBootloaders& bootloaders) {
    // Exactly major 1 counts: 1.5 ties both components to its own update, 2.0 does not, and an
    // unknown version sets no tie.
    return (pgmId == pgm::kPwmProcessor || pgmId == pgm::kControlPanel) && bootloaders.secondary &&
           bootloaders.secondary->version[0] == 1;
}

SInstalledBootloader FromVersion(const std::array<uint16_t, 4>& v) {
    // As OldBootloader of a block: one without any version is none that is old.
    return {v, v[0] < 2 && !(v[0] == 0 && v[1] == 0)};
}

std::optional<SInstalledBootloader> FromDevice(const CDeviceEx& device, uint16_t pgmId) {
    // kUnknown and kNoInfo fall through to the versions reported when the device was read. A
    // checked bootloader that is not installed counts as known and is not looked up there.
    if (const SUpdateListEntry* e = Find(device.UpdateList(), pgmId);
        e && (e->installedState == SUpdateListEntry::EInstalledState::kInstalled ||
              e->installedState == SUpdateListEntry::EInstalledState::kNotInstalled))
        return FromVersion(e->installedVersion);
    const CDevice::SVersionRecord r =
        pgmId == pgm::kPrimaryBootloader ? device.PrBLVersion() : device.SeBLVersion();
    if (r.major == 0 && r.minor == 0 && r.build == 0)
        return std::nullopt;  // not reported
    return FromVersion({r.major, r.minor, r.build, 0});
}
}  // namespace

SInstalledBootloader InstalledBootloaderOf(const SVersionInfoBlock& block) {
    return {{block.Part(1), block.Part(2), block.Part(3), block.Part(4)}, OldBootloader(block)};
}

SInstalledBootloaders InstalledBootloaders(const CDeviceEx& device) {
    return {FromDevice(device, pgm::kPrimaryBootloader),
            FromDevice(device, pgm::kSecondaryBootloader)};
}

SComponentLimit ComponentLimit(const std::vector<SUpdateListEntry>& list, const SUpdateListEntry& e,
                               const SInstalledBootloaders& bootloaders) {
    // The component's own hurdle comes first, then the dead ends of the secondary's update. With
    // secondary 1.5 installed, a PWM update beside a secondary file 2.9 gives
    // kWithSecondaryUpdate, beside a file 3.9 kNotPossible. Ticks are not read here;
    // PreselectUpdates relies on that.
    if (TooFarForBootloader(e, bootloaders))
        return {SComponentLimit::kNotPossible,
                FormatText("The installed %s %s takes no update of version 3 or later directly, "
                           "so it cannot be updated to %s. An update to a version 2 must come "
                           "first.",
                           BootloaderName(e.pgmId),
                           InstalledText(e.pgmId, *Installed(bootloaders, e.pgmId)).c_str(),
                           VersionText(e, EVersionSide::kUpdate).c_str())};
    if (!NeedsSecondaryUpdate(e.pgmId, bootloaders))
        return {};
    // Left without a full stop, since each return below completes the sentence in its own way.
    const std::string needs = FormatText(
        "The installed Secondary Bootloader %s writes the %s only together with an "
        "update of the Secondary Bootloader",
        InstalledText(pgm::kSecondaryBootloader, *bootloaders.secondary).c_str(),
        e.description.c_str());
    const SUpdateListEntry* secondary = Find(list, pgm::kSecondaryBootloader);
    if (!secondary)
        return {SComponentLimit::kNotPossible,
                needs + ", and the update files folder holds no update file for it."};
    if (secondary->imageMissing)
        return {SComponentLimit::kNotPossible,
                needs + ", and its update file holds no firmware image."};
    if (TooFarForBootloader(*secondary, bootloaders))
        return {SComponentLimit::kNotPossible,
                needs + FormatText(", which cannot be updated to %s directly.",
                                   VersionText(*secondary, EVersionSide::kUpdate).c_str())};
    // LeftOutUpdates inserts text before this last character, so the sentence must end in exactly
    // one.
    return {SComponentLimit::kWithSecondaryUpdate, needs + "."};
}

std::string ComponentLimitText(const SComponentLimit& limit) {
    switch (limit.kind) {
        case SComponentLimit::kNotPossible:
            return "not possible with the installed bootloaders";
        case SComponentLimit::kWithSecondaryUpdate:
            return "only with the Secondary Bootloader update";
        default:
            return {};
    }
}

bool AllowedWithTicks(const std::vector<SUpdateListEntry>& list, const SUpdateListEntry& e,
                      const SInstalledBootloaders& bootloaders) {
    switch (ComponentLimit(list, e, bootloaders).kind) {
        case SComponentLimit::kNotPossible:
            return false;
        case SComponentLimit::kWithSecondaryUpdate:
            return Asked(list, pgm::kSecondaryBootloader) != nullptr;
        default:
            return true;
    }
}

std::string BootloaderRefusalLine(const std::vector<SUpdateListEntry>& list, uint16_t pgmId,
                                  const SInstalledBootloaders& bootloaders) {
    // Weighs ticks, not offers: an unticked component is not refused, and a ticked secondary with
    // a file lifts the tie for the other two. Whether that secondary update is itself possible is
    // answered by a call with its own PgmId.
    const SUpdateListEntry* e = Asked(list, pgmId);
    if (!e)
        return {};
    if (TooFarForBootloader(*e, bootloaders))
        return FormatText("Not possible to update %s directly to %s!\r\n", BootloaderName(pgmId),
                          VersionText(*e, EVersionSide::kUpdate).c_str());
    if (!NeedsSecondaryUpdate(pgmId, bootloaders) || Asked(list, pgm::kSecondaryBootloader))
        return {};
    if (pgmId == pgm::kPwmProcessor)
        return "Not possible to update PWM processor with currently installed Bootloaders.\r\n";
    // Asked found no secondary here, so one that is ticked has no file name. The two texts tell
    // that case from an unticked or unlisted one.
    const SUpdateListEntry* secondary = Find(list, pgm::kSecondaryBootloader);
    return secondary && secondary->selected
               ? "Not possible to update Control Panel with currently Bootloaders\r\n"
               : "Not possible to update Control panel with currently installed Bootloaders\r\n";
}

void PreselectUpdates(std::vector<SUpdateListEntry>& list, const SInstalledBootloaders& bootloaders,
                      bool preselectOptional) {
    // Two passes are needed, since a dependent component may stand before the secondary in the
    // list and would see a tick not yet settled.
    for (SUpdateListEntry& e : list)
        e.selected = Preselected(e, preselectOptional) &&
                     ComponentLimit(list, e, bootloaders).kind != SComponentLimit::kNotPossible;
    // The secondary bootloader's tick is settled above; what needs it follows it.
    for (SUpdateListEntry& e : list)
        e.selected = e.selected && AllowedWithTicks(list, e, bootloaders);
}

std::vector<SLeftOutUpdate> LeftOutUpdates(const std::vector<SUpdateListEntry>& list,
                                           const SInstalledBootloaders& bootloaders,
                                           bool preselectOptional) {
    std::vector<SLeftOutUpdate> left;
    for (const SUpdateListEntry& e : list) {
        if (e.selected || !Preselected(e, preselectOptional))
            continue;
        SComponentLimit limit = ComponentLimit(list, e, bootloaders);
        // Turns "... of the Secondary Bootloader." into "... of the Secondary Bootloader, which is
        // not selected."
        if (limit.kind == SComponentLimit::kWithSecondaryUpdate)
            limit.why.insert(limit.why.size() - 1, ", which is not selected");
        if (limit.kind != SComponentLimit::kNone)
            left.push_back({e.pgmId, e.description, limit.why});
    }
    return left;
}
