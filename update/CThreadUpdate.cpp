/*
 * Runs a firmware update on a worker thread. Run connects, CheckPreconditions refuses what the
 * installed bootloaders cannot take, MainSequence works through kUpdateSteps, and Restart tries to
 * bring the fixture back to its main program whether the steps succeeded or not. running_ holds
 * the last program known to run and steers both jumps and version reads. The first error code
 * stops the later steps; kCancelledStep travels the same way until Run turns it into a flag.
 * LogLine and the Set methods publish progress under the device's lock for other threads.
 */
#include "CThreadUpdate.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "comm/CommErrors.h"
#include "device/DeviceCapabilities.h"
#include "device/DeviceReports.h"
#include "update/BootloaderLimits.h"
#include "update/ExampleUpdates.h"
#include "update/UpdateSteps.h"
#include "wire/ProgramIds.h"

namespace {
std::string PlainVersion(const std::array<uint16_t, 4>& v) {
    return FormatText("%d.%d.%d", v[0], v[1], v[2]);
}
}  // namespace

CThreadUpdate::CThreadUpdate(CDeviceEx& device, SUpdateTimings timings)
    : CDeviceWorker("ThreadUpdate", device), timings_(timings) {}

void CThreadUpdate::StartOn(CDeviceEx& device, SUpdateTimings timings) {
    device.StartUpdate(std::make_unique<CThreadUpdate>(device, timings));
}

void CThreadUpdate::LogLine(const std::string& text) {
    SCoreContext& context = device_.Context();
    // The text goes to the full log and to pendingText, and the gauges are recomputed with it, so
    // a call with empty text just refreshes them.
    device_.WithProgress(CProgressLock::kUpdateThreadWait, [&](CDeviceEx::SUpdateProgress& progress,
                                                               std::string& log) {
        progress.pendingText += text;
        log += text;
        // In thousandths: 500 of 2000 bytes is 250, shown as 25%. Before a file is begun the size
        // is 0, which must not become the divisor.
        progress.fileProgress =
            fileSize_ > 0 ? static_cast<int>(1000 * filePosition_ / fileSize_) : 0;
        if (filesBegun_ == 0 || selectedCount_ == 0) {
            progress.totalProgress = 0;
            device_.SetStatusText("Firmware update in progress...");
        } else {
            // filesBegun_ includes the current file, hence the minus one. With 3 selected and the
            // second file half done: (1 * 1000 + 500) / 3 = 500, a total of 50%.
            progress.totalProgress =
                ((filesBegun_ - 1) * 1000 + progress.fileProgress) / selectedCount_;
            device_.SetStatusText(FormatText("Firmware update in progress (%d%%, total %d%%)...",
                                             progress.fileProgress / 10,
                                             progress.totalProgress / 10));
        }
    });
    if (!context.terminating) {
        // The call runs later from the queue, when this worker may be gone, so it captures the
        // device and the events, not this. Both must outlive the posted call.
        CDeviceEx* device = &device_;
        CCoreEvents* events = context.events;
        context.queue->Post([device, events] { events->UpdateProgress(*device); });
    }
}

void CThreadUpdate::SetCancelAllowed(bool allowed) {
    cancelAllowed_ = allowed;
    device_.WithProgress(CProgressLock::kUpdateThreadWait,
                         [allowed](CDeviceEx::SUpdateProgress& progress, std::string&) {
                             progress.cancelAllowed = allowed;
                         });
}

void CThreadUpdate::SetWriting(uint16_t pgmId, bool erasing) {
    device_.WithProgress(CProgressLock::kUpdateThreadWait,
                         [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
                             // Both change under one lock, so a reader cannot pair one component
                             // with the erase state of another.
                             progress.writingPgmId = pgmId;
                             progress.erasing = erasing;
                         });
}

void CThreadUpdate::SetUpdating(bool updating) {
    device_.WithProgress(CProgressLock::kUpdateThreadWait,
                         [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
                             // The start clears the last update's outcome and the end publishes
                             // this one's, so Run must have set the flags copied below before it
                             // calls with false.
                             progress.updating = updating;
                             progress.writingPgmId = 0;
                             progress.erasing = false;
                             if (updating) {
                                 began_ = std::chrono::steady_clock::now();
                                 progress.onlyOptionalFailed = false;
                                 progress.cancelled = false;
                                 progress.leftWithoutMainProgram = false;
                                 progress.outcomes.clear();
                             } else {
                                 progress.onlyOptionalFailed = onlyOptionalFailed_;
                                 progress.cancelled = cancelledEnd_;
                                 progress.leftWithoutMainProgram = leftWithoutMainProgram_;
                                 progress.durationMs =
                                     std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - began_)
                                         .count();
                             }
                         });
}

void CThreadUpdate::RecordOutcome(const SUpdateListEntry& entry, int result,
                                  const std::array<uint16_t, 4>& versionBefore,
                                  std::chrono::steady_clock::time_point began) {
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began);
    device_.WithProgress(
        CProgressLock::kUpdateThreadWait, [&](CDeviceEx::SUpdateProgress& progress, std::string&) {
            // The entry is read after ProgramComponent has finished with it, so it holds what the
            // read back found; the old version has to come in as versionBefore.
            progress.outcomes.push_back({entry.pgmId, result, entry.installedState,
                                         entry.installedVersion, versionBefore, entry.fileName,
                                         entry.fileSha256, blocksSent_, took.count()});
        });
}

int CThreadUpdate::ReadRunningPgmId(bool cancellable) {
    if (cancellable && CancelNow())
        return kCancelledStep;
    const int rc = comm_->ReadRunningPgmId(telegram::kNodeController, running_);
    if (rc != err::kSuccess)
        LogLine(FormatText("Failed to receive currently running PgmId (error %d: %s)!\r\n", rc,
                           ErrorText(rc).c_str()));
    else
        LogLine(FormatText("Currently running PgmId: 0x%04x\r\n", running_));
    return rc;
}

// Jumps to the primary or the secondary bootloader unless it runs already, and writes the jump
// and how it went to the log.
int CThreadUpdate::ToBootloader(uint16_t pgmId) {
    if (CancelNow())
        return kCancelledStep;
    if (running_ != pgmId) {
        uint16_t now = 0;
        int rc = err::kSuccess;
        if (pgmId == pgm::kSecondaryBootloader) {
            LogLine("Jump to Secondary Bootloader...");
            rc = comm_->JumpToSecondaryBootloader(now, true);
        } else if (running_ == pgm::kMainProgram) {
            // The main program is left by a jump of its own; from another program the plain jump
            // is used.
            LogLine("Jump from Main to Primary Bootloader...");
            rc = comm_->JumpFromMainToPrimaryBootloader(now, true);
        } else {
            LogLine("Jump to Primary Bootloader...");
            rc = comm_->JumpToPrimaryBootloader(now, true);
        }
        // Taken over even on failure: 0 then means that no answer said what runs, and the old
        // value is no longer relied on.
        running_ = now;
        if (rc != err::kSuccess) {
            LogFailure(now, rc);
            return rc;
        }
        LogLine(FormatText(" done!\r\nRunning PgmId: 0x%04x\r\n", now));
    }
    // Also reached when the bootloader ran already, so no success leaves here without the block
    // size being set for it.
    return SetBlockSize();
}

int CThreadUpdate::ReadBlock(uint16_t pgmId, SVersionInfoBlock& block) {
    // Main program and bootloader take different requests, so running_ must be current before a
    // call.
    return running_ == pgm::kMainProgram ? comm_->ReadVersionInfo(pgmId, block)
                                         : comm_->ReadVersionInfoFromBootloader(pgmId, block);
}

int CThreadUpdate::Available(uint16_t pgmId, bool& available) {
    available = false;
    if (CancelNow())
        return kCancelledStep;
    SVersionInfoBlock block;
    const int rc = ReadBlock(pgmId, block);
    if (rc != err::kSuccess) {
        LogLine(FormatText("Failed to check for availability of PgmId 0x%04x (error %d: %s)!\r\n",
                           pgmId, rc, ErrorText(rc).c_str()));
        return rc;
    }
    // A read that succeeds with another PgmId in the block means the component is absent, which is
    // no error.
    available = block.PgmId() == pgmId;
    return rc;
}

int CThreadUpdate::ReadBack(SUpdateListEntry& entry) {
    SVersionInfoBlock block;
    const int rc = ReadBlock(entry.pgmId, block);
    if (rc != err::kSuccess) {
        LogLine(FormatText("Failed to receive infos of new installed version (error %d: %s)!\r\n",
                           rc, ErrorText(rc).c_str()));
        return rc;
    }
    // Checked before the entry is touched, so a wrong answer cannot put another component's
    // version into it.
    if (block.PgmId() != entry.pgmId) {
        LogLine(FormatText("PgmId mismatch: requested 0x%04x, received 0x%04x!\r\n", entry.pgmId,
                           block.PgmId()));
        return err::kInvalidPgmId;
    }
    const bool any = CopyVersionBlock(block, entry, EVersionSide::kInstalled);
    entry.installedState = any ? SUpdateListEntry::EInstalledState::kInstalled
                               : SUpdateListEntry::EInstalledState::kNotInstalled;
    return rc;
}

SUpdateListEntry* CThreadUpdate::Selected(uint16_t pgmId) {
    // Null for a component without a tick or a file, so RunStep passes over it and reports no
    // failure.
    for (auto& entry : device_.UpdateList())
        if (entry.pgmId == pgmId && entry.selected && !entry.fileName.empty())
            return &entry;
    return nullptr;
}

int CThreadUpdate::CheckBootloader(uint16_t pgmId, SVersionInfoBlock& block) {
    const bool primary = pgmId == pgm::kPrimaryBootloader;
    const char* name = primary ? "Primary Bootloader" : "Secondary Bootloader";
    const int rc = ReadBlock(pgmId, block);
    if (rc != err::kSuccess) {
        // The secondary's line goes without the error's text.
        LogLine(FormatText("Unable to receive Version Info Block of %s. Error %d", name, rc) +
                (primary ? ": " + ErrorText(rc) : std::string()) + ".\r\n");
        return upderr::kUpdateNotPermitted;
    }
    return err::kSuccess;
}

// The first of pgmIds that the bootloaders known so far cannot take, logged; 0 or
// kUpdateNotPermitted.
int CThreadUpdate::RefuseBeyond(const SInstalledBootloaders& bootloaders,
                                std::initializer_list<uint16_t> pgmIds) {
    for (uint16_t pgmId : pgmIds)
        if (const std::string line =
                BootloaderRefusalLine(device_.UpdateList(), pgmId, bootloaders);
            !line.empty()) {
            LogLine(line);
            return upderr::kUpdateNotPermitted;
        }
    return err::kSuccess;
}

int CThreadUpdate::CheckPreconditions() {
    LogLine("Check update preconditions.\r\n");
    int rc = ReadRunningPgmId();
    // A cancel must stay kCancelledStep for Run to recognise it; other errors become the refusal
    // code.
    if (rc != err::kSuccess)
        return rc == kCancelledStep ? rc : upderr::kUpdateNotPermitted;
    // A main program that cannot report the bootloaders' versions is left for the primary
    // bootloader, and so is an unknown program. A bootloader that already runs is asked directly.
    const bool mainAnswers =
        running_ == pgm::kMainProgram && device_.Capabilities().versionCheckOnConnect;
    if (!mainAnswers && running_ != pgm::kPrimaryBootloader &&
        running_ != pgm::kSecondaryBootloader) {
        rc = ToBootloader(pgm::kPrimaryBootloader);
        if (rc != err::kSuccess)
            return rc == kCancelledStep ? rc : upderr::kUpdateNotPermitted;
    }

    SVersionInfoBlock primary;
    SVersionInfoBlock secondary;
    SInstalledBootloaders bootloaders;
    rc = CheckBootloader(pgm::kPrimaryBootloader, primary);
    if (rc == err::kSuccess) {
        bootloaders.primary = InstalledBootloaderOf(primary);
        // Judged before the secondary is read, with that one still unknown, so a primary that
        // cannot take its update is refused even if the secondary would not answer.
        rc = RefuseBeyond(bootloaders, {pgm::kPrimaryBootloader});
    }
    if (rc == err::kSuccess)
        rc = CheckBootloader(pgm::kSecondaryBootloader, secondary);
    if (rc == err::kSuccess) {
        bootloaders.secondary = InstalledBootloaderOf(secondary);
        // The secondary stands first: with 1.5 installed and a ticked 3.9, its own line refuses
        // the update before its tick could count as lifting the limit on the other two.
        rc = RefuseBeyond(bootloaders,
                          {pgm::kSecondaryBootloader, pgm::kPwmProcessor, pgm::kControlPanel});
    }
    if (rc != err::kSuccess)
        return rc;
    // A block with another PgmId means no secondary is installed. That is no refusal yet, since
    // this update may write one.
    secondaryAvailable_ = secondary.PgmId() == pgm::kSecondaryBootloader;
    return CancelNow() ? kCancelledStep : err::kSuccess;
}

bool CThreadUpdate::WillWrite() {
    // Decides whether a start entry in the fixture's log is due, so it has to foresee what the
    // steps will do. A step with PgmId 0 writes nothing.
    auto writable = [this](uint16_t pgmId) {
        const SUpdateListEntry* e = Selected(pgmId);
        return e && !e->imageMissing;
    };
    bool any = false;
    for (const SUpdateStep& step : kUpdateSteps)
        any = any || (step.pgmId != 0 && writable(step.pgmId));
    // Without a secondary bootloader, and none to write, the sequence stops before any write.
    return any && (secondaryAvailable_ || writable(pgm::kSecondaryBootloader));
}

int CThreadUpdate::MainSequence() {
    if (CancelNow())
        return kCancelledStep;
    int rc = err::kSuccess;
    // Comes before the jump below, while a main program that is running has not been left yet.
    if (device_.Capabilities().updateLogEntries && WillWrite())
        rc = WriteFixtureLog(EFixtureLog::kStart, 0);
    if (rc == err::kSuccess && running_ == pgm::kMainProgram)
        rc = ToBootloader(pgm::kPrimaryBootloader);
    for (const SUpdateStep& step : kUpdateSteps)
        if (rc == err::kSuccess)
            rc = RunStep(step);
    if (rc == err::kSuccess)
        LogLine("All updates done!\r\n");
    return rc;
}

int CThreadUpdate::RunStep(const SUpdateStep& step) {
    SUpdateListEntry* entry = step.pgmId != 0 ? Selected(step.pgmId) : nullptr;
    // The secondary may have been written early by ToAvailableSecondary; its own step must not
    // write it again.
    if (step.pgmId != 0 && (!entry || Written(step.pgmId)))
        return err::kSuccess;
    int rc = err::kSuccess;
    if (step.bootloader == pgm::kSecondaryBootloader)
        rc = ToAvailableSecondary(step.noSecondary);
    else if (step.bootloader != 0)
        rc = ToBootloader(step.bootloader);
    if (rc != err::kSuccess || !entry)
        return rc;
    return ProgramComponent(step, *entry);
}

int CThreadUpdate::ToAvailableSecondary(const char* noSecondary) {
    bool available = false;
    int rc = Available(pgm::kSecondaryBootloader, available);
    if (rc != err::kSuccess)
        return rc;
    // A missing secondary bootloader that is to be written anyway is written first, by the
    // primary bootloader that runs now.
    if (SUpdateListEntry* secondary = Selected(pgm::kSecondaryBootloader);
        !available && secondary && !Written(pgm::kSecondaryBootloader)) {
        rc = ProgramComponent(*UpdateStepOf(pgm::kSecondaryBootloader), *secondary);
        if (rc != err::kSuccess)
            return rc;
        available = true;
    }
    if (!available) {
        LogLine(noSecondary);
        return upderr::kMissingSecondaryBootloader;
    }
    return ToBootloader(pgm::kSecondaryBootloader);
}

int CThreadUpdate::ProgramComponent(const SUpdateStep& step, SUpdateListEntry& entry) {
    if (CancelNow())
        return kCancelledStep;
    LogLine(step.heading);
    const auto began = std::chrono::steady_clock::now();
    // Copied now because ReadBack overwrites the entry.
    const std::array<uint16_t, 4> versionBefore = entry.installedVersion;
    blocksSent_ = 0;
    // Set before the transfer, since the old firmware may be erased from here on; an update broken
    // off leaves this state.
    entry.installedState = SUpdateListEntry::EInstalledState::kNotInstalled;
    const int transferred = Transfer(entry);
    int rc = transferred;
    if (step.optional && rc != kCancelledStep) {  // a cancel is no failure of the component
        if (rc == err::kProgrammingNoResponse)
            LogLine("Update done, but no response of component!\r\n");
        // Step and entry must both be optional for the failure to be forgiven. The code is kept in
        // optionalError_ for the end result, and rc is cleared so the steps go on.
        if (rc != err::kSuccess && entry.optional) {
            LogLine(
                "Note: A failure on optional components does not cancel the update "
                "process.\r\n");
            optionalError_ = rc;
            rc = err::kSuccess;
        }
    }
    int outcome = rc;
    if (rc == err::kSuccess) {
        rc = outcome = ReadBack(entry);
        // Written whole but not read back: what is there now is not known, which is not the
        // same as nothing.
        if (rc != err::kSuccess && transferred == err::kSuccess)
            entry.installedState = SUpdateListEntry::EInstalledState::kUnknown;
        // After a failed optional transfer its block may well be gone: what the read back
        // finds is kept, but it fails the update no more than the transfer did.
        if (transferred != err::kSuccess) {
            // Say a forgiven transfer failed with code E: rc was cleared and the read back ran;
            // outcome becomes E again for the record, and rc goes to 0 so the next step runs.
            outcome = transferred;
            rc = err::kSuccess;
        }
    }
    RecordOutcome(entry, outcome, versionBefore, began);
    // A forgiven failure counts as written too, so the component is not tried a second time.
    if (rc == err::kSuccess)
        written_.push_back(entry.pgmId);
    return rc;
}

bool CThreadUpdate::Written(uint16_t pgmId) const {
    return std::find(written_.begin(), written_.end(), pgmId) != written_.end();
}

int CThreadUpdate::Restart(int result) {
    // What runs decides: a fixture still in its main program (refused before it left it, or
    // cancelled) needs no restart, and its main program would refuse the bootloader's jump.
    // One that does not say gets the jump, as a bootloader that lost an answer needs it.
    // The restart is done whatever was asked before, so no read here stops for the cancel.
    uint16_t before = 0;
    // before stays 0 when nothing answers, which leads to the jump below.
    if (comm_->ReadRunningPgmId(telegram::kNodeController, before) == err::kSuccess)
        running_ = before;
    int restartError = err::kSuccess;
    int readError = err::kSuccess;
    if (before == pgm::kMainProgram) {
        LogLine("Main program is running, no restart needed.\r\n");
    } else {
        LogLine("Try to restart from Primary Bootloader...");
        uint16_t now = 0;
        restartError = comm_->JumpToPrimaryBootloader(now, false);
        if (restartError != err::kSuccess) {
            LogFailure(now, restartError);
        } else {
            running_ = now;
            LogLine(FormatText("\r\nRunning PgmId: 0x%04x\r\n", now));
            LogLine("Wait for restart...\r\n");
            // Gives the fixture time to come up before it is asked what runs.
            std::this_thread::sleep_for(std::chrono::milliseconds(timings_.restartWaitMs));
            readError = ReadRunningPgmId(false);
        }
    }

    bool endEntry = device_.Capabilities().updateLogEntries;
    // With the main program ticked, the version in its entry decides, read back if it was written,
    // since it may differ from the one known at connect in keeping log entries.
    for (const auto& entry : device_.UpdateList())
        if (entry.pgmId == pgm::kMainProgram && entry.selected)
            endEntry = SDeviceCapabilities::ForMainProgram({entry.installedVersion[0],
                                                            entry.installedVersion[1],
                                                            entry.installedVersion[2]})
                           .updateLogEntries;
    int logError = err::kSuccess;
    // The first of these that is set goes into the fixture's log as the reason; an optional
    // failure counts last.
    const int report = result != 0 ? result : restartError != 0 ? restartError : optionalError_;
    // Nothing written: no versions are claimed, only why the update did not go through.
    if (!startEntryWritten_ && !flashErased_ && report == 0 && !Cancelled())
        endEntry = false;
    // Without a start entry but with flash erased, the end is written in the form that brings
    // entries along; in the other cases the end alone is written.
    if (endEntry)
        logError =
            WriteFixtureLog(startEntryWritten_ || !flashErased_ ? EFixtureLog::kEndOnly
                                                                : EFixtureLog::kEndWithEntries,
                            report);
    // A bootloader stays where it is; the fixture is only usable again in its main program.
    int mainError = err::kSuccess;
    // Tried just when the program running now is known; after a failed jump or read there is
    // nothing sure to start from.
    if (restartError == err::kSuccess && readError == err::kSuccess &&
        running_ != pgm::kMainProgram)
        mainError = StartMainProgram();
    if (mainErased_ && running_ != pgm::kMainProgram) {
        LogLine("The fixture has no main program! Run the update again to complete it.\r\n");
        leftWithoutMainProgram_ = true;
        // It cannot start what this update erased: the cancel or the error that broke the
        // transfer off is what ended the update.
        mainError = err::kSuccess;
    }
    for (int rc : {restartError, readError, logError})
        if (rc != err::kSuccess)
            return rc;
    return mainError;
}

// A bootloader answers the start too, with its own PgmId: only the main program's is a start.
int CThreadUpdate::StartMainProgram() {
    LogLine("Start Main program...");
    uint16_t started = 0;
    int rc = comm_->StartMainProgram(started);
    if (rc == err::kSuccess && started != pgm::kMainProgram)
        rc = err::kJumpFailed;
    if (started != 0)
        running_ = started;
    if (rc == err::kSuccess)
        LogLine(" done!\r\n");
    else
        LogFailure(started, rc);
    return rc;
}

// running 0: no answer said what runs now, so no PgmId is claimed.
void CThreadUpdate::LogFailure(uint16_t running, int rc) {
    if (running != 0)
        LogLine(FormatText(" failed! Running PgmId: 0x%04x, error %d: %s\r\n", running, rc,
                           ErrorText(rc).c_str()));
    else
        LogLine(FormatText(" failed! Error %d: %s\r\n", rc, ErrorText(rc).c_str()));
}

int CThreadUpdate::Run() {
    auto& list = device_.UpdateList();
    selectedCount_ = 0;
    for (const auto& entry : list)
        selectedCount_ += entry.selected ? 1 : 0;
    fileSize_ = filePosition_ = 0;
    filesBegun_ = 0;
    // Old versions are kept as text in list order, because the read backs overwrite the entries.
    for (const auto& entry : list)
        installedTexts_.push_back(PlainVersion(entry.installedVersion));
    // Has to come before the first line, so that the last update's outcomes are gone when progress
    // is shown.
    SetUpdating(true);
    SetCancelAllowed(true);
    LogLine("+++ Initializing update process +++\r\n");

    // Filler bytes must never reach a real fixture, whichever front end chose the folder.
    const std::string examples =
        ExampleUpdatesRefusal(device_.UpdateFolder(), device_.Context().driver.get());
    bool wasOpen = !examples.empty();  // refused: nothing is opened, nothing to close
    int result = examples.empty() ? device_.Open(wasOpen) : upderr::kUpdateNotPermitted;
    // Null after a refusal, which is what keeps Restart from being called for a fixture that was
    // not opened.
    comm_ = examples.empty() ? device_.Protocol() : nullptr;
    if (!examples.empty()) {
        LogLine(examples + "\r\n");
    } else if (result != err::kSuccess) {
        LogLine(FormatText("Failed to connect to device (error %d: %s)!\r\n", result,
                           ErrorText(result).c_str()));
    } else {
        result = CheckPreconditions();
        if (result == err::kSuccess)
            result = MainSequence();
    }
    // kCancelledStep is internal. Turned into success here, it lets an error from the restart or
    // from closing become the final result.
    cancelStopped_ = result == kCancelledStep;
    if (cancelStopped_)
        result = err::kSuccess;

    // Restart: always reached, so every failure still sends the fixture home.
    const int restartResult = comm_ ? Restart(result) : err::kSuccess;
    const int closed = device_.Close(wasOpen);
    int finalResult = result;
    for (int rc : {restartResult, closed})
        if (finalResult == err::kSuccess)
            finalResult = rc;
    // Counts as cancelled if restart and close went well too; with an error there, the update ends
    // in that error.
    cancelledEnd_ = finalResult == err::kSuccess && cancelStopped_;
    if (finalResult != err::kSuccess)
        LogLine(FormatText("Update process finally finished with error %d: %s\r\n", finalResult,
                           ErrorText(finalResult).c_str()));
    else if (cancelledEnd_)
        LogLine("Update process cancelled!");
    else
        LogLine("Update process finished successfully!\r\n");

    // The gauges keep where the update ended: a success stays at its full bars.
    onlyOptionalFailed_ = finalResult == err::kSuccess && optionalError_ != err::kSuccess;
    // Publishes the three end flags, so it has to follow their last change.
    SetUpdating(false);
    // Adds no text but asks for one more progress event, after updating was set to false.
    LogLine("");
    // A failed optional component is still returned as an error after the success line;
    // onlyOptionalFailed_ tells it from a failed update.
    return finalResult != err::kSuccess ? finalResult : optionalError_;
}
