#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/BridgeLog.h"
#include "bridge/CBridgeDriver.h"
#include "bridge/TtyPortList.h"

struct STtyDriverOptions {
    std::vector<STtyExplicitPort> ports;  // listed first, in this order
    bool scanSysfs = true;                // also list the ttyUSB ports of ftdi_sio
    std::string sysfsRoot = "/sys";
    std::string devRoot = "/dev";
    BridgeLog log;
};

// Bridges through the kernel's serial ports. A port is opened exclusively (flock), so two
// programs never share it; the opened flag tells which ports this process holds.
class CTtyBridgeDriver : public CBridgeDriver {
  public:
    explicit CTtyBridgeDriver(STtyDriverOptions options);

    int CreateDeviceInfoList(uint32_t& count) override;
    int GetDeviceInfoList(std::vector<SBridgeDeviceInfo>& nodes) override;
    int OpenByIndex(uint32_t index, std::unique_ptr<CBridgeChannel>& channel) override;
    int OpenBySerial(const std::string& serial, std::unique_ptr<CBridgeChannel>& channel) override;

  private:
    // Paths this process holds open, with their handles; shared with the channels.
    struct SOpenPorts {
        std::mutex mutex;
        std::map<std::string, uintptr_t> handles;
        std::map<std::string, std::string> refusals;  // last reason a path could not be opened
        uintptr_t next = 0x100;
    };

    std::vector<STtyPort> Scan() const;
    int Open(const STtyPort& port, std::unique_ptr<CBridgeChannel>& channel);
    int Refuse(const STtyPort& port, const std::string& reason, int code);

    const STtyDriverOptions options_;
    const std::shared_ptr<SOpenPorts> open_ = std::make_shared<SOpenPorts>();
    std::mutex mutex_;
    std::vector<STtyPort> snapshot_;
    bool haveSnapshot_ = false;
};
