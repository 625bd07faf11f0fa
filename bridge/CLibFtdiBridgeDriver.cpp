/*
 * Finds FTDI bridges over libusb and opens them through libftdi, handing the caller a channel per
 * opened bridge. A listing fills snapshot_, which the index-based calls use, while opening by
 * serial number lists the bus afresh; both end in Open(). The open bridges are kept in a shared
 * table keyed by bus and address, which Open() fills, the channel's close callback empties and
 * GetDeviceInfoList() reads. mutex_ guards the snapshot and open_->mutex the table; where both are
 * held, mutex_ is taken first.
 */
#include "bridge/CLibFtdiBridgeDriver.h"

#include <ftdi.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "bridge/CLibFtdiBridgeChannel.h"

namespace {
constexpr const char* kRightsHint =
    "install the udev rule (dist/udev/70-quantar.rules) and join the plugdev group, or use "
    "--driver tty";

// Packs the USB position into one map key: bus 1, address 5 gives 0x0105. USB addresses end at
// 127, so the address never spills into the bus byte.
uint16_t Key(const SUsbBridge& bridge) {
    return static_cast<uint16_t>(bridge.bus << 8 | bridge.address);
}

// Zero-padded to three digits as the kernel names its nodes: bus 1, address 5 under /dev gives
// /dev/bus/usb/001/005.
std::string UsbNode(const std::string& devRoot, const SUsbBridge& bridge) {
    char node[32];
    std::snprintf(node, sizeof node, "/bus/usb/%03u/%03u", bridge.bus, bridge.address);
    return devRoot + node;
}

// libftdi reports a refused open like any other, so the rights are looked at directly.
bool MayOpen(const std::string& devRoot, const SUsbBridge& bridge) {
    // Both rights are asked for because usbfs needs the node open for writing before it lets a
    // program send transfers.
    return ::access(UsbNode(devRoot, bridge).c_str(), R_OK | W_OK) == 0;
}

std::string BusName(const SUsbBridge& bridge) {
    char text[40];
    std::snprintf(text, sizeof text, "USB %03u/%03u", bridge.bus, bridge.address);
    return text;
}
}  // namespace

std::shared_ptr<CLibFtdiBridgeDriver> CLibFtdiBridgeDriver::Create(SLibFtdiOptions options,
                                                                   std::string& why) {
    libusb_context* context = nullptr;
    if (const int rc = libusb_init(&context); rc != 0) {
        why = std::string("libusb cannot start (") + libusb_error_name(rc) +
              "): the USB bus (/dev/bus/usb) is missing or not readable; " + kRightsHint;
        return nullptr;
    }
    // The list is fetched just to prove that it can be read, so a missing right shows up here and
    // not at the first listing.
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0) {
        why = std::string("the USB device list cannot be read (") +
              libusb_error_name(static_cast<int>(count)) + "); " + kRightsHint;
        // No driver owns the context yet, so this path has to end it itself.
        libusb_exit(context);
        return nullptr;
    }
    // The 1 also drops the reference that libusb took on each device; without it the devices would
    // stay allocated.
    libusb_free_device_list(list, 1);
    // The constructor is private, which rules out std::make_shared. From here the driver owns the
    // context and ends it in its destructor.
    return std::shared_ptr<CLibFtdiBridgeDriver>(
        new CLibFtdiBridgeDriver(std::move(options), context));
}

CLibFtdiBridgeDriver::CLibFtdiBridgeDriver(SLibFtdiOptions options, libusb_context* context)
    : options_(std::move(options)), context_(context) {}

CLibFtdiBridgeDriver::~CLibFtdiBridgeDriver() {
    libusb_exit(context_);  // channels have contexts of their own
}

// The bus is read into a local list before mutex_ is taken, so a slow enumeration doesn't block
// the other calls. On failure count and the former snapshot stay as they were, and indexes handed
// out earlier keep their meaning.
int CLibFtdiBridgeDriver::CreateDeviceInfoList(uint32_t& count) {
    std::vector<SUsbBridge> bridges;
    const int rc = ListUsbBridges(context_, options_.sysfsRoot, bridges);
    std::lock_guard lock(mutex_);
    if (rc != bridge::kOk)
        return rc;
    snapshot_ = std::move(bridges);
    haveSnapshot_ = true;
    count = static_cast<uint32_t>(snapshot_.size());
    return bridge::kOk;
}

// Identity comes from the last snapshot, but the opened flag and the handle are looked up now, so
// an open or close since the listing is seen. The table knows the bridges opened through this
// driver object, not those held by another process. Before the first listing the result is empty
// and still kOk.
int CLibFtdiBridgeDriver::GetDeviceInfoList(std::vector<SBridgeDeviceInfo>& nodes) {
    std::lock_guard lock(mutex_);
    std::lock_guard openLock(open_->mutex);
    nodes.clear();
    for (const SUsbBridge& bridge : snapshot_) {
        SBridgeDeviceInfo node;
        node.id = bridge.id;
        node.serial = bridge.serial;
        node.description = bridge.description;
        node.port = BusName(bridge);
        if (const auto held = open_->handles.find(Key(bridge)); held != open_->handles.end()) {
            node.flags |= bridge::kFlagOpened;
            node.handle = held->second;
        }
        nodes.push_back(std::move(node));
    }
    return bridge::kOk;
}

// Goes from the general to the particular: the bus directory, then the listing, then the node of
// each bridge. The first obstacle is the one reported. With no bridge plugged in the loop finds
// nothing and the answer is empty.
std::string CLibFtdiBridgeDriver::AccessProblem() {
    const std::string bus = options_.devRoot + "/bus/usb";
    // A directory needs the execute right too, or the nodes below it cannot be reached.
    if (::access(bus.c_str(), R_OK | X_OK) != 0) {
        if (errno == ENOENT)
            return bus +
                   " is missing: no USB bus is visible here (in a container, pass the "
                   "host's /dev/bus/usb through), so libftdi cannot open a bridge; or use "
                   "--driver tty";
        return bus + " is not readable: libftdi cannot open a bridge; " + kRightsHint;
    }
    uint32_t count = 0;
    // Replaces the snapshot, so an index from an earlier listing may mean another bridge
    // afterwards. It locks mutex_ itself, which is why the lock below comes after it.
    if (CreateDeviceInfoList(count) != bridge::kOk)
        return "the USB device list cannot be read; " + std::string(kRightsHint);
    std::lock_guard lock(mutex_);
    for (const SUsbBridge& bridge : snapshot_) {
        if (!MayOpen(options_.devRoot, bridge))
            return "no rights to open the bridge " + bridge.serial + " (" +
                   UsbNode(options_.devRoot, bridge) + "); " + kRightsHint;
    }
    return {};
}

int CLibFtdiBridgeDriver::OpenByIndex(uint32_t index, std::unique_ptr<CBridgeChannel>& channel) {
    SUsbBridge bridge;
    {
        std::lock_guard lock(mutex_);
        // An index can be used without a listing first: the first call makes one. If that fails
        // haveSnapshot_ stays false and the next call tries again.
        if (!haveSnapshot_) {
            if (ListUsbBridges(context_, options_.sysfsRoot, snapshot_) != bridge::kOk)
                return bridge::kIoError;
            haveSnapshot_ = true;
        }
        if (index >= snapshot_.size())
            return bridge::kDeviceNotFound;
        // Copied so that mutex_ is free during the USB open and a new listing cannot pull the
        // entry away.
        bridge = snapshot_[index];
    }
    return Open(bridge, channel);
}

// Lists the bus anew, so a bridge plugged in since the last snapshot is found; snapshot_ itself is
// left alone. With duplicate serial numbers the first one listed wins, and an empty serial matches
// nothing, not even a bridge without one.
int CLibFtdiBridgeDriver::OpenBySerial(const std::string& serial,
                                       std::unique_ptr<CBridgeChannel>& channel) {
    std::vector<SUsbBridge> bridges;
    if (ListUsbBridges(context_, options_.sysfsRoot, bridges) != bridge::kOk)
        return bridge::kIoError;
    for (const SUsbBridge& bridge : bridges) {
        if (!serial.empty() && bridge.serial == serial)
            return Open(bridge, channel);
    }
    return bridge::kDeviceNotFound;
}

int CLibFtdiBridgeDriver::Open(const SUsbBridge& bridge, std::unique_ptr<CBridgeChannel>& channel) {
    // Comes before the lock because a channel's close callback takes open_->mutex itself.
    channel.reset();
    {
        std::lock_guard lock(open_->mutex);
        if (open_->handles.count(Key(bridge)))
            return bridge::kDeviceNotOpened;
    }
    ftdi_context* ftdi = ftdi_new();
    if (!ftdi)
        return bridge::kOtherError;
    // Gives the bridge back to ftdi_sio on close; the default would keep it detached.
    ftdi->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    // libftdi takes the choice of interface only before the device is opened.
    ftdi_set_interface(ftdi, INTERFACE_A);
    // The open resets the bridge to 9600 baud; the port configures it right after.
    const int rc = ftdi_usb_open_bus_addr(ftdi, bridge.bus, bridge.address);
    if (rc < 0) {
        // Copied before ftdi_free(), as the text is reached through the context.
        const std::string reason = ftdi_get_error_string(ftdi);
        ftdi_free(ftdi);
        // -3 is libftdi's code for a device that is not there, as when it was unplugged after the
        // listing. That is reported without a log line.
        if (rc == -3)
            return bridge::kDeviceNotFound;
        // The hint is added for -8, libftdi's code for missing permissions, or when the node
        // itself denies access. Any other failure on an accessible node is logged with libftdi's
        // reason alone.
        WriteBridgeLog(
            options_.log,
            "libftdi driver: cannot open " + BusName(bridge) + " (" + reason + ")" +
                (rc == -8 || !MayOpen(options_.devRoot, bridge) ? std::string("; ") + kRightsHint
                                                                : ""));
        return bridge::kDeviceNotOpened;
    }
    uintptr_t handle = 0;
    {
        std::lock_guard lock(open_->mutex);
        // Handles are plain numbers counted up from 0x200, not pointers, and a closed bridge's
        // number isn't given out again by this driver.
        handle = open_->next++;
        open_->handles[Key(bridge)] = handle;
    }
    // The channel may outlive the driver. A weak pointer lets its callback find the table gone and
    // do nothing, where a captured this would dangle. The key is copied because bridge is the
    // caller's reference.
    std::weak_ptr<SOpenBridges> open = open_;
    const uint16_t key = Key(bridge);
    channel = std::make_unique<CLibFtdiBridgeChannel>(
        ftdi, bridge.serial.empty() ? BusName(bridge) : bridge.serial, handle, options_.log,
        [open, key] {
            // bridges keeps the table alive until after lock has released the mutex inside it.
            if (auto bridges = open.lock()) {
                std::lock_guard lock(bridges->mutex);
                bridges->handles.erase(key);
            }
        });
    return bridge::kOk;
}

std::shared_ptr<CLibFtdiBridgeDriver> MakeLibFtdiBridgeDriver(std::string& why, BridgeLog log) {
    SLibFtdiOptions options;
    options.log = std::move(log);
    return CLibFtdiBridgeDriver::Create(std::move(options), why);
}
