#pragma once

#include <libusb.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/BridgeLog.h"
#include "bridge/CBridgeDriver.h"
#include "bridge/LibUsbBridgeList.h"

struct SLibFtdiOptions {
    std::string sysfsRoot = "/sys";
    std::string devRoot = "/dev";  // where bus/usb/BBB/DDD are
    BridgeLog log;
};

// FTDI bridges driven through libftdi over libusb. Opening a bridge takes it from the kernel's
// ftdi_sio (its ttyUSB port vanishes meanwhile) and closing gives it back. The first
// interface of a chip is used. Each channel has its own libftdi context, and a channel is
// used by one thread at a time (the protocol's lock), as libftdi requires.
class CLibFtdiBridgeDriver : public CBridgeDriver {
  public:
    // Fails with a reason when libusb cannot be started or its device list cannot be read.
    static std::shared_ptr<CLibFtdiBridgeDriver> Create(SLibFtdiOptions options, std::string& why);
    ~CLibFtdiBridgeDriver() override;

    int CreateDeviceInfoList(uint32_t& count) override;
    int GetDeviceInfoList(std::vector<SBridgeDeviceInfo>& nodes) override;
    int OpenByIndex(uint32_t index, std::unique_ptr<CBridgeChannel>& channel) override;
    int OpenBySerial(const std::string& serial, std::unique_ptr<CBridgeChannel>& channel) override;

    // Why this user cannot open bridges here (no /dev/bus/usb, or no rights to a listed
    // bridge's node) with what to do about it; empty when nothing is in the way.
    std::string AccessProblem();

  private:
    struct SOpenBridges {
        std::mutex mutex;
        std::map<uint16_t, uintptr_t> handles;  // bus << 8 | address
        uintptr_t next = 0x200;
    };

    CLibFtdiBridgeDriver(SLibFtdiOptions options, libusb_context* context);
    int Open(const SUsbBridge& bridge, std::unique_ptr<CBridgeChannel>& channel);

    const SLibFtdiOptions options_;
    libusb_context* const context_;
    const std::shared_ptr<SOpenBridges> open_ = std::make_shared<SOpenBridges>();
    mutable std::mutex mutex_;
    std::vector<SUsbBridge> snapshot_;
    bool haveSnapshot_ = false;
};

// The driver for the command line and the window; empty with a reason that says what to do.
std::shared_ptr<CLibFtdiBridgeDriver> MakeLibFtdiBridgeDriver(std::string& why, BridgeLog log = {});
