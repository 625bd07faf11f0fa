#pragma once

#include <QDateTime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/CDeviceEx.h"
#include "update/UpdateErrors.h"
#include "wire/VersionInfoBlock.h"

using SUpdateListEntry = CDeviceEx::SUpdateListEntry;

class QFile;
// The SHA-256 an update list entry keeps of its file's content, streamed from the start; the
// file is left at its start. False when it cannot be read.
bool UpdateFileSha256(QFile& file, std::string& sha256);

// The model name of a bridge description: the text up to its first "-".
std::string UpdateModelName(const std::string& ftdiDescription);

// What an update of the list tells besides its result, for its error report.
struct SUpdateListNotes {
    std::string descriptionFile;  // the description file read (with its folder)
    std::string failedKey;        // -204, -205: the key whose value cannot be used
    std::string refusal;          // -206: why the folder is not listed
    // Files the wildcards name that are too short to name their component (less than the
    // PgmId's 4 bytes): no entry can take them. Names without folder, with their sizes.
    std::vector<std::pair<std::string, long long>> tooShortFiles;
};

// Reads the update description file of the device's model (or the program settings file
// when the update folder has none) and the update files of its folder, and merges them into
// the device's update list. 0, -200, -201, -204, -205 or -206 (a folder of the shipped
// examples, for a fixture that is no simulated one); the list is unchanged on an error.
// A file of no more than its version block is listed with imageMissing set.
int UpdateUpdateList(CDeviceEx& device, const std::string& programSettingsFile,
                     SUpdateListNotes* notes = nullptr);

// What keeps the device's update folder or its description file from giving a list: a folder
// that cannot be read, a description file that cannot be read or that names no component of
// the model (damaged, or of another model). Empty when nothing does.
std::string UpdateSourceProblem(const CDeviceEx& device, const std::string& programSettingsFile);

// Folder plus name of the entries matching the ";"-separated patterns, pattern by pattern.
void FindFiles(std::vector<std::string>& result, const std::string& folder,
               const std::string& wildcards, bool recursive, bool keepLast);

enum class EVersionSide { kUpdate, kInstalled };
// Copies block's version, date and time into entry's side; true when the block shows anything
// (a version part, a date or a time).
bool CopyVersionBlock(const SVersionInfoBlock& block, SUpdateListEntry& entry, EVersionSide side);
std::string VersionText(const SUpdateListEntry& entry, EVersionSide side);
// A bootloader's block without any version (major 0 and no packed version) says nothing.
bool Unversioned(const SVersionInfoBlock& block);
// A bootloader before 2.0: it cannot report the PWM processor's or the control panel's block,
// and takes no update of major version 3 or later directly. A block without any version is no
// old bootloader but one that reports nothing.
bool OldBootloader(const SVersionInfoBlock& block);
// 1 the update is newer, 0 equal, -1 older.
int CompareVersions(const SUpdateListEntry& entry);
// A build moment from a version block's date ("Mar 14 2025") and time ("10:22:31") texts.
std::optional<QDateTime> BuildMoment(const std::string& date, const std::string& time);
