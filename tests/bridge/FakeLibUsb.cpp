/*
 * Answers libusb calls from a single SBus in memory. A test fills in devices and inPackets through
 * Bus(), runs the code under test, then reads back the recorded control requests, written bytes
 * and counters. A libusb_device pointer is really the address of an element of g_bus.devices, and
 * a handle is a heap SHandle pointing to the same element. So the device vector must not be
 * changed, nor Reset called, while a list, device or handle is in use.
 */
#include "tests/bridge/FakeLibUsb.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace fakeusb {
namespace {
SBus g_bus;
int g_context;  // any address does as a context

struct SHandle {
    SDevice* device;
};

// Undoes the cast made in libusb_get_device_list. libusb_device is opaque to callers, so they only
// pass the pointer back.
SDevice* DeviceOf(libusb_device* device) {
    return reinterpret_cast<SDevice*>(device);
}

// Bit 7 of the address is the direction: 0x81 is endpoint 1 towards the host, 0x02 is endpoint 2
// towards the device. Both are bulk with packets of 64 bytes.
libusb_endpoint_descriptor g_endpoints[2] = {
    {7, LIBUSB_DT_ENDPOINT, 0x81, LIBUSB_TRANSFER_TYPE_BULK, 64, 0, 0, 0, nullptr, 0},
    {7, LIBUSB_DT_ENDPOINT, 0x02, LIBUSB_TRANSFER_TYPE_BULK, 64, 0, 0, 0, nullptr, 0},
};
libusb_interface_descriptor g_altsetting = {9, LIBUSB_DT_INTERFACE, 0,       0, 2, 0xFF, 0xFF, 0xFF,
                                            2, g_endpoints,         nullptr, 0};
libusb_interface g_interface = {&g_altsetting, 1};
// The total length of 32 covers the whole tree: 9 for the configuration, 9 for the interface and 7
// for each of the two endpoints. It must follow if endpoints are added.
libusb_config_descriptor g_config = {9,  LIBUSB_DT_CONFIG, 32,      1, 1, 0, 0x80,
                                     45, &g_interface,     nullptr, 0};
}  // namespace

SBus& Bus() {
    return g_bus;
}

// Assigning a fresh bus restores the defaults too, such as autoDetach at -1, which means it was
// never set.
void Reset() {
    g_bus = SBus{};
}

std::vector<uint16_t> Values(uint8_t request) {
    std::vector<uint16_t> values;
    for (const SControl& control : g_bus.controls) {
        if (control.request == request)
            values.push_back(control.value);
    }
    return values;
}
}  // namespace fakeusb

using fakeusb::g_bus;

extern "C" {
int libusb_init(libusb_context** context) {
    if (context)
        *context = reinterpret_cast<libusb_context*>(&fakeusb::g_context);
    return 0;
}

void libusb_exit(libusb_context*) {}

ssize_t libusb_get_device_list(libusb_context*, libusb_device*** list) {
    // One slot more for the closing null that libusb promises, so an empty bus gives a list
    // holding only null. The returned count leaves it out.
    auto** devices = new libusb_device*[g_bus.devices.size() + 1];
    for (std::size_t i = 0; i < g_bus.devices.size(); ++i)
        devices[i] = reinterpret_cast<libusb_device*>(&g_bus.devices[i]);
    devices[g_bus.devices.size()] = nullptr;
    *list = devices;
    return static_cast<ssize_t>(g_bus.devices.size());
}

void libusb_free_device_list(libusb_device** list, int) {
    // Only the array goes; the devices belong to the bus and have no reference count, which is why
    // the unref flag is ignored.
    delete[] list;
}

libusb_device* libusb_ref_device(libusb_device* device) {
    return device;
}

void libusb_unref_device(libusb_device*) {}

int libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* descriptor) {
    const fakeusb::SDevice* d = fakeusb::DeviceOf(device);
    std::memset(descriptor, 0, sizeof *descriptor);
    descriptor->bLength = LIBUSB_DT_DEVICE_SIZE;
    descriptor->bDescriptorType = LIBUSB_DT_DEVICE;
    descriptor->idVendor = d->vendor;
    descriptor->idProduct = d->product;
    descriptor->bcdDevice = d->bcdDevice;
    // String indexes that libusb_get_string_descriptor_ascii is asked for later; it tells only 3,
    // the serial, from the rest.
    descriptor->iManufacturer = 1;
    descriptor->iProduct = 2;
    descriptor->iSerialNumber = 3;
    descriptor->bNumConfigurations = 1;
    return 0;
}

uint8_t libusb_get_bus_number(libusb_device* device) {
    return fakeusb::DeviceOf(device)->bus;
}

uint8_t libusb_get_device_address(libusb_device* device) {
    return fakeusb::DeviceOf(device)->address;
}

int libusb_get_port_numbers(libusb_device* device, uint8_t* ports, int length) {
    const auto& path = fakeusb::DeviceOf(device)->ports;
    // Too small a buffer is refused before anything is copied.
    if (static_cast<int>(path.size()) > length)
        return LIBUSB_ERROR_OVERFLOW;
    std::copy(path.begin(), path.end(), ports);
    return static_cast<int>(path.size());
}

// Every device shares one static descriptor, so freeing it does nothing.
int libusb_get_config_descriptor(libusb_device*, uint8_t, libusb_config_descriptor** config) {
    *config = &fakeusb::g_config;
    return 0;
}

void libusb_free_config_descriptor(libusb_config_descriptor*) {}

// A denied device leaves the handle unset and uncounted. After a successful open, openHandles
// returns to its old value only once libusb_close has run, which lets a test find a leak.
int libusb_open(libusb_device* device, libusb_device_handle** handle) {
    fakeusb::SDevice* d = fakeusb::DeviceOf(device);
    if (d->denied)
        return LIBUSB_ERROR_ACCESS;
    *handle = reinterpret_cast<libusb_device_handle*>(new fakeusb::SHandle{d});
    ++g_bus.openHandles;
    return 0;
}

void libusb_close(libusb_device_handle* handle) {
    delete reinterpret_cast<fakeusb::SHandle*>(handle);
    --g_bus.openHandles;
}

int libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index,
                                       unsigned char* data, int length) {
    const fakeusb::SDevice* d = reinterpret_cast<fakeusb::SHandle*>(handle)->device;
    const std::string& text = index == 3 ? d->serial : d->product_string;
    // Leaves room for the closing zero: a text of 10 characters with length 8 copies 7, puts the
    // zero in data[7] and returns 7. The length must be at least 1.
    const int n = std::min<int>(static_cast<int>(text.size()), length - 1);
    std::memcpy(data, text.data(), static_cast<std::size_t>(n));
    data[n] = 0;
    return n;
}

int libusb_get_configuration(libusb_device_handle*, int* config) {
    *config = 1;
    return 0;
}

int libusb_set_configuration(libusb_device_handle*, int) {
    return 0;
}

int libusb_claim_interface(libusb_device_handle*, int) {
    return 0;
}

int libusb_release_interface(libusb_device_handle*, int) {
    ++g_bus.released;
    return 0;
}

int libusb_detach_kernel_driver(libusb_device_handle*, int) {
    ++g_bus.detachCalls;
    return 0;
}

int libusb_set_auto_detach_kernel_driver(libusb_device_handle*, int enable) {
    // Keeps the last value, not a count; explicit detaching is counted apart in detachCalls.
    g_bus.autoDetach = enable;
    return 0;
}

int libusb_reset_device(libusb_device_handle*) {
    ++g_bus.resets;
    return LIBUSB_ERROR_NOT_FOUND;  // the bridge enumerates again under a new address
}

int libusb_control_transfer(libusb_device_handle*, uint8_t requestType, uint8_t request,
                            uint16_t value, uint16_t index, unsigned char* data, uint16_t length,
                            unsigned int) {
    if (g_bus.unplugged)
        return LIBUSB_ERROR_NO_DEVICE;
    // Recorded only while the device is plugged in, in call order, which Values relies on.
    g_bus.controls.push_back({requestType, request, value, index});
    // The top bit of the request type marks a read, answered with zeros for the full length asked.
    if (requestType & LIBUSB_ENDPOINT_IN) {
        std::memset(data, 0, length);
        return length;
    }
    return 0;
}

// An FTDI bridge prefixes every packet with two status bytes and sends a bare status packet
// when its latency timer runs out with nothing to send.
int libusb_bulk_transfer(libusb_device_handle*, unsigned char endpoint, unsigned char* data,
                         int length, int* transferred, unsigned int) {
    *transferred = 0;
    // Only a read springs this. It sets unplugged, so this read and every later control or bulk
    // transfer fail until the test clears the flag.
    if (g_bus.goneOnNextRead && (endpoint & LIBUSB_ENDPOINT_IN))
        g_bus.unplugged = true;
    if (g_bus.unplugged)
        return LIBUSB_ERROR_NO_DEVICE;
    if (!(endpoint & LIBUSB_ENDPOINT_IN)) {
        // Writes are joined into one stream; where one transfer ended and the next began is not
        // kept.
        g_bus.written.insert(g_bus.written.end(), data, data + length);
        *transferred = length;
        return 0;
    }
    // Counts reads that got an answer, bare status packets included, but none after unplugging.
    ++g_bus.bulkReads;
    data[0] = 0x31;
    data[1] = 0x60;
    *transferred = 2;
    if (g_bus.inPackets.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the latency timer
        return 0;
    }
    // One queued payload per read, whatever the length asked for, so payload plus two status bytes
    // must fit the caller's buffer: 62 bytes fill a 64-byte packet. A payload of 3 bytes reports 5
    // transferred.
    const std::vector<uint8_t> payload = std::move(g_bus.inPackets.front());
    g_bus.inPackets.pop_front();
    // An empty packet has no buffer: memcpy from its null data is undefined even for 0 bytes.
    std::copy(payload.begin(), payload.end(), data + 2);
    *transferred += static_cast<int>(payload.size());
    return 0;
}
}
