#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "comm/AnswerDecoders.h"
#include "comm/CExchangeMutex.h"
#include "comm/CKVCommInterface.h"
#include "comm/SerialItem.h"
#include "wire/Telegram.h"
#include "wire/VersionInfoBlock.h"

// The fixture's telegram protocol over a port: one exchange at a time, every command of the
// fixture as an operation that returns an error code.
class CKVComm {
  public:
    static constexpr uint16_t kDefaultScale = 0x7FFF;
    static constexpr int32_t kDefaultDivisor = 100;
    static constexpr uint32_t kDefaultTransferBlockSize = 128;

    static constexpr int kMultiLineLogLast = 199;
    static constexpr const char* kLogEndMarker = "***ENDE***";
    static constexpr int kOldErrorLogEntries = 10;
    static constexpr std::size_t kOldErrorLogEntryChars = 120;
    static constexpr std::size_t kFixtureLogMaxChars = 100;
    static constexpr std::size_t kMaxBlockBytes = 253;

    explicit CKVComm(std::unique_ptr<CKVCommInterface> port);
    virtual ~CKVComm();

    virtual CKVCommInterface& Interface() { return *port_; }

    // Value commands.
    virtual int WriteValue36(uint32_t value, bool acknowledge,
                             uint8_t node = telegram::kNodeController);
    virtual int ReadValue5C(uint32_t& value, uint8_t node = telegram::kNodeController);
    virtual int WriteValue5C(uint32_t value, uint8_t flag, uint32_t& echoed,
                             uint8_t node = telegram::kNodeController);
    virtual int ReadValue65(double& value, uint32_t& extra,
                            uint8_t node = telegram::kNodeController);
    virtual int WriteValueArray(const std::vector<double>& values,
                                uint8_t node = telegram::kNodeController);
    int WriteValueArray(double value, int count);
    // raw, when given, receives the words as they came.
    virtual int ReadValueArray(std::vector<double>& values, std::vector<uint16_t>* raw = nullptr,
                               uint8_t node = telegram::kNodeController);

    uint8_t NodeAddress(uint8_t node) const { return nodeMap_[node]; }
    void SetNodeAddress(uint8_t node, uint8_t address) { nodeMap_[node] = address; }
    uint32_t TransferBlockSize() const { return transferBlockSize_; }
    void SetTransferBlockSize(uint32_t size) { transferBlockSize_ = size; }

    // Identity and versions.
    int ReadManufacturer(std::string& name);
    int ReadDescription(std::string& description);
    int ReadVersions(uint8_t node, SVersionAnswer& versions);
    int ReadVersionRecord(uint8_t node, std::array<uint8_t, 32>& record);
    int ReadVersionInfo(uint16_t pgmId, SVersionInfoBlock& block);
    int ReadSerialNumber(ESerial item, std::string& serial);
    int ReadCalibrationValue(uint32_t& secondsSince1970);

    // DMX, signal loss, fan.
    int ReadDMXAddress(uint16_t& address);
    int WriteDMXAddress(uint16_t address, bool acknowledge = true);
    int ReadDMXMode(uint8_t& mode, std::string& name, int& footprint);
    int WriteDMXMode(uint8_t mode);
    int ReadDMXModeCount(uint8_t& count);
    int ReadDMXModeInfo(uint8_t index, std::string& name, int& footprint);
    int ReadDMXModesVersion(uint16_t& version);
    int ReadSignalLossMode(uint8_t& mode, std::string& name);
    int WriteSignalLossMode(uint8_t mode);
    int ReadSignalLossModeCount(uint8_t& count);
    int ReadSignalLossModeName(uint8_t index, std::string& name);
    int ReadFanMode(uint8_t& mode, std::string& name);
    int WriteFanMode(uint8_t mode);
    int ReadFanModeCount(uint8_t& count);
    int ReadFanModeName(uint8_t index, std::string& name);

    // Logs and actions. Line 0 reads the whole log, any other line just that one. A log read
    // line by line stops early, with the lines read so far, once cancelled() says so.
    using CancelCheck = std::function<bool()>;
    int ReadServiceLog(uint16_t line, std::string& text, const CancelCheck& cancelled = {});
    int ReadDebugLog(uint16_t line, std::string& text, const CancelCheck& cancelled = {});
    int ReadErrorLog(std::string& text, const CancelCheck& cancelled = {});
    int ReadOldErrorLog(std::string& text, const CancelCheck& cancelled = {});
    int WriteFixtureLog(const std::string& text);
    int ResetToFactoryDefaults(uint16_t guardWord1, uint16_t guardWord2);
    int SetIdentify(bool on);
    int SetLightOutput(float value1, float value2);
    int EndOldIdentify(uint16_t value = 8);
    // Main program to primary bootloader; reRead asks the running program again afterwards.
    int JumpFromMainToPrimaryBootloader(uint16_t& pgmId, bool reRead = false);

    // Bootloader level.
    int ReadRunningPgmId(uint8_t node, uint16_t& pgmId);
    int JumpToPrimaryBootloader(uint16_t& pgmId, bool reRead = false);
    int JumpToSecondaryBootloader(uint16_t& pgmId, bool reRead = false);
    int StartMainProgram(uint16_t& pgmId);
    int ReadVersionInfoFromBootloader(uint16_t pgmId, SVersionInfoBlock& block);
    int PrepareProgramming(uint16_t value);
    int SendProgramBlock(uint8_t token, const uint8_t* data, std::size_t count);
    // Reads one status answer without sending; value is the token or the status.
    int PollProgrammingStatus(EProgrammingStep& step, uint8_t& value);

  protected:
    static constexpr uint32_t kJumpPauseMs = 10;
    static constexpr uint32_t kJumpTimeoutMs = 1000;
    static constexpr uint32_t kStartMainWaitMs = 600;
    static constexpr uint32_t kPreparePauseMs = 15;
    static constexpr uint32_t kBlockPauseMs = 1;
    static constexpr uint32_t kErrorLogTimeoutMs = 500;
    static constexpr uint32_t kErrorLogTimeoutLimitMs = 2000;

    // Takes the exchange lock, checks the port is open and runs body; -60 or -11 otherwise.
    int Locked(const std::function<int()>& body);
    CExchangeMutex& ExchangeMutex() { return mutex_; }

    STelegram Request(uint8_t start, uint8_t command, uint8_t node,
                      std::initializer_list<uint8_t> data = {}) const;
    STelegram Request(uint8_t start, uint8_t command, uint8_t node, const uint8_t* data,
                      std::size_t count) const;
    // These run with the lock held. Exchange and ReceiveOnly turn the 'v' answer into -30.
    int Exchange(STelegram& request, STelegram& answer);
    int SendOnly(STelegram& request);
    int ReceiveOnly(STelegram& answer);

  private:
    int ReadMultiLineLog(uint8_t command, uint16_t line, std::string& text,
                         const CancelCheck& cancelled);
    int ReadLogLine(uint8_t command, uint16_t line, std::string& text);
    int ReadStoredText(uint8_t command, uint16_t address, std::string& text);
    int QueryRunningPgmId(uint8_t node, uint16_t& pgmId);
    int Jump(uint8_t start, uint8_t command, std::initializer_list<uint8_t> data, uint16_t expected,
             uint16_t& pgmId, bool reRead);
    int ReadSubCommandValue(uint8_t command, uint8_t subCommand, uint8_t& value);
    int WriteSubCommandValue(uint8_t command, uint8_t subCommand, uint8_t value);
    int ReadModeName(uint8_t command, uint8_t subCommand, int indexEcho, uint8_t& value,
                     std::string& name, int* footprint);

    std::unique_ptr<CKVCommInterface> port_;
    std::array<uint8_t, 256> nodeMap_{};
    uint32_t transferBlockSize_ = kDefaultTransferBlockSize;
    uint16_t writeScale_ = kDefaultScale;
    uint16_t readScale_ = kDefaultScale;
    int32_t divisor_ = kDefaultDivisor;
    CExchangeMutex mutex_;
};
