#pragma once

// The update command's phases and what they share; CliUpdate.cpp runs them in order.

#include <QJsonArray>
#include <QJsonObject>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CCliSession.h"
#include "cli/CliUpdate.h"

// One component of a fixture's update list, before and after the update.
struct SComponentRun {
    uint16_t pgmId = 0;
    std::string description;
    bool selected = false;
    std::string before;  // "1.74.05", "not installed", "not available" or "unknown"
    std::string after;
    // updated, failed, cancelled, not written, unchanged, left out
    std::string result = "unchanged";
    std::string why;  // of one left out
};

// One fixture the command acts on, from its read to its result.
struct SDeviceRun {
    enum class EStage { kLeftOut, kNotStarted, kNothingToUpdate, kSkipped, kStarted };

    CDeviceEx* device = nullptr;
    std::string serial;  // FTDI
    std::string name;
    EStage stage = EStage::kStarted;
    int error = 0;             // why it was left out (the init's, the list's or the check's)
    std::string whyNot;        // the text of a fixture left out or not started
    bool interrupted = false;  // came up in a bootloader without its main program
    int wave = 0;              // counted from 1 when the update went in waves
    // Files of the update folder too short to name their component, with their sizes.
    std::vector<std::pair<std::string, long long>> tooShortFiles;

    bool checked = false;
    int checkResult = 0;

    std::vector<SComponentRun> components;
    std::size_t outcomesSeen = 0;
    bool finished = false;
    int result = 0;
    std::string resultText;  // taken while the update thread still tells its own codes
    bool onlyOptionalFailed = false;
    bool cancelled = false;
    // When a Ctrl-C was told that a cancel would leave no main program; the next press
    // soon after cancels.
    std::optional<std::chrono::steady_clock::time_point> cancelWarned;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point ended;

    // Progress as last shown.
    std::string partialLine;
    int lastShownTotal = -1;
    uint16_t writing = 0;
    int file = 0;
    int total = 0;
    long long secondsLeft = -1;  // -1: not known yet
    std::string lastEventKey;

    bool Failed() const;
    double Seconds() const;
};

// The value of an update list entry's installed side as the summary shows it.
std::string InstalledText(uint16_t pgmId,
                          CDeviceEx::SUpdateListEntry::EInstalledState installedState,
                          const std::array<uint16_t, 4>& version);

// Retrying a batch (CliUpdateRetry.cpp): every run that the batch report at path names as
// finished, or does not name, is skipped. False after saying why the report cannot be used.
bool SkipFinished(CCliSession& session, std::vector<SDeviceRun>& runs, const std::string& path);

// Preparing (CliUpdatePrepare.cpp).
std::string DefaultUpdateFolder();
// The update folder of check and update: --folder; else on simulated fixtures the shipped
// examples, on real ones the window's UpdatePath. Empty after saying why there is none, or why
// the folder cannot be used (the examples on a real fixture).
std::string ChooseUpdateFolder(CCliSession& session, const SUpdateRequest& request);
std::string DefaultLogFolder(CCliSession& session);
// The fixtures the command acts on, read or left out; empty after telling why none.
std::vector<SDeviceRun> ReadyRuns(CCliSession& session, bool all);
// The update list of each run still going; a run whose list cannot be made is left out.
void FillLists(CCliSession& session, std::vector<SDeviceRun>& runs, const std::string& folder);
// Installed versions of every run still going, all at once; a failed check leaves it out.
void CheckVersions(CCliSession& session, std::vector<SDeviceRun>& runs);
// The PgmIds of a --select text; false after saying that the text is wrong.
bool ParseSelection(CCliSession& session, const std::string& select, std::vector<uint16_t>& wanted);
// Ticks each run's entries; a run without any is "nothing to update" or not started.
void SelectComponents(CCliSession& session, std::vector<SDeviceRun>& runs,
                      const SUpdateRequest& request, const std::vector<uint16_t>& wanted);
// The run's update list, and the files that gave no entry with their fault.
void PrintList(const SDeviceRun& run, std::ostream& out);
QJsonArray ListJson(const SDeviceRun& run);

// Running and showing the updates (CliUpdateProgress.cpp).
class CUpdateView;
class CInterruptWatch;
std::unique_ptr<CUpdateView> MakeUpdateView(CCliSession& session, std::vector<SDeviceRun*> runs);
// What a progress notice of the run's update brings.
void ShowProgress(CUpdateView& view, SDeviceRun& run, CCliSession& session);
void UpdateEnded(CCliSession& session, CUpdateView& view, SDeviceRun& run, int result);
// Starts every run's update and waits for all; Ctrl-C cancels where cancelling is allowed.
void RunUpdates(CCliSession& session, CUpdateView& view, CInterruptWatch& interrupts,
                std::vector<SDeviceRun*>& started);

// The end (CliUpdateSummary.cpp).
// Log files, the closing line of each fixture, and its components read once more.
void FinishRuns(CCliSession& session, std::vector<SDeviceRun>& runs, const SUpdateRequest& request);
QJsonObject ResultJson(const SDeviceRun& run);
// A table, fitted to columns (0: no limit); narrower than a table fits, a block a fixture.
void PrintSummary(const std::vector<SDeviceRun>& runs, std::ostream& out, int columns);
// The batch report beside the update logs; its path, or empty when it could not be written.
std::string WriteBatchReport(const std::vector<SDeviceRun>& runs, const std::string& folder);
