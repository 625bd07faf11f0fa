#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SSimScenario.h"
#include "sim/SimWireEnd.h"
#include "wire/Telegram.h"
#include "wire/VersionInfoBlock.h"

// A model of the fixture's firmware: the main program, both bootloaders and their flash
// programming, fed with the bytes the host writes. Thread-safe.
class CSimFixture : public CSimWireEnd {
  public:
    explicit CSimFixture(SSimScenario scenario);

    // Bytes written by the host, in any split; returns the fixture's answers in order.
    std::vector<SSimAnswer> Receive(const uint8_t* bytes, std::size_t count);
    // The reset line was pulsed: the fixture starts again in the program it starts in.
    void Restart();

    uint16_t RunningProgram() const;
    SVersionInfoBlock InstalledBlock(uint16_t pgmId) const;
    // Bytes of the last programming of that component, in order.
    std::vector<uint8_t> ReceivedImage(uint16_t pgmId) const;
    std::vector<std::string> FixtureLogEntries() const;  // texts written by 0x8D
    // The requests framed with a good checksum, the latest kKeptTelegrams of them: a fixture
    // that serves for days must not grow without end.
    std::vector<STelegram> ReceivedTelegrams() const;
    static constexpr std::size_t kKeptTelegrams = 20000;
    void KeepTelegrams(std::size_t count);                // fewer, for a fixture nobody reads back
    static constexpr std::size_t kKeptLogEntries = 1000;  // the fixture's own log, as its flash
    // What was wrong with each request the fixture got that a real one would not take: a
    // wrong length, start character, sub-command or fixed value, a request to a program
    // that is not running, or one sent while the main program starts. Each is also reported
    // to the process-wide list of sim/SimProtocolErrors.h.
    // The first descriptions (see simprotocol::kKeptDescriptions) and the exact count.
    std::vector<std::string> ProtocolErrors() const;
    std::size_t ProtocolErrorCount() const;

    void SetFaults(const SSimFaults& faults);  // also restarts the unplug count
    SSimFaults Faults() const;                 // faultCount tells how many are left
    bool Unplugged() const;
    // Plugged in again after an unplug: the fixture runs on where it was, and an unplug fault
    // counts its telegrams from here.
    void PlugIn();

    bool IdentifyOn() const;
    int IdentifyOnCount() const;  // times identify was switched on, by either command
    int FactoryResets() const;
    int Restarts() const;
    uint16_t DmxAddress() const;
    int DmxMode() const;                       // 1-based
    int SignalLossMode() const;                // 1-based
    int FanMode() const;                       // 0-based
    std::vector<uint16_t> ValueArray() const;  // written by 0x66
    const SSimScenario& Scenario() const { return scenario_; }

  private:
    struct SProgramming {
        bool active = false;
        uint16_t pgmId = 0;
        uint8_t token = 0;
    };

    void Frame(std::vector<SSimAnswer>& out);
    void Dispatch(const STelegram& request);
    void ApplyFaults(std::vector<SSimAnswer>& out);
    // SimAnswerFaults.cpp
    void ApplyAnswerFaults(const STelegram& request);

    // Queues one answer telegram; delayMs counts from the end of the request.
    void Answer(uint8_t start, uint8_t command, uint8_t address, const std::vector<uint8_t>& data,
                int delayMs = 0);
    void AnswerUnknown(const STelegram& request);
    void ProtocolError(const STelegram& request, const std::string& problem);
    void ProtocolError(const std::string& problem);
    void AnswerBoot(uint8_t start, uint8_t address, const std::vector<uint8_t>& data,
                    int delayMs = 0);
    void AnswerRunning(uint8_t start, uint8_t address, uint16_t pgmId, int delayMs = 0);

    // SimMainProgram.cpp
    void HandleMain(const STelegram& request);
    bool HandleMainIdentity(const STelegram& request);
    bool HandleControlPanel(const STelegram& request);
    // SimMainSettings.cpp
    bool HandleMainSettings(const STelegram& request);
    bool HandleDmxModes(const STelegram& request);
    bool HandleFanModes(const STelegram& request);
    // SimMainLogs.cpp
    bool HandleMainLogs(const STelegram& request);
    bool HandleMainActions(const STelegram& request);
    bool HandleValueCommands(const STelegram& request);
    // SimBootloader.cpp
    void HandleBootloader(const STelegram& request);
    void HandleVersionChunk(const STelegram& request);
    void HandleErase(const STelegram& request);
    void HandleBlock(const STelegram& request);

    bool MainAtLeast(uint16_t major, uint16_t minor, uint16_t build) const;
    bool Installed(uint16_t pgmId) const;
    bool MayWrite(uint16_t running, uint16_t pgmId) const;
    void ResetSettingsToDefaults();
    void StoreMemory();

    mutable std::mutex mutex_;
    const SSimScenario scenario_;
    SSimFaults faults_;
    int telegramsSinceFaults_ = 0;
    bool unplugged_ = false;
    uint32_t noiseSeed_ = 0x2545F491u;

    std::vector<uint8_t> input_;  // request bytes not framed yet
    std::deque<STelegram> received_;
    std::size_t keptTelegrams_ = kKeptTelegrams;
    std::vector<std::string> protocolErrors_;
    std::size_t protocolErrorCount_ = 0;
    // Until then the main program is starting and takes no request.
    std::chrono::steady_clock::time_point mainReadyAt_{};
    std::vector<SSimAnswer> pending_;  // answers of the telegram in hand, delays from its end

    uint16_t running_ = 0;
    std::map<uint16_t, SVersionInfoBlock> blocks_;
    std::map<uint16_t, std::vector<uint8_t>> images_;
    std::vector<uint8_t> eeprom_;   // read by 0x62
    std::vector<uint8_t> memory2_;  // read by 0x61
    uint16_t versionReadPgmId_ = 0;
    int versionChunkNext_ = -1;  // chunk a '$' request may ask next; -1: no read running
    SProgramming programming_;

    uint16_t dmxAddress_ = 1;
    int dmxMode_ = 1;
    int signalLossMode_ = 1;
    int fanMode_ = 0;
    bool identifyOn_ = false;
    int identifyOnCount_ = 0;
    int factoryResets_ = 0;
    int restarts_ = 0;
    std::size_t errorLogCursor_ = 0;
    std::deque<std::string> fixtureLog_;

    uint32_t value36_ = 0;
    uint32_t value5C_ = 0;
    uint16_t value65Word_ = 2500;
    uint32_t value65Value_ = 0;
    std::vector<uint16_t> valueArray_;
};
