#pragma once

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bridge/CBridgeDriver.h"

// A bridge driver for port tests: one bridge whose calls are recorded and can be made to fail,
// with a receive queue the test fills.
struct SFakeBridgeState {
    std::vector<std::string> calls;  // "ResetDevice", "SetBaudRate 115200", ...
    std::set<std::string> failing;   // names of calls that fail
    std::deque<uint8_t> rx;          // bytes the next reads deliver
    std::vector<uint8_t> answer;     // bytes that join rx once the next write went out
    std::vector<uint8_t> tx;         // bytes written
    uint32_t writeLimit = ~0u;       // a write takes at most this many bytes
    int opens = 0;
    int openAttempts = 0;
    std::string openedSerial;
    bool open = false;
};

class CFakeBridgeDriver : public CBridgeDriver {
  public:
    std::shared_ptr<SFakeBridgeState> state = std::make_shared<SFakeBridgeState>();

    int CreateDeviceInfoList(uint32_t& count) override;
    int GetDeviceInfoList(std::vector<SBridgeDeviceInfo>& nodes) override;
    int OpenByIndex(uint32_t index, std::unique_ptr<CBridgeChannel>& channel) override;
    int OpenBySerial(const std::string& serial, std::unique_ptr<CBridgeChannel>& channel) override;
};
