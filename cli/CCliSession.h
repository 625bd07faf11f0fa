#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliEvents.h"
#include "device/CDeviceEx.h"
#include "device/CDeviceFleet.h"
#include "device/CThreadDeviceMonitor.h"
#include "device/CoreEvents.h"
#include "device/DeviceReports.h"
#include "device/SCoreContext.h"
#include "settings/ProgramSettings.h"

struct SCliOptions {
    bool json = false;
    bool yes = false;             // answers every question with Yes
    bool systemMessages = false;  // print every system message, with its time
    std::string device;           // FTDI serial of the fixture to act on
    std::string traceFile;
    SMonitorTimings monitorTimings;
    std::shared_ptr<CEventStream> events;  // --events: what happens, as JSON lines too
    std::string historyFile;               // --history: the service history's file
    bool noHistory = false;                // --no-history
    std::string historyServer;             // --history-server: the shared history's server
};

// The core as the command line runs it: the fleet's monitor finds the fixtures, each gets a
// device that reads it, and the command waits on the main-thread queue for what it needs.
class CCliSession : public CCoreEvents {
  public:
    CCliSession(std::shared_ptr<CBridgeDriver> driver, SProgramSettings settings,
                SCliOptions options, std::ostream& messages);
    ~CCliSession() override;

    void Start();
    // Until the monitor has looked once and every fixture it found has been read; with
    // untilQuiet, also until a whole look after the last fixture found no new one. Bounded by
    // progress: false only when no fixture was found or finished its read for stallLimit.
    bool WaitForFixtures(std::chrono::milliseconds stallLimit, bool untilQuiet = false);
    // The fixture the command acts on: the one of --device, or the only one there is.
    CDeviceEx* SelectDevice(std::string& error);
    // Runs a job of the device and waits for its end; its result.
    int RunJob(CDeviceEx& device, EJobKind jobKind, EReplyKind replyKind);
    // The same job on every device at once; their results, in the order of devices.
    std::vector<int> RunJobs(const std::vector<CDeviceEx*>& devices, EJobKind jobKind,
                             EReplyKind replyKind);
    // Ends the fixtures that are gone, with what is kept of their jobs, for a command that
    // runs for ever and holds no fixture of its own (the monitor).
    void ForgetRemoved();
    bool HasRemoved() const { return !fleet_.RemovedDevices().empty(); }
    // Init result of a device, once its init job has ended.
    int InitResult(const CDeviceEx& device) const;
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // What the update commands hear of checks and updates; UpdateProgress passes 0.
    using DeviceHandler = std::function<void(CDeviceEx&, int)>;
    void SetUpdateHandlers(DeviceHandler versionsChecked, DeviceHandler updateProgress,
                           DeviceHandler updateFinished);

    // serial: the FTDI serial of the fixture meant, for the event stream; empty for none.
    void Report(const SReport& report, const std::string& serial = {});
    void Message(const std::string& text, uint32_t colour = logcolour::kDefault,
                 const std::string& serial = {});
    // A line of a fixture's update log: an event with its serial, and printed (prefixed with
    // the serial when several fixtures speak at once) unless print is false.
    void FixtureLine(const std::string& serial, const std::string& text, bool prefixed,
                     bool print = true);
    // Runs around every line printed, e.g. to take a live view off the terminal and back.
    void SetPrintHook(std::function<void(bool before)> hook) { printHook_ = std::move(hook); }
    // An event of the stream, when --events asked for one.
    void Emit(const char* event, QJsonObject fields = {}, const std::string& serial = {});
    bool Events() const { return options_.events != nullptr; }
    // The result event of the fixture the command acted on, unless the command told its own.
    void EmitCommandResults(int exitStatus);
    void ResultsEmitted() { resultsEmitted_ = true; }

    const SCliOptions& Options() const { return options_; }
    SCoreContext& Context() { return fleet_.Context(); }
    CThreadDeviceMonitor& Monitor() { return *fleet_.Monitor(); }
    CMainThreadQueue& Queue() { return fleet_.Queue(); }
    const SProgramSettings& Settings() const { return settings_; }
    const CDeviceFleet::DeviceList& Devices() const { return fleet_.Devices(); }
    CDeviceFleet& Fleet() { return fleet_; }

    // Core events.
    void DeviceConnected(const SKnownFixture& entry) override;
    void DeviceDisconnected(const SKnownFixture& entry) override;
    void VersionsChecked(CDeviceEx& device, int result) override;
    void RefreshView(CDeviceEx& device, int busyCount) override;
    void UpdateProgress(CDeviceEx& device) override;
    void UpdateFinished(CDeviceEx& device, int result) override;
    void JobDone(const SJobDone& job) override;
    void Log(const SLogLine& line) override;
    EAnswer Ask(const SQuestion& question) override;

  private:
    struct SJobEnd {
        const CDeviceEx* device;
        EReplyKind replyKind;
        int result;
    };

    void Print(const SLogLine& line);
    EAnswer Answer(const SQuestion& question);
    void EmitLog(const SLogLine& line, bool system, const std::string& serial);
    // A system message: printed when asked for or red.
    void SystemMessage(const SLogLine& line, const std::string& serial);
    // Lines of a report, as system messages or as the command's own, then its box.
    void ShowReport(const SReport& report, bool systemMessages, const std::string& serial);

    SProgramSettings settings_;
    SCliOptions options_;
    std::ostream& messages_;
    CDeviceFleet fleet_;
    std::unique_ptr<class CCliHistoryLink> history_;
    std::vector<SJobEnd> jobEnds_;
    int lastConnectCycle_ = -1;  // the monitor's cycle that reported the newest fixture
    std::string lastPrinted_;
    const CDeviceEx* selected_ = nullptr;  // the fixture the command acts on
    bool resultsEmitted_ = false;
    std::function<void(bool)> printHook_;
    std::chrono::steady_clock::time_point created_ = std::chrono::steady_clock::now();
    DeviceHandler versionsChecked_;
    DeviceHandler updateProgress_;
    DeviceHandler updateFinished_;
};
