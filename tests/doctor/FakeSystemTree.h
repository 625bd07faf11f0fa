#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "doctor/DoctorRoots.h"

// A system tree in a scratch folder: sysfs with FTDI bridges as the kernel lays them out,
// /proc with processes and their open files, /dev nodes, udev's rules and database.
class CFakeSystemTree {
  public:
    CFakeSystemTree() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quantar-doctor-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            root_ = pattern;
        for (const char* folder :
             {"sys/bus/usb/devices", "sys/bus/usb/drivers/ftdi_sio", "sys/bus/usb/drivers/usbfs",
              "sys/bus/usb-serial/drivers/ftdi_sio", "proc", "dev/bus/usb", "run/udev/data",
              "etc/udev/rules.d", "usr/lib/udev/rules.d", "usr/bin"})
            std::filesystem::create_directories(root_ / folder);
    }
    ~CFakeSystemTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& Root() const { return root_; }

    // The roots of this tree, for user "tester", who may use every node not denied.
    SDoctorRoots Roots() const {
        SDoctorRoots roots = SDoctorRoots::Under(root_.string());
        roots.user = "tester";
        roots.canReadWrite = [this](const std::string& path) { return !denied_.count(path); };
        return roots;
    }
    void Deny(const std::string& systemPath) { denied_.insert((root_.string() + systemPath)); }

    // A bridge on USB at usbName ("1-4"), bus 1 and the given address; interface 0 bound to
    // driver ("" for none), with a ttyUSB port when tty is given.
    void AddBridge(const std::string& usbName, unsigned address, const std::string& serial,
                   const std::string& driver = "ftdi_sio", const std::string& tty = "",
                   int latency = 1, const std::string& product = "6001") {
        const std::filesystem::path device = root_ / "sys/devices/usb1" / usbName;
        const std::filesystem::path interface = device / (usbName + ":1.0");
        std::filesystem::create_directories(interface);
        Write(device / "idVendor", "0403");
        Write(device / "idProduct", product);
        Write(device / "serial", serial);
        Write(device / "product", "Quantar QL-Wash");
        Write(device / "busnum", "1");
        Write(device / "devnum", std::to_string(address));
        Write(device / "dev", "189:" + std::to_string(address));
        if (!driver.empty())
            std::filesystem::create_directory_symlink(root_ / "sys/bus/usb/drivers" / driver,
                                                      interface / "driver");
        std::filesystem::create_directory_symlink(device, root_ / "sys/bus/usb/devices" / usbName);
        char node[32];
        std::snprintf(node, sizeof node, "dev/bus/usb/001/%03u", address);
        std::filesystem::create_directories((root_ / node).parent_path());
        Write(root_ / node, "");
        if (tty.empty())
            return;
        const std::filesystem::path port = interface / tty;
        std::filesystem::create_directories(port / "tty" / tty);
        Write(port / "latency_timer", std::to_string(latency));
        Write(port / "tty" / tty / "dev", "188:" + tty.substr(6));
        std::filesystem::create_directory_symlink(root_ / "sys/bus/usb-serial/drivers/ftdi_sio",
                                                  port / "driver");
        Write(root_ / "dev" / tty, "");
    }

    // A process with the name and, as fd 3 on, the open files given as the system names them.
    void AddProcess(int pid, const std::string& name,
                    std::initializer_list<std::string> open = {}) {
        const std::filesystem::path dir = root_ / "proc" / std::to_string(pid);
        std::filesystem::create_directories(dir / "fd");
        Write(dir / "comm", name);
        int fd = 3;
        for (const std::string& path : open)
            std::filesystem::create_symlink(path, dir / "fd" / std::to_string(fd++));
    }

    void Write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text << (text.empty() || text.back() == '\n' ? "" : "\n");
    }

  private:
    std::filesystem::path root_;
    std::set<std::string> denied_;
};
