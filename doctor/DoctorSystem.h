#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doctor/DoctorRoots.h"

// What the doctor reads of the system: the FTDI bridges as udev or sysfs shows them, processes,
// udev's rule files and database, the user's groups. Texts of devices are cleaned; none becomes
// part of a path.

struct SDoctorTty {
    std::string name;        // "ttyUSB0", a checked directory name
    std::string sysfsPort;   // the usb-serial port's folder (latency_timer)
    std::string devNumbers;  // "188:0"; empty when sysfs does not say
};

struct SDoctorInterface {
    std::string name;    // "1-4:1.0"
    std::string driver;  // "ftdi_sio", "usbfs" (a program through libusb), or empty: none
    std::vector<SDoctorTty> ttys;
};

struct SDoctorBridge {
    std::string usbName;  // the kernel's name, "1-4.2"
    uint16_t product = 0;
    std::string serial;
    std::string description;
    unsigned bus = 0;
    unsigned address = 0;
    std::string devNumbers;  // "189:4"
    std::vector<SDoctorInterface> interfaces;

    // "/dev/bus/usb/001/005" below a dev root; empty when bus or address are unknown.
    std::string UsbNode(const std::string& devRoot) const;
    // "QW19110042 (USB 1-4)", or the USB name alone when the bridge has no serial.
    std::string Label() const;
    std::vector<SDoctorTty> Ttys() const;
};

// Every device of FTDI's vendor id, by its kernel name: from libudev on the running system
// where udev runs, else from <sysfs>/bus/usb/devices (a container, a tree).
std::vector<SDoctorBridge> ListDoctorBridges(const SDoctorRoots& roots);

struct SDoctorProcess {
    int pid = 0;
    std::string name;  // its comm, cleaned
};

// Processes whose name (comm) is name.
std::vector<SDoctorProcess> ProcessesNamed(const SDoctorRoots& roots, const std::string& name);
// Processes with an open file that is one of paths (as /proc shows them, e.g. /dev/ttyUSB0);
// unreadable counts the processes whose files could not be looked at (other users').
std::vector<SDoctorProcess> ProcessesHolding(const SDoctorRoots& roots,
                                             const std::vector<std::string>& paths,
                                             int& unreadable);

// The rule file udev uses for this name (the first folder that has it), or empty.
std::string EffectiveUdevRuleFile(const SDoctorRoots& roots, const std::string& fileName);
// The names of the rule files udev uses, over all its folders.
std::vector<std::string> UdevRuleFileNames(const SDoctorRoots& roots);
// True when udev's database gives the character device "major:minor" KEY=VALUE (through
// libudev on the running system, from <run>/udev/data in a tree).
bool UdevDeviceProperty(const SDoctorRoots& roots, const std::string& devNumbers,
                        const std::string& key, const std::string& value);

// A group's name (the number when the system knows none), and whether the user's entry makes
// them a member: its primary group, or a group that lists them. That is the account, not this
// login: a group joined since takes a new login.
std::string GroupName(const SDoctorRoots& roots, unsigned gid);
bool UserIsInGroup(const SDoctorRoots& roots, const std::string& group, const std::string& user);

// One key of a udev rule line: a match (==, !=) or an assignment (=, +=, -=, :=).
struct SUdevRuleKey {
    std::string key;  // "SUBSYSTEM", "ATTRS{idVendor}", "GROUP"
    std::string op;
    std::string value;  // without its quotes
};
// The keys of a rule line, in its order; nullopt when udev would not take the line.
std::optional<std::vector<SUdevRuleKey>> ParseUdevRuleLine(const std::string& line);

// The lines of a file that carry meaning: no comments, no blank lines, blanks trimmed.
std::vector<std::string> MeaningfulLines(const std::string& text);
bool ReadWholeFile(const std::string& path, std::string& text);
