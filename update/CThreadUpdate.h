#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "comm/AnswerDecoders.h"
#include "device/CDeviceEx.h"
#include "update/UpdateErrors.h"
#include "update/UpdateList.h"

struct SInstalledBootloaders;
struct SUpdateStep;

// How long the update waits; tests shorten them.
struct SUpdateTimings {
    int restartWaitMs = 1000;     // after the jump that restarts the fixture
    int answerTimeoutMs = 30000;  // for one answer of the bootloader during a transfer
};

// Writes the selected components of one fixture in bootloader order, with progress in the
// device's update log and entries in the fixture's own log. Whatever fails, the fixture is
// sent back towards its primary bootloader and main program at the end.
class CThreadUpdate : public CDeviceWorker {
  public:
    explicit CThreadUpdate(CDeviceEx& device, SUpdateTimings timings = {});

    // Starts an update of the device's selected entries; its end arrives as UpdateFinished.
    static void StartOn(CDeviceEx& device, SUpdateTimings timings = {});

  protected:
    int Run() override;

  private:
    // The text of a code for the update log.
    static std::string ErrorText(int code) { return GetErrorText(code); }

    enum class EFixtureLog { kStart, kEndWithEntries, kEndOnly };
    // A step that stopped for a cancel; the result stays 0.
    static constexpr int kCancelledStep = CDeviceEx::SUpdateProgress::SComponentOutcome::kCancelled;

    // Progress and log (CThreadUpdate.cpp).
    void LogLine(const std::string& text);
    // " failed!" with the PgmId that runs now, when an answer said it (not 0), and the error.
    void LogFailure(uint16_t running, int rc);
    void SetCancelAllowed(bool allowed);
    // Tells the front end which component is being erased or written (0: none).
    void SetWriting(uint16_t pgmId, bool erasing);
    void SetUpdating(bool updating);
    // Tells the front end how the writing of a component ended.
    void RecordOutcome(const SUpdateListEntry& entry, int result,
                       const std::array<uint16_t, 4>& versionBefore,
                       std::chrono::steady_clock::time_point began);
    bool CancelNow() const { return Cancelled() && cancelAllowed_; }

    // Helpers (CThreadUpdate.cpp).
    int ReadRunningPgmId(bool cancellable = true);
    int ToBootloader(uint16_t pgmId);  // the primary or the secondary bootloader
    int Available(uint16_t pgmId, bool& available);
    int ReadBlock(uint16_t pgmId, SVersionInfoBlock& block);
    int ReadBack(SUpdateListEntry& entry);
    // Reads a bootloader's block for the preconditions; 0 or kUpdateNotPermitted.
    int CheckBootloader(uint16_t pgmId, SVersionInfoBlock& block);
    int RefuseBeyond(const SInstalledBootloaders& bootloaders,
                     std::initializer_list<uint16_t> pgmIds);
    SUpdateListEntry* Selected(uint16_t pgmId);  // selected with a file
    int CheckPreconditions();
    // Whether the main sequence goes on to write a component, as far as can be told before
    // it leaves the main program: only then does the fixture's log get a start entry.
    bool WillWrite();
    int MainSequence();
    int RunStep(const SUpdateStep& step);
    // Jumps to the secondary bootloader, written first when it is missing and selected;
    // noSecondary is said when there is none.
    int ToAvailableSecondary(const char* noSecondary);
    int ProgramComponent(const SUpdateStep& step, SUpdateListEntry& entry);
    bool Written(uint16_t pgmId) const;
    int Restart(int result);
    int StartMainProgram();

    // Fixture log (CThreadUpdateFixtureLog.cpp).
    int WriteFixtureLog(EFixtureLog kind, int errorToReport);

    // File transfer (CThreadUpdateTransfer.cpp).
    int SetBlockSize();
    int Transfer(const SUpdateListEntry& entry);
    int WaitForAnswer(EProgrammingStep& step, uint8_t& token);

    SUpdateTimings timings_;
    CKVCommKV1000* comm_ = nullptr;
    uint16_t running_ = 0;
    int selectedCount_ = 0;
    int filesBegun_ = 0;
    int64_t fileSize_ = 0;
    int64_t filePosition_ = 0;
    bool cancelAllowed_ = true;
    bool startEntryWritten_ = false;
    bool secondaryAvailable_ = false;  // as the preconditions read it
    bool flashErased_ = false;         // an erase was sent: something was written
    int optionalError_ = 0;
    std::vector<uint16_t> written_;    // components whose step has gone through
    bool onlyOptionalFailed_ = false;  // told to the front end with the progress record
    bool cancelledEnd_ = false;        // likewise
    // A cancel broke a step off. One that came when nothing was left (the restart) does not
    // make a finished update a cancelled one.
    bool cancelStopped_ = false;
    // The main program's erase was sent and its transfer has not gone through: the fixture
    // has no main program until an update completes it.
    bool mainErased_ = false;
    bool leftWithoutMainProgram_ = false;
    int blocksSent_ = 0;  // of the component being written
    std::chrono::steady_clock::time_point began_;
    std::vector<std::string> installedTexts_;  // per list entry, taken at the start
};
