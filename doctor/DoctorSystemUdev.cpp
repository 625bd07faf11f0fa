/*
 * Answers the doctor's device questions through libudev: which bridges there are, and what a
 * property of one character device is. ListBridges() walks down the device tree, from USB devices
 * to their interfaces to the ttys below them, using Devices() for each level. Every public call
 * that needs libudev makes its own context and releases it at the end, so results are copied into
 * strings before they are returned. When libudev fails, the result is an empty list or nullopt.
 */
#include "doctor/DoctorSystemUdev.h"

#include <libudev.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "bridge/SysfsText.h"

namespace {
// Both limits equal those in DoctorSystem.cpp, so a bridge has the same texts whichever way it is
// listed.
constexpr std::size_t kSerialChars = 16;
constexpr std::size_t kDescriptionChars = 64;

// One deleter for the three handle types; the overloads pick the matching unref call.
struct SUdevFree {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
using UdevPtr = std::unique_ptr<udev, SUdevFree>;
using EnumeratePtr = std::unique_ptr<udev_enumerate, SUdevFree>;
using DevicePtr = std::unique_ptr<udev_device, SUdevFree>;

// libudev returns null for a value it does not have, and a std::string must not be built from
// null.
std::string Text(const char* text) {
    return text ? text : "";
}

std::string Attribute(udev_device* device, const char* name) {
    return Text(udev_device_get_sysattr_value(device, name));
}

// A number attribute (idProduct in hex, busnum in decimal); 0 when it is none.
unsigned Number(const std::string& text, int base) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text has to be a number: "6001" in base 16 gives 0x6001, while "12x" gives 0
    // instead of 12.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string DevNumbers(udev_device* device) {
    const dev_t number = udev_device_get_devnum(device);
    // Device number 0 means that the device has no node.
    if (number == 0)
        return {};
    return std::to_string(major(number)) + ":" + std::to_string(minor(number));
}

// The devices below parent (or all) of subsystem, with DEVTYPE devType when given, sorted by
// their names as the kernel gives them.
std::vector<DevicePtr> Devices(udev* context, udev_device* parent, const char* subsystem,
                               const char* devType, const char* vendor = nullptr) {
    std::vector<DevicePtr> devices;
    EnumeratePtr enumerate(udev_enumerate_new(context));
    if (!enumerate)
        return devices;
    // The kinds of match add up: a device must meet all that are set here.
    udev_enumerate_add_match_subsystem(enumerate.get(), subsystem);
    if (devType)
        udev_enumerate_add_match_property(enumerate.get(), "DEVTYPE", devType);
    if (vendor)
        udev_enumerate_add_match_sysattr(enumerate.get(), "idVendor", vendor);
    // This matches the whole subtree and the parent itself, so the caller's subsystem or devType
    // has to keep the parent out of the result.
    if (parent)
        udev_enumerate_add_match_parent(enumerate.get(), parent);
    if (udev_enumerate_scan_devices(enumerate.get()) < 0)
        return devices;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        // The entry's name is the device's sysfs path. A device unplugged since the scan gives
        // null and is left out.
        DevicePtr device(udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)));
        if (device && sysfs::IsPlainName(Text(udev_device_get_sysname(device.get()))))
            devices.push_back(std::move(device));
    }
    // Plain text order, as in the sysfs listing: ttyUSB10 comes before ttyUSB2.
    std::sort(devices.begin(), devices.end(), [](const DevicePtr& a, const DevicePtr& b) {
        return std::string(udev_device_get_sysname(a.get())) <
               std::string(udev_device_get_sysname(b.get()));
    });
    return devices;
}

SDoctorInterface Interface(udev* context, udev_device* device) {
    SDoctorInterface interface;
    interface.name = udev_device_get_sysname(device);
    interface.driver = sysfs::CleanText(Text(udev_device_get_driver(device)), 32);
    for (const DevicePtr& tty : Devices(context, device, "tty", nullptr)) {
        const std::string name = udev_device_get_sysname(tty.get());
        // The tty's parent is the usb-serial port, the folder that PortsOf() stores as sysfsPort.
        udev_device* port = udev_device_get_parent(tty.get());  // owned by tty
        if (!sysfs::IsNumberedName(name, "ttyUSB") || !port)
            continue;
        interface.ttys.push_back(
            {name, Text(udev_device_get_syspath(port)), DevNumbers(tty.get())});
    }
    return interface;
}
}  // namespace

namespace doctorudev {

// Looks for the database folder instead of trying libudev, because the library can be present
// where no udev runs, as in a container.
bool Runs(const std::string& runRoot) {
    struct stat info {};
    return ::stat((runRoot + "/udev/data").c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<SDoctorBridge> ListBridges() {
    std::vector<SDoctorBridge> bridges;
    UdevPtr context(udev_new());
    if (!context)
        return bridges;
    // The vendor is matched as text, so it needs the four digits that sysfs shows. The device type
    // keeps the interfaces, which are in the usb subsystem too, out of this list.
    for (const DevicePtr& device : Devices(context.get(), nullptr, "usb", "usb_device", "0403")) {
        SDoctorBridge bridge;
        bridge.usbName = udev_device_get_sysname(device.get());
        bridge.product = static_cast<uint16_t>(Number(Attribute(device.get(), "idProduct"), 16));
        bridge.serial = sysfs::CleanText(Attribute(device.get(), "serial"), kSerialChars);
        bridge.description =
            sysfs::CleanText(Attribute(device.get(), "product"), kDescriptionChars);
        bridge.bus = Number(Attribute(device.get(), "busnum"), 10);
        bridge.address = Number(Attribute(device.get(), "devnum"), 10);
        bridge.devNumbers = DevNumbers(device.get());
        for (const DevicePtr& interface :
             Devices(context.get(), device.get(), "usb", "usb_interface"))
            bridge.interfaces.push_back(Interface(context.get(), interface.get()));
        bridges.push_back(std::move(bridge));
    }
    return bridges;
}

std::optional<std::string> DeviceProperty(unsigned major, unsigned minor, const std::string& key) {
    UdevPtr context(udev_new());
    if (!context)
        return std::nullopt;
    // 'c' asks for a character device. Block devices have numbers of their own, so the same pair
    // could mean another device there.
    DevicePtr device(udev_device_new_from_devnum(context.get(), 'c', makedev(major, minor)));
    if (!device)
        return std::nullopt;
    const char* value = udev_device_get_property_value(device.get(), key.c_str());
    // The text belongs to device, so it is copied before device is released on return. A property
    // that is set but empty gives an empty string, not nullopt.
    return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace doctorudev
