/*
 * Reads bridges, processes and udev rules as plain files below the given roots, and hands over to
 * libudev when the roots are the running system and udev's database folder exists. Nothing is kept
 * between calls, so each one sees the system as it is at that moment. Devices and processes can
 * vanish while they are read: a missing file becomes an empty text, a zero or a skipped entry, not
 * an error. The rule functions build on each other: names, then the file that wins, its text, its
 * meaningful lines and their keys.
 */
#include "doctor/DoctorSystem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>

#include "bridge/SysfsText.h"
#include "doctor/DoctorSystemUdev.h"

namespace {
// The libudev listing in DoctorSystemUdev.cpp matches the same id as the text "0403", so the two
// must change together.
constexpr unsigned kFtdiVendor = 0x0403;
constexpr std::size_t kSerialChars = 16;
constexpr std::size_t kDescriptionChars = 64;
constexpr std::size_t kCommChars = 32;

// The names in a folder, sorted because readdir promises no order. A folder that is missing or
// can't be opened gives an empty list, the same as an empty folder.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (sysfs::IsPlainName(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsNumber(const std::string& text) {
    // At most 9 digits: 999999999 still fits an int, so the std::stoi and std::stoul calls behind
    // this check can't overflow.
    return !text.empty() && text.size() < 10 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// "1-4", "1-4.2": a USB device; "1-4:1.0" is an interface, "usb1" a root hub.
bool IsUsbDeviceName(const std::string& name) {
    return !name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) &&
           name.find(':') == std::string::npos && name.find('-') != std::string::npos;
}

std::vector<SDoctorTty> PortsOf(const std::string& interfaceDir) {
    std::vector<SDoctorTty> ttys;
    for (const std::string& name : Entries(interfaceDir)) {
        if (!sysfs::IsNumberedName(name, "ttyUSB"))
            continue;
        SDoctorTty tty;
        tty.name = name;
        tty.sysfsPort = interfaceDir + "/" + name;
        // The tty's own folder lies one level below the port: <interface>/ttyUSB0/tty/ttyUSB0/dev.
        tty.devNumbers = sysfs::ReadAttribute(tty.sysfsPort + "/tty/" + name + "/dev").value_or("");
        ttys.push_back(std::move(tty));
    }
    return ttys;
}

std::string Comm(const SDoctorRoots& roots, const std::string& pid) {
    return sysfs::CleanText(sysfs::ReadAttribute(roots.proc + "/" + pid + "/comm").value_or(""),
                            kCommChars);
}

bool IsPid(const std::string& name) {
    return IsNumber(name) && name != "0";
}
}  // namespace

std::string SDoctorBridge::UsbNode(const std::string& devRoot) const {
    // Zero is what the listings store when a number could not be read. The node's names have three
    // digits, so bus 1 and address 5 give /bus/usb/001/005, and anything above 999 has no such
    // name.
    if (bus == 0 || address == 0 || bus > 999 || address > 999)
        return {};
    char node[32];
    std::snprintf(node, sizeof node, "/bus/usb/%03u/%03u", bus, address);
    return devRoot + node;
}

std::string SDoctorBridge::Label() const {
    return serial.empty() ? "USB " + usbName : serial + " (USB " + usbName + ")";
}

std::vector<SDoctorTty> SDoctorBridge::Ttys() const {
    std::vector<SDoctorTty> ttys;
    for (const SDoctorInterface& interface : interfaces)
        ttys.insert(ttys.end(), interface.ttys.begin(), interface.ttys.end());
    return ttys;
}

namespace {
std::vector<SDoctorBridge> ListBridgesInSysfs(const SDoctorRoots& roots) {
    std::vector<SDoctorBridge> bridges;
    const std::string devices = roots.sysfs + "/bus/usb/devices";
    const std::vector<std::string> names = Entries(devices);
    for (const std::string& name : names) {
        if (!IsUsbDeviceName(name))
            continue;
        const std::string dir = devices + "/" + name;
        // An entry without a readable idVendor counts as vendor 0 and is skipped here.
        if (sysfs::ReadHex(dir + "/idVendor").value_or(0) != kFtdiVendor)
            continue;
        SDoctorBridge bridge;
        bridge.usbName = name;
        bridge.product = static_cast<uint16_t>(sysfs::ReadHex(dir + "/idProduct").value_or(0));
        bridge.serial =
            sysfs::CleanText(sysfs::ReadAttribute(dir + "/serial").value_or(""), kSerialChars);
        bridge.description = sysfs::CleanText(sysfs::ReadAttribute(dir + "/product").value_or(""),
                                              kDescriptionChars);
        bridge.bus = sysfs::ReadDecimal(dir + "/busnum").value_or(0);
        bridge.address = sysfs::ReadDecimal(dir + "/devnum").value_or(0);
        bridge.devNumbers = sysfs::ReadAttribute(dir + "/dev").value_or("");
        for (const std::string& entry : Entries(dir)) {
            // The device's folder also holds its attributes and, for a hub, its child devices.
            // With the colon, "1-4" takes "1-4:1.0" but not the child "1-4.2".
            if (entry.rfind(name + ":", 0) != 0)
                continue;
            SDoctorInterface interface;
            interface.name = entry;
            interface.driver = sysfs::LinkBaseName(dir + "/" + entry + "/driver").value_or("");
            interface.ttys = PortsOf(dir + "/" + entry);
            bridge.interfaces.push_back(std::move(interface));
        }
        bridges.push_back(std::move(bridge));
    }
    return bridges;
}
}  // namespace

std::vector<SDoctorBridge> ListDoctorBridges(const SDoctorRoots& roots) {
    // Both conditions count: a tree must not show the host's devices, and without udev's database
    // sysfs is read directly.
    if (roots.runningSystem && doctorudev::Runs(roots.run))
        return doctorudev::ListBridges();
    return ListBridgesInSysfs(roots);
}

std::vector<SDoctorProcess> ProcessesNamed(const SDoctorRoots& roots, const std::string& name) {
    std::vector<SDoctorProcess> found;
    for (const std::string& pid : Entries(roots.proc)) {
        // The kernel cuts a comm to 15 characters, so a longer name finds nothing.
        if (IsPid(pid) && Comm(roots, pid) == name)
            found.push_back({std::stoi(pid), name});
    }
    return found;
}

std::vector<SDoctorProcess> ProcessesHolding(const SDoctorRoots& roots,
                                             const std::vector<std::string>& paths,
                                             int& unreadable) {
    std::vector<SDoctorProcess> found;
    unreadable = 0;
    for (const std::string& pid : Entries(roots.proc)) {
        // Our own process is left out, so ports this program has open itself are not reported as
        // held by another.
        if (!IsPid(pid) || std::stoi(pid) == roots.selfPid)
            continue;
        const std::string fdDir = roots.proc + "/" + pid + "/fd";
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(fdDir.c_str()), ::closedir);
        if (!dir) {
            struct stat info {};
            // The fd folder did not open. If the process folder is still there, its files are
            // closed to us and it counts as unreadable; if not, the process has ended.
            if (::stat((roots.proc + "/" + pid).c_str(), &info) == 0)
                ++unreadable;  // gone meanwhile is no finding
            continue;
        }
        bool holds = false;
        while (const dirent* entry = ::readdir(dir.get())) {
            // Passes over "." and "..", as the entries of interest are descriptor numbers.
            if (!IsNumber(entry->d_name))
                continue;
            char target[4096];
            const std::string link = fdDir + "/" + entry->d_name;
            // readlink adds no terminating zero, so the text is built from the returned size. A
            // descriptor closed since the readdir gives -1 and is skipped.
            const ssize_t size = ::readlink(link.c_str(), target, sizeof target - 1);
            if (size <= 0)
                continue;
            const std::string opened(target, static_cast<std::size_t>(size));
            // This compares text with the path the kernel resolved, so paths must name the node
            // itself: a symbolic link such as one under /dev/serial/by-id would not match.
            holds = holds || std::find(paths.begin(), paths.end(), opened) != paths.end();
        }
        if (holds)
            found.push_back({std::stoi(pid), Comm(roots, pid)});
    }
    return found;
}

std::string EffectiveUdevRuleFile(const SDoctorRoots& roots, const std::string& fileName) {
    for (const std::string& folder : roots.UdevRuleFolders()) {
        const std::string path = folder + "/" + fileName;
        struct stat info {};
        // lstat looks at the link itself, so a name linked to /dev/null, which is how a rule file
        // is masked, still wins over the later folders.
        if (::lstat(path.c_str(), &info) == 0)
            return path;
    }
    return {};
}

std::vector<std::string> UdevRuleFileNames(const SDoctorRoots& roots) {
    // The set lists a name found in several folders once, and sorts by name across the folders, as
    // udev does.
    std::set<std::string> names;
    for (const std::string& folder : roots.UdevRuleFolders())
        for (const std::string& name : Entries(folder))
            if (name.size() > 6 && name.compare(name.size() - 6, 6, ".rules") == 0)
                names.insert(name);
    return {names.begin(), names.end()};
}

bool UdevDeviceProperty(const SDoctorRoots& roots, const std::string& devNumbers,
                        const std::string& key, const std::string& value) {
    // Both halves must be numbers, as in "188:0". This also keeps anything else out of the
    // database path built below.
    const auto colon = devNumbers.find(':');
    if (colon == std::string::npos || !IsNumber(devNumbers.substr(0, colon)) ||
        !IsNumber(devNumbers.substr(colon + 1)))
        return false;
    if (roots.runningSystem && doctorudev::Runs(roots.run)) {
        const auto number = [](const std::string& digits) {
            return static_cast<unsigned>(std::stoul(digits));  // checked above: 9 digits at most
        };
        // A missing device or property comes back as nullopt, which equals no value, not even an
        // empty one.
        return doctorudev::DeviceProperty(number(devNumbers.substr(0, colon)),
                                          number(devNumbers.substr(colon + 1)), key) == value;
    }
    // udev's own database format, for a tree without udev's library behind it.
    std::ifstream in(roots.run + "/udev/data/c" + devNumbers);
    // The whole line is compared, so a wanted value of 1 does not match a line that ends in =10.
    const std::string wanted = "E:" + key + "=" + value;
    std::string line;
    while (std::getline(in, line))
        if (line == wanted)
            return true;
    return false;
}

// One pass over the line, with at as the read position: key, operator, quoted value, separator,
// then again. SUBSYSTEM=="usb", MODE="0660" gives {SUBSYSTEM, ==, usb} and {MODE, =, 0660}. The
// first thing that does not fit drops the whole line, including keys already read.
std::optional<std::vector<SUdevRuleKey>> ParseUdevRuleLine(const std::string& line) {
    std::vector<SUdevRuleKey> keys;
    std::size_t at = 0;
    const auto skipBlanks = [&](bool commas) {
        while (at < line.size() &&
               (line[at] == ' ' || line[at] == '\t' || (commas && line[at] == ',')))
            ++at;
    };
    skipBlanks(true);
    while (at < line.size()) {
        SUdevRuleKey key;
        // A '-' belongs to the key unless '=' follows, so GROUP-="x" splits into GROUP and -=.
        while (at < line.size() &&
               (std::isalnum(static_cast<unsigned char>(line[at])) ||
                std::string_view("_{}.*?[]-/").find(line[at]) != std::string_view::npos) &&
               !(line[at] == '-' && at + 1 < line.size() && line[at + 1] == '='))
            key.key.push_back(line[at++]);
        skipBlanks(false);
        // "=" has to come last: tried first, it would take half of "==" and leave a '=' where the
        // opening quote is expected.
        for (const char* op : {"==", "!=", "+=", "-=", ":=", "="}) {
            if (line.compare(at, std::strlen(op), op) == 0) {
                key.op = op;
                at += key.op.size();
                break;
            }
        }
        skipBlanks(false);
        if (key.key.empty() || key.op.empty() || at >= line.size() || line[at] != '"')
            return std::nullopt;
        ++at;
        bool closed = false;
        while (at < line.size() && !closed) {
            const char c = line[at++];
            // A backslash takes the next character with it, so an escaped quote goes into the
            // value instead of ending it.
            if (c == '\\' && at < line.size())
                key.value.push_back(line[at++]);
            else if (c == '"')
                closed = true;
            else
                key.value.push_back(c);
        }
        if (!closed)
            return std::nullopt;
        keys.push_back(std::move(key));
        // Keys are parted by commas (udev takes blanks too).
        if (at < line.size() && line[at] != ',' && line[at] != ' ' && line[at] != '\t')
            return std::nullopt;
        skipBlanks(true);
    }
    // A line of nothing but blanks and commas gets here without a key.
    if (keys.empty())
        return std::nullopt;
    return keys;
}

std::vector<std::string> MeaningfulLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \t\r");
        // The '\r' in the set removes the rest of a Windows line end. Only a '#' at the start
        // makes a comment; a later one stays in the line.
        if (first == std::string::npos || line[first] == '#')
            continue;
        const auto last = line.find_last_not_of(" \t\r");
        lines.push_back(line.substr(first, last - first + 1));
    }
    return lines;
}

// An empty file gives true and an empty text. When the file can't be opened, text keeps its old
// content.
bool ReadWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}
