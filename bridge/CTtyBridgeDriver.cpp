#include "bridge/CTtyBridgeDriver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bridge/CTtyBridgeChannel.h"

CTtyBridgeDriver::CTtyBridgeDriver(STtyDriverOptions options) : options_(std::move(options)) {}

namespace {
// A named port whose device file is gone (unplugged, a closed pseudo-terminal, a dangling
// link) is no bridge: its fixture is then lost and found again as any other. A file we may not
// look at is still listed; opening it tells why.
bool DeviceFileMissing(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The named file itself, not what it points to: a link to a pseudo-terminal stays the same
// link when another program is given that terminal, while a link made anew (a simulator
// started again, udev's link after a plug) and a device node made anew are a new plug.
std::string PlugIdentity(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return {};
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
           std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
}
}  // namespace

std::vector<STtyPort> CTtyBridgeDriver::Scan() const {
    std::vector<STtyPort> ports;
    for (const STtyExplicitPort& given : options_.ports)
        if (!DeviceFileMissing(given.path))
            ports.push_back(DescribeExplicitPort(given, options_.sysfsRoot));
    if (options_.scanSysfs) {
        for (STtyPort& found : ListFtdiTtyPorts(options_.sysfsRoot, options_.devRoot)) {
            bool named = false;  // an explicit port may name the same node
            for (const STtyPort& known : ports)
                named = named || known.path == found.path;
            if (!named)
                ports.push_back(std::move(found));
        }
    }
    for (STtyPort& port : ports)
        port.plug = PlugIdentity(port.path);
    return ports;
}

int CTtyBridgeDriver::CreateDeviceInfoList(uint32_t& count) {
    std::vector<STtyPort> ports = Scan();
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(ports);
    haveSnapshot_ = true;
    count = static_cast<uint32_t>(snapshot_.size());
    return bridge::kOk;
}

int CTtyBridgeDriver::GetDeviceInfoList(std::vector<SBridgeDeviceInfo>& nodes) {
    std::lock_guard lock(mutex_);
    std::lock_guard openLock(open_->mutex);
    nodes.clear();
    for (const STtyPort& port : snapshot_) {
        SBridgeDeviceInfo node;
        node.id = port.id;
        node.serial = port.serial;
        node.description = port.description;
        node.port = port.path;
        node.plug = port.plug;
        if (const auto held = open_->handles.find(port.path); held != open_->handles.end()) {
            node.flags |= bridge::kFlagOpened;
            node.handle = held->second;
        }
        nodes.push_back(std::move(node));
    }
    return bridge::kOk;
}

int CTtyBridgeDriver::OpenByIndex(uint32_t index, std::unique_ptr<CBridgeChannel>& channel) {
    STtyPort port;
    {
        std::lock_guard lock(mutex_);
        if (!haveSnapshot_) {
            snapshot_ = Scan();
            haveSnapshot_ = true;
        }
        if (index >= snapshot_.size())
            return bridge::kDeviceNotFound;
        port = snapshot_[index];
    }
    return Open(port, channel);
}

int CTtyBridgeDriver::OpenBySerial(const std::string& serial,
                                   std::unique_ptr<CBridgeChannel>& channel) {
    for (const STtyPort& port : Scan()) {
        if (port.serial == serial)
            return Open(port, channel);
    }
    return bridge::kDeviceNotFound;
}

// The reason a port could not be opened, said once while it stays the same: the device opens
// a port up to ten times in a row, and the monitor tries again every second.
int CTtyBridgeDriver::Refuse(const STtyPort& port, const std::string& reason, int code) {
    {
        std::lock_guard lock(open_->mutex);
        std::string& last = open_->refusals[port.path];
        if (last == reason)
            return code;
        last = reason;
    }
    WriteBridgeLog(options_.log, "tty driver: cannot open " + port.path + ": " + reason);
    return code;
}

int CTtyBridgeDriver::Open(const STtyPort& port, std::unique_ptr<CBridgeChannel>& channel) {
    channel.reset();
    const int fd = ::open(port.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        std::string reason = std::strerror(error);
        if (error == EACCES)
            reason +=
                " (join the group that owns it, usually dialout, or install the udev rule, "
                "which gives the user at the seat access)";
        return Refuse(port, reason,
                      error == ENOENT || error == ENXIO || error == ENODEV
                          ? bridge::kDeviceNotFound
                          : bridge::kDeviceNotOpened);
    }
    termios settings{};
    if (!::isatty(fd) || ::tcgetattr(fd, &settings) != 0) {
        ::close(fd);
        return Refuse(port, "not a serial port", bridge::kDeviceNotOpened);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Refuse(port, "in use by another program", bridge::kDeviceNotOpened);
    }
    CTtyBridgeChannel::MakeRaw(settings);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        return Refuse(port, "cannot set the line: " + reason, bridge::kDeviceNotOpened);
    }
    uintptr_t handle = 0;
    {
        std::lock_guard lock(open_->mutex);
        if (open_->handles.count(port.path)) {
            ::close(fd);  // flock is per open file, so this process's own hold shows here
            return bridge::kDeviceNotOpened;
        }
        handle = open_->next++;
        open_->handles[port.path] = handle;
        open_->refusals.erase(port.path);
    }
    std::weak_ptr<SOpenPorts> open = open_;
    const std::string path = port.path;
    channel = std::make_unique<CTtyBridgeChannel>(fd, port, handle, options_.log, [open, path] {
        if (auto ports = open.lock()) {
            std::lock_guard lock(ports->mutex);
            ports->handles.erase(path);
        }
    });
    return bridge::kOk;
}
