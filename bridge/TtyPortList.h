#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A serial port named on the command line (or in the settings) to stand for a fixture,
// e.g. a pseudo-terminal or an adapter of another make.
struct STtyExplicitPort {
    std::string path;
    std::string serial;       // empty: the path's base name
    std::string description;  // empty: kDefaultTtyDescription
};

constexpr const char* kDefaultTtyDescription = "Serial port";

// One port the tty driver can open.
struct STtyPort {
    std::string path;  // device node
    std::string serial;
    std::string description;
    uint32_t id = 0;          // USB vendor id << 16 | product id; 0 when not known
    std::string sysfsPort;    // sysfs folder of the usb-serial port (latency_timer); may be empty
    std::string sysfsDevice;  // sysfs folder of the USB device (busnum, devnum); may be empty
    std::string plug;         // see SBridgeDeviceInfo::plug
};

// Bridges bound to the kernel's ftdi_sio, found in sysfs (no udev database needed), ordered
// by their tty number. devRoot is where their nodes are (normally /dev).
std::vector<STtyPort> ListFtdiTtyPorts(const std::string& sysfsRoot, const std::string& devRoot);

// An explicit port with its defaults filled in; where it is a USB serial port that sysfs
// knows, its USB folders are found too (so latency timer and port cycle can work).
STtyPort DescribeExplicitPort(const STtyExplicitPort& port, const std::string& sysfsRoot);

// "PATH[,SERIAL[,DESCRIPTION]]" as the command line takes it; false on an empty path.
bool ParseTtyPortSpec(const std::string& spec, STtyExplicitPort& port);
