#include "bridge/TtyPortList.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "bridge/SysfsText.h"

namespace {
constexpr std::size_t kSerialChars = 16;
constexpr std::size_t kDescriptionChars = 64;
constexpr uint16_t kFtdiVendor = 0x0403;

std::string Parent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int TtyNumber(const std::string& name) {
    return std::atoi(name.c_str() + name.find_first_of("0123456789"));
}

// Reads what sysfs says about the usb-serial port behind /sys/class/tty/<name>.
bool DescribeFromSysfs(const std::string& sysfsRoot, const std::string& name, STtyPort& port,
                       std::string& driver) {
    const std::string link = sysfsRoot + "/class/tty/" + name + "/device";
    const auto portDir = sysfs::RealPath(link);
    if (!portDir)
        return false;
    driver = sysfs::LinkBaseName(*portDir + "/driver").value_or("");
    const std::string interfaceDir = Parent(*portDir);
    const std::string deviceDir = Parent(interfaceDir);
    const auto vendor = sysfs::ReadHex(deviceDir + "/idVendor");
    const auto product = sysfs::ReadHex(deviceDir + "/idProduct");
    if (!vendor || !product)
        return false;
    port.id = (*vendor & 0xFFFF) << 16 | (*product & 0xFFFF);
    port.sysfsPort = *portDir;
    port.sysfsDevice = deviceDir;
    port.serial =
        sysfs::CleanText(sysfs::ReadAttribute(deviceDir + "/serial").value_or(""), kSerialChars);
    port.description = sysfs::CleanText(sysfs::ReadAttribute(deviceDir + "/product").value_or(""),
                                        kDescriptionChars);
    // Chips with several UARTs name their ports as FTDI's own driver does: serial plus A, B, ...
    const auto interfaces = sysfs::ReadDecimal(deviceDir + "/bNumInterfaces");
    const auto number = sysfs::ReadHex(interfaceDir + "/bInterfaceNumber");
    if (interfaces && *interfaces > 1 && number && *number < 26 && !port.serial.empty())
        port.serial.push_back(static_cast<char>('A' + *number));
    return true;
}
}  // namespace

std::vector<STtyPort> ListFtdiTtyPorts(const std::string& sysfsRoot, const std::string& devRoot) {
    std::vector<STtyPort> ports;
    const std::string classDir = sysfsRoot + "/class/tty";
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(classDir.c_str()), ::closedir);
    if (!dir)
        return ports;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (!sysfs::IsNumberedName(name, "ttyUSB"))
            continue;
        STtyPort port;
        std::string driver;
        if (!DescribeFromSysfs(sysfsRoot, name, port, driver) || driver != "ftdi_sio" ||
            port.id >> 16 != kFtdiVendor)
            continue;
        port.path = devRoot + "/" + name;  // the checked entry name, never a device text
        ports.push_back(std::move(port));
    }
    std::sort(ports.begin(), ports.end(), [](const STtyPort& a, const STtyPort& b) {
        return TtyNumber(BaseName(a.path)) < TtyNumber(BaseName(b.path));
    });
    return ports;
}

STtyPort DescribeExplicitPort(const STtyExplicitPort& given, const std::string& sysfsRoot) {
    STtyPort port;
    port.path = given.path;
    if (const auto real = sysfs::RealPath(given.path)) {
        const std::string name = BaseName(*real);
        std::string driver;
        if (sysfs::IsNumberedName(name, "ttyUSB") || sysfs::IsNumberedName(name, "ttyACM"))
            DescribeFromSysfs(sysfsRoot, name, port, driver);
    }
    port.serial = given.serial.empty() ? BaseName(given.path) : given.serial;
    port.description = given.description.empty() ? kDefaultTtyDescription : given.description;
    return port;
}

bool ParseTtyPortSpec(const std::string& spec, STtyExplicitPort& port) {
    const auto first = spec.find(',');
    port = {};
    port.path = spec.substr(0, first);
    if (first != std::string::npos) {
        const auto second = spec.find(',', first + 1);
        port.serial = spec.substr(
            first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (second != std::string::npos)
            port.description = spec.substr(second + 1);
    }
    return !port.path.empty();
}
