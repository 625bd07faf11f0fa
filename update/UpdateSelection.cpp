/*
 * Decides which list entries start out ticked and words what the user reads about them: columns,
 * tips, questions, warnings and failure reports. An entry's installedState steers most of it,
 * since its installed version can be compared with the update only when the state is kInstalled.
 * Preselected sets the initial choice without asking; TickQuestions gives the questions to put
 * when the user ticks an entry by hand. The functions only build results from their arguments and
 * change nothing.
 */
#include "UpdateSelection.h"

#include "device/DeviceReports.h"
#include "wire/ProgramIds.h"

// The version fields are read only for kInstalled; the default branch covers kUnknown, where
// nothing has been established yet.
std::string CurrentVersionText(const SUpdateListEntry& entry) {
    switch (entry.installedState) {
        case SUpdateListEntry::EInstalledState::kInstalled:
            return VersionText(entry, EVersionSide::kInstalled);
        case SUpdateListEntry::EInstalledState::kNotInstalled:
            return "not installed!";
        case SUpdateListEntry::EInstalledState::kNoInfo:
            return "not available!";
        default:
            return "???";
    }
}

// A missing image overrules the version, in line with UpdateUpdateList, which clears the tick of
// such an entry.
bool Preselected(const SUpdateListEntry& entry, bool preselectOptional) {
    return !entry.imageMissing && PreselectedByVersion(entry, preselectOptional);
}

// An installed component is chosen only when the update is strictly newer, optional or not. The
// optional flag matters only where no installed version is known to compare with: there a required
// component is chosen and an optional one needs preselectOptional. An unknown state chooses
// nothing.
bool PreselectedByVersion(const SUpdateListEntry& entry, bool preselectOptional) {
    switch (entry.installedState) {
        case SUpdateListEntry::EInstalledState::kInstalled:
            return CompareVersions(entry) == 1;
        case SUpdateListEntry::EInstalledState::kNotInstalled:
        case SUpdateListEntry::EInstalledState::kNoInfo:
            return !entry.optional || preselectOptional;
        default:
            return false;
    }
}

// Expects a non-zero result of UpdateUpdateList together with the notes of the same call, since
// each code relies on the fields that call filled in: the file and key for a bad value, the
// refusal for example updates. Any other value, 0 included, ends up as an unknown error.
std::string UpdateListFailureReport(int result, const SUpdateListNotes& notes) {
    if (result == upderr::kInvalidPgmId || result == upderr::kInvalidFileWildcards)
        return FormatText("Fatal error %d: %s %s (key %s)!", result, GetErrorText(result).c_str(),
                          notes.descriptionFile.c_str(), notes.failedKey.c_str());
    if (result == upderr::kExampleUpdatesRefused)
        return FormatText("Fatal error %d: %s", result, notes.refusal.c_str());
    if (result == upderr::kDescriptionNotReadable)
        return FormatText("Fatal error %d: Could not open %s settings file!", result,
                          "Quantar Manager");
    if (result == upderr::kDescriptionNotFound)
        return FormatText("Fatal error %d: %s settings file not found!", result, "Quantar Manager");
    return FormatText("Unknown error %d while updating updates list!", result);
}

std::string NoImageText(const SUpdateListEntry& e) {
    return FormatText(
        "The update file %s holds no firmware image!\n\nIt has only its version information, "
        "so the %s cannot be updated from it. Put the complete update file into the update "
        "files folder.",
        e.fileName.c_str(), e.description.c_str());
}

// Takes one name and size pair from SUpdateListNotes::tooShortFiles; size must stay a long long to
// match %lld.
std::string TooShortFileText(const std::string& fileName, long long size) {
    return FormatText(
        "The update file %s is too short to name its component (%lld bytes)! Put the complete "
        "update file into the update files folder.",
        fileName.c_str(), size);
}

std::string FileColumnText(const SUpdateListEntry& e) {
    return e.imageMissing ? e.fileName + " (no image!)" : e.fileName;
}

// Returns the questions in the order to ask them, at most two: the one about a missing control
// panel, then one about the installed version. An empty result means that the tick needs no
// confirmation.
std::vector<STickQuestion> TickQuestions(const SUpdateListEntry& e, const std::string& name,
                                         bool controlPanelMissing) {
    std::vector<STickQuestion> questions;
    const std::string update = VersionText(e, EVersionSide::kUpdate);
    if (e.pgmId == pgm::kControlPanel && controlPanelMissing)
        questions.push_back(
            {STickQuestion::kNoControlPanel,
             FormatText("No control panel has been detected for the %s!\n(maybe not built-in, "
                        "defect or no firmware installed)\n\nDo you want to install the update "
                        "%s anyways?",
                        name.c_str(), update.c_str())});
    // The three states without a known version return here, because a comparison with their
    // version fields would mean nothing. Only the rest goes on to CompareVersions.
    switch (e.installedState) {
        case SUpdateListEntry::EInstalledState::kUnknown:
            questions.push_back(
                {STickQuestion::kUnknown,
                 FormatText("Installed version is unknwon!\n\nThe currently installed version of "
                            "the %s firmware is unknown!\nThe available update %s may be an older "
                            "version than the installed one.\n\nIt is recommended to check the %s "
                            "for its currently installed versions first!\n\nDo you want to "
                            "perform this check now?",
                            e.description.c_str(), update.c_str(), name.c_str())});
            return questions;
        case SUpdateListEntry::EInstalledState::kNoInfo:
            questions.push_back(
                {STickQuestion::kNoInfo,
                 FormatText("Installed version is not available!\n\nThere is no information "
                            "available about the currently installed %s firmware on the %s!\nThe "
                            "currently installed bootloader may not support receiving this "
                            "information.\n\nDo you want to install the update %s anyways?",
                            e.description.c_str(), name.c_str(), update.c_str())});
            return questions;
        case SUpdateListEntry::EInstalledState::kNotInstalled:
            // The fixture's name fills two placeholders, so it is passed twice.
            questions.push_back(
                {STickQuestion::kNotInstalled,
                 FormatText("Currently not installed!!!\n\nThe %s firmware is currently not "
                            "installed on the %s!\nEither the component which may need this "
                            "update is not built-in in this %s or the firmware has never been "
                            "installed before.\n\nDo you want to install the update %s anyways?",
                            e.description.c_str(), name.c_str(), name.c_str(), update.c_str())});
            return questions;
        default:
            break;
    }
    // A newer update gives 1 and adds no question. Equal versions are told apart by build time, so
    // 2.01 built a day before the installed 2.01 asks the question about an older version.
    const int compared = CompareVersions(e);
    const std::string installed = VersionText(e, EVersionSide::kInstalled);
    if (compared < 0)
        questions.push_back(
            {STickQuestion::kOlder,
             FormatText("Installed firmware version is newer!\n\nDo you really want to overwrite "
                        "the currently installed version of the %s\n\n\t%s (%s %s)\n\nwith the "
                        "older version\n\n\t%s (%s %s)?",
                        e.description.c_str(), installed.c_str(), e.installedDate.c_str(),
                        e.installedTime.c_str(), update.c_str(), e.updateDate.c_str(),
                        e.updateTime.c_str())});
    else if (compared == 0)
        questions.push_back(
            {STickQuestion::kUpToDate,
             FormatText("Installed version is up-to-date!\n\nThe currently installed version %s "
                        "(%s %s) of the %s is up-to-date!\nThere is no need to update!\n\nDo you "
                        "want to update it anyways?",
                        installed.c_str(), e.installedDate.c_str(), e.installedTime.c_str(),
                        e.description.c_str())});
    return questions;
}

// The placeholders take the arguments in another order than the parameters: keepRunning comes
// first in the text, then names, then startsWhen.
std::string UpdateStartWarning(const std::string& names, const std::string& keepRunning,
                               const std::string& startsWhen) {
    return FormatText(
        "Attention!\n\nPlease note: The update process must not be interrupted!\n\nTo avoid "
        "unwanted cancellation of the update process\n - disable any DMX or RDM communication "
        "(especially RDM discovery)!\n - do not close the %s!\n - do not shut down or switch off "
        "the computer!\n - do not switch off the lamphead!\n - do not disconnect the USB "
        "cable!\n\nThe update process of %s will start %s!",
        keepRunning.c_str(), names.c_str(), startsWhen.c_str());
}

// Only the "Current" line ends in a line break; the later additions start with one, so the tip
// never ends in an empty line.
std::string UpdateItemTip(const SUpdateListEntry& e, bool ticked) {
    std::string tip;
    if (e.installedState == SUpdateListEntry::EInstalledState::kInstalled)
        tip = FormatText("Current: %s (%s %s)\n", VersionText(e, EVersionSide::kInstalled).c_str(),
                         e.installedDate.c_str(), e.installedTime.c_str());
    tip += FormatText("Update: %s (%s %s)", VersionText(e, EVersionSide::kUpdate).c_str(),
                      e.updateDate.c_str(), e.updateTime.c_str());
    if (e.imageMissing)
        tip += "\nThe file holds no firmware image: it cannot be chosen.";
    if (e.optional)
        tip += "\n(Optional component)";
    if (ticked)
        tip += "\nCurrently selected for update!";
    return tip;
}
