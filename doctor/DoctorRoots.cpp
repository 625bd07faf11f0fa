/*
 * Fills in the folders, the user and the access test that the checks work from. Under() starts
 * from System() and puts the prefix before every folder, so the user and the access test stay
 * those of the running process.
 */
#include "doctor/DoctorRoots.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {
std::string CurrentUser() {
    if (const passwd* entry = ::getpwuid(::getuid()))
        return entry->pw_name;
    return std::to_string(::getuid());
}
}  // namespace

SDoctorRoots SDoctorRoots::System() {
    SDoctorRoots roots;
    roots.user = CurrentUser();
    roots.canReadWrite = [](const std::string& path) {
        // AT_EACCESS asks with the effective ids, where plain access() would use the real ones.
        return ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
    };
    roots.selfPid = static_cast<int>(::getpid());
    roots.runningSystem = true;
    return roots;
}

SDoctorRoots SDoctorRoots::Under(const std::string& prefix) {
    SDoctorRoots roots = System();
    for (std::string* folder : {&roots.sysfs, &roots.proc, &roots.dev, &roots.run, &roots.etc,
                                &roots.usr, &roots.lib, &roots.bin, &roots.sbin})
        *folder = prefix + *folder;
    // IsPid() refuses 0, so ProcessesHolding() skips no process of a tree as its own.
    roots.selfPid = 0;
    roots.runningSystem = false;
    return roots;
}

std::vector<std::string> SDoctorRoots::UdevRuleFolders() const {
    return {etc + "/udev/rules.d", run + "/udev/rules.d", usr + "/local/lib/udev/rules.d",
            usr + "/lib/udev/rules.d", lib + "/udev/rules.d"};
}
