#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "update/UpdateList.h"

// What the installed bootloaders can write. The update refuses a selection they cannot take
// (-300); the front ends use the same rules to offer only what can go through.

struct SInstalledBootloader {
    std::array<uint16_t, 4> version{};
    // Before 2.0: takes no update of major version 3 or later directly.
    bool old = false;
};
// Each bootloader as far as it is known.
struct SInstalledBootloaders {
    std::optional<SInstalledBootloader> primary;
    std::optional<SInstalledBootloader> secondary;
};

SInstalledBootloader InstalledBootloaderOf(const SVersionInfoBlock& block);
// From the device's update list once its versions were checked; for a bootloader the list does
// not hold, or not yet checked, the versions the fixture reported when it was read.
SInstalledBootloaders InstalledBootloaders(const CDeviceEx& device);

struct SComponentLimit {
    enum EKind {
        kNone,
        // The secondary bootloader writes it only together with its own update.
        kWithSecondaryUpdate,
        kNotPossible,
    };
    EKind kind = kNone;
    std::string why;  // a sentence or two; empty for kNone
};
// What the installed bootloaders allow for entry's update, whatever else is ticked. For
// kWithSecondaryUpdate, why says what happens when the secondary bootloader is not ticked.
SComponentLimit ComponentLimit(const std::vector<SUpdateListEntry>& list,
                               const SUpdateListEntry& entry,
                               const SInstalledBootloaders& bootloaders);
// The short form for a list's column: empty for kNone.
std::string ComponentLimitText(const SComponentLimit& limit);
// Whether entry may stay ticked beside the other ticks of list.
bool AllowedWithTicks(const std::vector<SUpdateListEntry>& list, const SUpdateListEntry& entry,
                      const SInstalledBootloaders& bootloaders);

// The line the update logs when the ticks of list ask the installed bootloaders for pgmId's
// update, which they cannot take; empty when they can or pgmId is not ticked. Only the
// bootloaders known are weighed.
std::string BootloaderRefusalLine(const std::vector<SUpdateListEntry>& list, uint16_t pgmId,
                                  const SInstalledBootloaders& bootloaders);

// Ticks what the version check offers (Preselected) and the installed bootloaders can take.
void PreselectUpdates(std::vector<SUpdateListEntry>& list, const SInstalledBootloaders& bootloaders,
                      bool preselectOptional);

// An entry the pre-selection would tick by its version, left out for the bootloaders.
struct SLeftOutUpdate {
    uint16_t pgmId = 0;
    std::string description;
    std::string why;
};
// After PreselectUpdates: what it left out, in list order.
std::vector<SLeftOutUpdate> LeftOutUpdates(const std::vector<SUpdateListEntry>& list,
                                           const SInstalledBootloaders& bootloaders,
                                           bool preselectOptional);
