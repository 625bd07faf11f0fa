#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/CBridgeDriver.h"
#include "device/SCoreContext.h"
#include "device/SKnownFixture.h"

// How often the monitor looks; tests shorten them.
struct SMonitorTimings {
    int cycleMs = 1000;           // between two looks at the bridge list
    int connectWaitMs = 1000;     // before a new fixture is reported
    uint32_t removeAgeMs = 4000;  // a fixture unseen for longer is gone
};

// Finds fixtures as they are plugged in and notices when they are gone, by polling the
// bridge list; reports both to the front end and waits until it has handled them.
class CThreadDeviceMonitor {
  public:
    CThreadDeviceMonitor(SCoreContext& context, std::vector<std::string> supportedModels,
                         SMonitorTimings timings = {});
    ~CThreadDeviceMonitor();

    void Start();
    // Asks the loop to end and waits for it, keeping the main-thread queue running.
    void Stop();
    void SetTerminate() {
        terminate_ = true;
        wake_.notify_all();
    }
    bool Running() const { return thread_.joinable() && !ended_; }
    int Result() const { return result_; }
    // Cycles done so far; a front end waits for one to know what is plugged in.
    int Cycles() const { return cycles_; }

    // Main thread: forgets a fixture the user removed and reports it disconnected.
    // 1 when it was known, 0 when not.
    int RemoveFixture(const std::string& serial);
    // Main thread: the fixture's init (or refresh) ended. Where nothing like a fixture
    // answered, the port is given up: back as the same plug (a pseudo-terminal given to
    // another program), it is not opened again until it is plugged in anew. An answer, a
    // Remove or a Reconnect ends that.
    void InitEnded(const std::string& serial, int result);

  private:
    void Run();
    int Loop();
    // Waits ms or until terminated; true when terminated.
    bool Wait(int ms);
    void Log(const std::string& text, uint32_t colour = logcolour::kNavy);
    void CheckNewFixtures(const std::vector<SBridgeDeviceInfo>& nodes);
    void CheckRemovedFixtures(const std::vector<SBridgeDeviceInfo>& nodes);
    // A port given up and back as the same plug: not new. Told once each time it is back.
    bool LeftAlone(const SBridgeDeviceInfo& node, const std::string& serial);
    void NoteGivenUpListed(const std::vector<SBridgeDeviceInfo>& nodes);
    static std::size_t NamelessCount(const std::vector<SBridgeDeviceInfo>& nodes);
    bool Supported(const std::string& description) const;

    SCoreContext& context_;
    std::vector<std::string> supportedModels_;
    SMonitorTimings timings_;
    std::thread thread_;
    std::atomic<bool> terminate_{false};
    std::atomic<bool> ended_{false};
    std::atomic<int> result_{0};
    std::atomic<int> cycles_{0};
    std::mutex waitMutex_;
    std::condition_variable wake_;
    std::mutex knownMutex_;  // the known fixtures: the monitor and RemoveFixture
    std::vector<SKnownFixture> known_;
    struct SGivenUp {
        std::string serial;
        std::string port;
        std::string plug;
        bool listed = true;  // in the last look
    };
    std::vector<SGivenUp> givenUp_;   // under knownMutex_
    std::size_t namelessBefore_ = 0;  // bridges listed without texts in the look before
};
