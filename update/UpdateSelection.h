#pragma once

#include <string>
#include <vector>

#include "update/UpdateList.h"

// What both front ends say and decide about the update list: the current-version texts, the
// pre-selection, the questions before a component is ticked and the warning before a start.

// "???", the installed version, "not installed!" or "not available!".
std::string CurrentVersionText(const SUpdateListEntry& entry);

// Whether the pre-selection ticks the entry: a newer update of an installed component, and
// components not installed or without information (optional ones only when asked). A file
// without an image is never ticked.
bool Preselected(const SUpdateListEntry& entry, bool preselectOptional);
// Whether the entry would be pre-selected if its file held an image.
bool PreselectedByVersion(const SUpdateListEntry& entry, bool preselectOptional);

// The report of a failed update of the list (result not 0).
std::string UpdateListFailureReport(int result, const SUpdateListNotes& notes = {});

// Why an entry whose file holds no image cannot be ticked; names the file.
std::string NoImageText(const SUpdateListEntry& entry);
// Why a file of fewer bytes than a PgmId needs is listed under no component; names the file.
std::string TooShortFileText(const std::string& fileName, long long size);
// The file column of an entry: its name, marked when it holds no image.
std::string FileColumnText(const SUpdateListEntry& entry);

// The questions asked before a component is ticked, in the order asked.
struct STickQuestion {
    enum EKind { kNoControlPanel, kUnknown, kNoInfo, kNotInstalled, kOlder, kUpToDate };
    EKind kind;
    std::string text;
};
// name: the device's display name; controlPanelMissing: the fixture runs its main program
// and found no control panel.
std::vector<STickQuestion> TickQuestions(const SUpdateListEntry& entry, const std::string& name,
                                         bool controlPanelMissing);

// The warning shown before the update of names starts. keepRunning names what must not be
// closed meanwhile, startsWhen the answer that starts it ("after clicking 'Ok'"): the window
// and the command line are asked differently.
std::string UpdateStartWarning(const std::string& names, const std::string& keepRunning,
                               const std::string& startsWhen);

// The info tip of a list item, lines separated by "\n".
std::string UpdateItemTip(const SUpdateListEntry& entry, bool ticked);
