#pragma once

#include <string>
#include <vector>

#include "update/UpdateList.h"

// What both front ends say and decide about the update list: the current-version texts, the
// pre-selection, the questions before a component is ticked and the warning before a start.

// "???", the installed version, "not installed!" or "not available!".
std::string CurrentVersionText(const SUpdateListEntry& entry);

// Whether the pre-selection ticks the entry: a newer update of an installed component, and
// components not installed or without information (optional ones only when asked).
bool Preselected(const SUpdateListEntry& entry, bool preselectOptional);

// The report of a failed update of the list (result not 0).
std::string UpdateListErrorText(int result);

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

// The warning shown before the update of names starts.
std::string UpdateStartWarning(const std::string& names);

// The info tip of a list item, lines separated by "\n".
std::string UpdateItemTip(const SUpdateListEntry& entry, bool ticked);
