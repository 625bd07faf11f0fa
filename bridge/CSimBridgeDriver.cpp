/*
 * Stands in for a USB bus with simulated bridges that can be plugged and unplugged while in use.
 * The Plug variants wrap a wire end in a CSimBridgeDevice and pass it to Add(), listing takes a
 * snapshot, and opening finds a present device by serial number and gives out a channel bound to
 * that opening. mutex_ guards the devices, the snapshot and the timing. It is taken before a
 * device's own mutex, and the devices never call back into the driver.
 */
#include "bridge/CSimBridgeDriver.h"

#include <algorithm>

#include "bridge/CSimBridgeChannel.h"

std::shared_ptr<CSimFixture> CSimBridgeDriver::Plug(SSimScenario scenario) {
    // Copied out first, as scenario is moved into the fixture below.
    const std::string serial = scenario.ftdiSerial;
    const std::string description = scenario.ftdiDescription;
    auto fixture = std::make_shared<CSimFixture>(std::move(scenario));
    Add(std::make_shared<CSimBridgeDevice>(serial, description, fixture, LineTiming()));
    return fixture;
}

void CSimBridgeDriver::Plug(const std::shared_ptr<CSimFixture>& fixture) {
    // Done before Add(): a device whose fixture still reports itself unplugged is not Present(),
    // and the next listing would drop it.
    fixture->PlugIn();
    const SSimScenario& scenario = fixture->Scenario();
    Add(std::make_shared<CSimBridgeDevice>(scenario.ftdiSerial, scenario.ftdiDescription, fixture,
                                           LineTiming()));
}

void CSimBridgeDriver::Plug(std::shared_ptr<CSimWireEnd> end, const std::string& serial,
                            const std::string& description) {
    Add(std::make_shared<CSimBridgeDevice>(serial, description, std::move(end), LineTiming()));
}

void CSimBridgeDriver::PlugForeign(const std::string& serial, const std::string& description) {
    Add(std::make_shared<CSimBridgeDevice>(serial, description, nullptr, LineTiming()));
}

// A serial number stays unique: a device already using it is unplugged first and its channels go
// dead. Unplug() locks mutex_ itself, so it has to run before the lock here.
void CSimBridgeDriver::Add(std::shared_ptr<CSimBridgeDevice> device) {
    Unplug(device->Serial());
    std::lock_guard lock(mutex_);
    devices_.push_back(std::move(device));
}

bool CSimBridgeDriver::Unplug(const std::string& serial) {
    std::shared_ptr<CSimBridgeDevice> device;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(devices_.begin(), devices_.end(),
                               [&serial](const auto& d) { return d->Serial() == serial; });
        if (it == devices_.end())
            return false;
        device = *it;
        devices_.erase(it);
    }
    // Outside the driver's lock; the local pointer keeps the device alive after its removal from
    // the list.
    device->Remove();
    return true;
}

// Takes no lock, so the caller must hold mutex_. A device whose fixture has vanished is passed
// over even while it is still listed.
std::shared_ptr<CSimBridgeDevice> CSimBridgeDriver::Find(const std::string& serial) const {
    for (const auto& device : devices_)
        if (device->Serial() == serial && device->Present())
            return device;
    return nullptr;
}

// A bridge whose fixture pulled its own plug is gone for good: its channels stay dead even when
// the same fixture is plugged in again.
void CSimBridgeDriver::DropVanished() {
    std::erase_if(devices_, [](const auto& device) {
        if (device->Present())
            return false;
        device->Remove();
        return true;
    });
}

// Does not ask whether the bridge is present, so the fixture of a vanished one can be reached
// until the next listing drops it. Null also comes back for a device without a modelled fixture.
std::shared_ptr<CSimFixture> CSimBridgeDriver::Fixture(const std::string& serial) const {
    std::lock_guard lock(mutex_);
    for (const auto& device : devices_)
        if (device->Serial() == serial)
            return device->Fixture();
    return nullptr;
}

std::optional<SSimBridgeSettings> CSimBridgeDriver::Settings(const std::string& serial) const {
    std::lock_guard lock(mutex_);
    for (const auto& device : devices_)
        if (device->Serial() == serial)
            return device->Settings();
    return std::nullopt;
}

// Stored for bridges plugged in later and passed on to those already here.
void CSimBridgeDriver::SetLineTiming(const SSimLineTiming& timing) {
    std::lock_guard lock(mutex_);
    timing_ = timing;
    for (const auto& device : devices_)
        device->SetLineTiming(timing);
}

SSimLineTiming CSimBridgeDriver::LineTiming() const {
    std::lock_guard lock(mutex_);
    return timing_;
}

int CSimBridgeDriver::CreateDeviceInfoList(uint32_t& count) {
    std::lock_guard lock(mutex_);
    // Runs before the snapshot is built, so vanished bridges get no index.
    DropVanished();
    snapshot_.clear();
    for (const auto& device : devices_) {
        SBridgeDeviceInfo node;
        node.id = kFtdiId;
        node.serial = device->Serial();
        node.description = device->Description();
        node.port = "simulated";
        node.handle = device->Handle();
        node.flags = device->Opened() ? bridge::kFlagOpened : 0;
        snapshot_.push_back(node);
    }
    count = static_cast<uint32_t>(snapshot_.size());
    return bridge::kOk;
}

// Returns the flags and handles as they were at the last listing; a bridge opened since then still
// shows as closed.
int CSimBridgeDriver::GetDeviceInfoList(std::vector<SBridgeDeviceInfo>& nodes) {
    std::lock_guard lock(mutex_);
    nodes = snapshot_;
    return bridge::kOk;
}

int CSimBridgeDriver::OpenByIndex(uint32_t index, std::unique_ptr<CBridgeChannel>& channel) {
    std::string serial;
    {
        std::lock_guard lock(mutex_);
        if (index >= snapshot_.size())
            return bridge::kDeviceNotFound;
        // The index is turned into a serial number and the lock released, because OpenBySerial()
        // takes it again. If another device has been plugged in under that serial since the
        // listing, that one is opened.
        serial = snapshot_[index].serial;
    }
    return OpenBySerial(serial, channel);
}

int CSimBridgeDriver::OpenBySerial(const std::string& serial,
                                   std::unique_ptr<CBridgeChannel>& channel) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<CSimBridgeDevice> device = Find(serial);
    if (!device)
        return bridge::kDeviceNotFound;
    // The number is used up even when the open fails, so handles may have gaps but do not repeat.
    const uintptr_t handle = nextHandle_++;
    uint64_t generation = 0;
    if (const int status = device->Open(handle, generation); status != bridge::kOk)
        return status;
    // channel is assigned on success alone; after a failure it still holds what the caller passed
    // in.
    channel = std::make_unique<CSimBridgeChannel>(device, generation, handle);
    return bridge::kOk;
}
