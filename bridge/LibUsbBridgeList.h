#pragma once

#include <libusb.h>

#include <cstdint>
#include <string>
#include <vector>

// One FTDI bridge on the USB bus, found without opening it where sysfs has its strings.
struct SUsbBridge {
    uint8_t bus = 0;
    uint8_t address = 0;
    uint32_t id = 0;  // vendor << 16 | product
    std::string serial;
    std::string description;
    bool stringsFromDevice = false;  // sysfs had none; read through libusb
};

constexpr uint16_t kFtdiVendorId = 0x0403;

// Every device of FTDI's vendor id on the bus, any product id (libftdi's own search knows
// only a few), ordered by bus and port. Strings come from <sysfsRoot>/bus/usb/devices/<bus>-
// <ports>; without them the device is opened to read its string descriptors.
int ListUsbBridges(libusb_context* context, const std::string& sysfsRoot,
                   std::vector<SUsbBridge>& bridges);
