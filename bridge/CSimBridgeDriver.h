#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/CBridgeDriver.h"
#include "bridge/CSimBridgeDevice.h"
#include "sim/CSimFixture.h"

// Bridges with simulated fixtures behind them. Tests plug and unplug them while the program
// runs; every call is thread-safe.
class CSimBridgeDriver : public CBridgeDriver {
  public:
    static constexpr uint32_t kFtdiId = 0x04036001;  // vendor 0x0403, product 0x6001

    // A bridge with a fixture; its identity comes from the scenario. A bridge of the same
    // serial is unplugged first.
    std::shared_ptr<CSimFixture> Plug(SSimScenario scenario);
    // The same fixture plugged in again, e.g. after it was unplugged, with its state kept.
    void Plug(const std::shared_ptr<CSimFixture>& fixture);
    // A bridge with another end behind it, such as a replayed trace.
    void Plug(std::shared_ptr<CSimWireEnd> end, const std::string& serial,
              const std::string& description);
    // An FTDI bridge that is no fixture: it opens but never answers.
    void PlugForeign(const std::string& serial, const std::string& description);
    bool Unplug(const std::string& serial);

    std::shared_ptr<CSimFixture> Fixture(const std::string& serial) const;
    // The bridge's last configuration and counters; empty when no such bridge is plugged.
    std::optional<SSimBridgeSettings> Settings(const std::string& serial) const;
    void SetLineTiming(const SSimLineTiming& timing);
    SSimLineTiming LineTiming() const;

    int CreateDeviceInfoList(uint32_t& count) override;
    int GetDeviceInfoList(std::vector<SBridgeDeviceInfo>& nodes) override;
    int OpenByIndex(uint32_t index, std::unique_ptr<CBridgeChannel>& channel) override;
    int OpenBySerial(const std::string& serial, std::unique_ptr<CBridgeChannel>& channel) override;

  private:
    void Add(std::shared_ptr<CSimBridgeDevice> device);
    std::shared_ptr<CSimBridgeDevice> Find(const std::string& serial) const;  // mutex held
    void DropVanished();                                                      // mutex held

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<CSimBridgeDevice>> devices_;
    std::vector<SBridgeDeviceInfo> snapshot_;
    SSimLineTiming timing_;
    uintptr_t nextHandle_ = 0x1000;
};
