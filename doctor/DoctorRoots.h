#pragma once

#include <functional>
#include <string>
#include <vector>

// Where the doctor looks: every folder of the system it reads comes from here, so a test can
// point it at a tree of its own.
struct SDoctorRoots {
    std::string sysfs = "/sys";
    std::string proc = "/proc";
    std::string dev = "/dev";
    std::string run = "/run";  // the udev database, /run/udev/data
    std::string etc = "/etc";
    std::string usr = "/usr";  // /usr/lib/udev/rules.d, /usr/bin
    std::string lib = "/lib";  // Debian's older udev folder
    std::string bin = "/bin";
    std::string sbin = "/sbin";

    // The user the checks speak for, and whether that user may read and write a node (by
    // default asked of the kernel, so ACLs such as the uaccess tag count).
    std::string user;
    std::function<bool(const std::string&)> canReadWrite;
    int selfPid = 0;  // a process whose holds are our own; 0: none
    // The running system (System()): its devices are asked of libudev where udev runs, its
    // users and groups of the C library (so LDAP and sssd count). Below a prefix (Under()) the
    // files there are read instead: sysfs, udev's database, <etc>/group and <etc>/passwd.
    bool runningSystem = false;

    // The system's roots, for the user running this process.
    static SDoctorRoots System();
    // The system's layout below prefix, for the same user.
    static SDoctorRoots Under(const std::string& prefix);

    // udev's rule folders, the one that wins a name first.
    std::vector<std::string> UdevRuleFolders() const;
};
