/*
 * Walks libusb's device list, keeps the devices with FTDI's vendor id and returns them sorted by
 * where they are plugged in. Bus and port numbers give each device's sysfs directory, from which
 * its serial and description are read. Only when sysfs has neither is the device opened through
 * libusb.
 */
#include "bridge/LibUsbBridgeList.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "bridge/CBridgeDriver.h"
#include "bridge/SysfsText.h"

namespace {
constexpr std::size_t kSerialChars = 16;
constexpr std::size_t kDescriptionChars = 64;

// The port path is kept beside the result because sorting needs it and SUsbBridge does not carry
// it.
struct SFound {
    SUsbBridge bridge;
    std::vector<uint8_t> ports;
};

// The kernel's name of the device, built from numbers only: "1-4.2".
std::string SysfsName(uint8_t bus, const std::vector<uint8_t>& ports) {
    std::string name = std::to_string(bus) + "-";
    for (std::size_t i = 0; i < ports.size(); ++i)
        name += (i ? "." : "") + std::to_string(ports[i]);
    return name;
}

std::string DeviceString(libusb_device_handle* handle, uint8_t index) {
    unsigned char text[256] = {};
    // Index 0 means that the device has no such string. That and a failed read both give an empty
    // text.
    if (index == 0 || libusb_get_string_descriptor_ascii(handle, index, text, sizeof text) < 0)
        return {};
    return reinterpret_cast<const char*>(text);
}

void ReadStrings(libusb_device* device, const libusb_device_descriptor& descriptor,
                 const std::string& sysfsDir, SUsbBridge& bridge) {
    const auto serial = sysfs::ReadAttribute(sysfsDir + "/serial");
    const auto product = sysfs::ReadAttribute(sysfsDir + "/product");
    // One of the two is enough to keep the device closed; the other is then left empty.
    if (serial || product) {
        bridge.serial = sysfs::CleanText(serial.value_or(""), kSerialChars);
        bridge.description = sysfs::CleanText(product.value_or(""), kDescriptionChars);
        return;
    }
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) != 0)
        return;  // no rights: listed without strings
    // Set once the device could be opened, even if its strings then turn out empty.
    bridge.stringsFromDevice = true;
    bridge.serial = sysfs::CleanText(DeviceString(handle, descriptor.iSerialNumber), kSerialChars);
    bridge.description =
        sysfs::CleanText(DeviceString(handle, descriptor.iProduct), kDescriptionChars);
    libusb_close(handle);
}
}  // namespace

int ListUsbBridges(libusb_context* context, const std::string& sysfsRoot,
                   std::vector<SUsbBridge>& bridges) {
    bridges.clear();
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    // A negative count is an error and leaves no list to free; bridges has already been emptied.
    if (count < 0)
        return bridge::kIoError;
    std::vector<SFound> found;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0 ||
            descriptor.idVendor != kFtdiVendorId)
            continue;
        SFound entry;
        entry.bridge.bus = libusb_get_bus_number(list[i]);
        entry.bridge.address = libusb_get_device_address(list[i]);
        // Widened before the shift: 0x0403 and 0x6001 give 0x04036001.
        entry.bridge.id = uint32_t{descriptor.idVendor} << 16 | descriptor.idProduct;
        uint8_t ports[8] = {};
        const int depth = libusb_get_port_numbers(list[i], ports, sizeof ports);
        // A failed call returns a negative depth, which is taken as no ports rather than as a
        // range running backwards.
        entry.ports.assign(ports, ports + std::max(depth, 0));
        const std::string dir =
            sysfsRoot + "/bus/usb/devices/" + SysfsName(entry.bridge.bus, entry.ports);
        ReadStrings(list[i], descriptor, dir, entry.bridge);
        found.push_back(std::move(entry));
    }
    // The 1 also drops the list's reference to each device, so this comes after the last use of
    // list[i]. The entries hold copied numbers and strings, not device pointers.
    libusb_free_device_list(list, 1);
    std::sort(found.begin(), found.end(), [](const SFound& a, const SFound& b) {
        // Ports compare as numbers, level by level: 1-2 comes before 1-2.1, and that before 1-10,
        // which sorting by name would put first.
        return std::tie(a.bridge.bus, a.ports) < std::tie(b.bridge.bus, b.ports);
    });
    for (SFound& entry : found)
        bridges.push_back(std::move(entry.bridge));
    return bridge::kOk;
}
