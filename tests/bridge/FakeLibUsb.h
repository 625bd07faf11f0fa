#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// A USB bus in memory that stands in for libusb in this test program: its functions are
// defined here, so both the driver and libftdi talk to it. It records what the host sends.
namespace fakeusb {

struct SDevice {
    uint8_t bus = 1;
    uint8_t address = 2;
    std::vector<uint8_t> ports{1};
    uint16_t vendor = 0x0403;
    uint16_t product = 0x6001;
    uint16_t bcdDevice = 0x0600;  // FT232R
    std::string serial;           // string descriptors, read when sysfs has none
    std::string product_string;
    bool denied = false;  // opening fails as without rights
};

struct SControl {
    uint8_t requestType;
    uint8_t request;
    uint16_t value;
    uint16_t index;
};

struct SBus {
    std::vector<SDevice> devices;
    std::vector<SControl> controls;
    std::deque<std::vector<uint8_t>> inPackets;  // payloads the bridge sends; none: empty
    std::vector<uint8_t> written;
    int bulkReads = 0;
    bool unplugged = false;
    bool goneOnNextRead = false;
    int autoDetach = -1;  // last libusb_set_auto_detach_kernel_driver value
    int detachCalls = 0;
    int released = 0;
    int resets = 0;
    int openHandles = 0;
};

// The bus; Reset() empties it between tests.
SBus& Bus();
void Reset();

// The wValue of every control request of that number, in order.
std::vector<uint16_t> Values(uint8_t request);

}  // namespace fakeusb
