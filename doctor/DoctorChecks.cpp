/*
 * Looks for reasons why this system may not reach the FTDI bridges and words each finding with a
 * command or step that helps. RunSystemChecks lists the bridges once and hands that list to the
 * checks, so they agree on which bridges there are, while node rights, rule files and processes
 * are looked up by the check that needs them. Lookups go through SDoctorRoots, but the texts show
 * the usual /dev and /sys paths, so a path shown can differ from the path examined. The run goes
 * on whatever a check finds.
 */
#include "doctor/DoctorChecks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "bridge/SysfsText.h"

namespace {
// tee runs under sudo because a plain shell redirection would open the file with the user's own
// rights. The trigger at the end applies the reloaded rules to devices that are plugged in
// already.
constexpr const char* kInstallRule =
    "quantar doctor --udev-rule | sudo tee /etc/udev/rules.d/70-quantar.rules >/dev/null && "
    "sudo udevadm control --reload && sudo udevadm trigger";

SDoctorCheck Check(std::string name, EDoctorStatus status, std::string detail,
                   std::string fix = {}) {
    return {std::move(name), status, std::move(detail), std::move(fix)};
}

// The separator goes in once the text holds something, so empty parts at the front leave no stray
// one: {"", "a"} gives "a".
std::string Join(const std::vector<std::string>& parts, const char* separator = ", ") {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

// Fills the digits from the right, taking the low four bits each round: 0x6001 yields 1, 0, 0, 6
// and so "6001". Small values keep their leading zeros, 0x15 gives "0015"; bits above the lowest
// 16 are dropped.
std::string Hex4(unsigned value) {
    static const char digits[] = "0123456789abcdef";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = digits[value & 0xF];
    return text;
}

// A process without a name shows as "?", so that its pid is still told: "? (pid 812)".
std::string ProcessList(const std::vector<SDoctorProcess>& processes) {
    std::vector<std::string> parts;
    for (const SDoctorProcess& process : processes)
        parts.push_back((process.name.empty() ? "?" : process.name) + " (pid " +
                        std::to_string(process.pid) + ")");
    return Join(parts);
}

// stat follows symbolic links, so a dangling link counts as missing, and so does a path whose
// folders may not be searched. info is meaningful only when the result is true.
bool Exists(const std::string& path, struct stat* info = nullptr) {
    struct stat own {};
    return ::stat(path.c_str(), info ? info : &own) == 0;
}

// What gives the user the rights to a node: its group, or the udev rule.
std::string AccessFix(const SDoctorRoots& roots, const std::string& node) {
    struct stat info {};
    // The node may have gone since the caller looked; the empty text makes CheckAccess add no fix
    // for it.
    if (!Exists(node, &info))
        return {};
    const std::string group = GroupName(roots, info.st_gid);
    // Joining a group helps only if the group may both read and write. A node of mode 0640 gives
    // its group no writing, so the way out is the rule; the same goes for the group root, which no
    // user should be told to join.
    if (group == "root" || !(info.st_mode & S_IRGRP) || !(info.st_mode & S_IWGRP))
        return std::string("install the udev rule: ") + kInstallRule;
    // A session gets its groups at login, so a member who is still refused needs a new login, not
    // another usermod.
    if (UserIsInGroup(roots, group, roots.user))
        return "you are in the group " + group + " already: log out and in again";
    return "sudo usermod -aG " + group + " " + roots.user + ", then log in again";
}

bool ContainsNoCase(std::string text, std::string part) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char holding a UTF-8 byte can have.
    auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    };
    lower(text);
    lower(part);
    return text.find(part) != std::string::npos;
}

// A rule line that matches serial ports and sets their owner, group or mode: such a rule takes
// the ports from whoever reaches them through their own group (dialout).
bool SetsTtyOwnership(const std::string& line) {
    const auto keys = ParseUdevRuleLine(line);
    if (!keys)
        return false;
    // Both flags are gathered over the whole line, so the order of its keys does not matter. The
    // operator tells a match from an assignment: GROUP=="x" merely compares and leaves owns false,
    // GROUP="x" sets it.
    bool tty = false, owns = false;
    for (const SUdevRuleKey& key : *keys) {
        // "tty" may stand anywhere in the value, so a list of alternatives such as "usb|tty"
        // matches too.
        if (key.op == "==" && (key.key == "SUBSYSTEM" || key.key == "SUBSYSTEMS"))
            tty = tty || key.value.find("tty") != std::string::npos;
        // Here the value has to begin with "tty": "ttyUSB*" counts, "sd*" does not.
        if (key.op == "==" && (key.key == "KERNEL" || key.key == "KERNELS"))
            tty = tty || key.value.rfind("tty", 0) == 0;
        if ((key.op == "=" || key.op == ":=") &&
            (key.key == "GROUP" || key.key == "MODE" || key.key == "OWNER"))
            owns = true;
    }
    return tty && owns;
}

// A rule line that matches FTDI's vendor id, as brltty's rules write it.
bool TakesFtdi(const std::string& line) {
    return ContainsNoCase(line, "\"403/") || ContainsNoCase(line, "idVendor}==\"0403\"");
}
}  // namespace

// Sorts the bridges by whether they have a serial port. One without a port is a warning and not a
// failure, since the libftdi driver can do without it; CheckBridgeDriver then tells the reason for
// each bridge.
SDoctorCheck CheckBridgesAndPorts(const std::vector<SDoctorBridge>& bridges) {
    if (bridges.empty())
        return Check("bridges", EDoctorStatus::kWarning, "No FTDI bridge (USB vendor 0403) on USB.",
                     "Plug in the fixture and switch it on; `lsusb -d 0403:` lists its bridge.");
    std::vector<std::string> with, without;
    for (const SDoctorBridge& bridge : bridges) {
        std::vector<std::string> ttys;
        for (const SDoctorTty& tty : bridge.Ttys())
            ttys.push_back(tty.name);
        if (ttys.empty())
            without.push_back(bridge.Label());
        else
            with.push_back(bridge.Label() + ": " + Join(ttys));
    }
    std::string detail = std::to_string(bridges.size()) + " FTDI bridge" +
                         (bridges.size() == 1 ? "" : "s") + " on USB";
    if (!with.empty())
        detail += "; serial ports " + Join(with, "; ");
    if (without.empty())
        return Check("bridges", EDoctorStatus::kOk, detail + ".");
    detail += "; without a serial port: " + Join(without) + ".";
    return Check("bridges", EDoctorStatus::kWarning, detail,
                 "See the driver check of each bridge without a port.");
}

// The cases are tried in a fixed order and the first that fits wins: every interface at ftdi_sio,
// some interface at usbfs, some at another driver, and last a bridge with no driver on some or all
// interfaces. A bridge with one interface at ftdi_sio and one at usbfs is thus reported as held
// through libusb.
SDoctorCheck CheckBridgeDriver(const SDoctorRoots& roots, const SDoctorBridge& bridge) {
    const std::string name = "driver:" + bridge.usbName;
    std::vector<std::string> drivers;
    for (const SDoctorInterface& interface : bridge.interfaces)
        drivers.push_back(interface.driver.empty() ? "none" : interface.driver);
    // all_of is true for an empty list, so without this entry a bridge with no interfaces would
    // pass as held by ftdi_sio.
    if (drivers.empty())
        drivers.push_back("none");
    const bool allFtdiSio = std::all_of(drivers.begin(), drivers.end(),
                                        [](const std::string& d) { return d == "ftdi_sio"; });
    const std::string label = bridge.Label() + " (0403:" + Hex4(bridge.product) + ")";
    if (allFtdiSio)
        return Check(name, EDoctorStatus::kOk, label + " is held by ftdi_sio.");
    // usbfs is what the kernel names as the driver of an interface that a program has claimed from
    // user space.
    if (std::find(drivers.begin(), drivers.end(), "usbfs") != drivers.end())
        return Check(name, EDoctorStatus::kWarning,
                     label +
                         " is held by a program through libusb (libftdi): its serial port is "
                         "gone until that program lets go.",
                     "Close the program that holds it (see the holders check).");
    // Names each foreign driver once, even when it holds several interfaces.
    std::vector<std::string> others;
    for (const std::string& driver : drivers)
        if (driver != "ftdi_sio" && driver != "none" &&
            std::find(others.begin(), others.end(), driver) == others.end())
            others.push_back(driver);
    if (!others.empty())
        return Check(name, EDoctorStatus::kWarning,
                     label + " is held by the driver " + Join(others) + ", not ftdi_sio.",
                     "Unbind it from that driver, or use --driver libftdi.");
    // What is left has free interfaces. If the module is loaded and did not take them, the fix
    // hands it the product id, "echo 0403 6001" for product 0x6001; if it is not loaded, loading
    // it comes first.
    const bool loaded = Exists(roots.sysfs + "/module/ftdi_sio");
    const bool partly = std::find(drivers.begin(), drivers.end(), "ftdi_sio") != drivers.end();
    return Check(name, EDoctorStatus::kWarning,
                 label + (partly ? " is held by ftdi_sio on some of its interfaces only: the tty "
                                   "driver cannot reach the others."
                                 : " is held by no driver: the tty driver cannot reach it (the "
                                   "libftdi driver can)."),
                 loaded ? "ftdi_sio does not know this product id; tell it: echo 0403 " +
                              Hex4(bridge.product) +
                              " | sudo tee /sys/bus/usb-serial/drivers/ftdi_sio/new_id"
                        : std::string("Load the kernel's driver: sudo modprobe ftdi_sio"));
}

// Goes from missing to unreadable to different, each with its own fix; only a file that passes all
// three is ok.
SDoctorCheck CheckUdevRule(const SDoctorRoots& roots, const std::string& shippedRule) {
    const std::string path = EffectiveUdevRuleFile(roots, kUdevRuleFileName);
    if (path.empty())
        return Check("udev-rule", EDoctorStatus::kWarning,
                     std::string(kUdevRuleFileName) +
                         " is not installed: only root and the groups that own the nodes reach "
                         "the bridges, and ModemManager may probe them.",
                     kInstallRule);
    std::string installed;
    if (!ReadWholeFile(path, installed))
        return Check("udev-rule", EDoctorStatus::kWarning, path + " cannot be read.",
                     "sudo chmod 644 " + path);
    const std::vector<std::string> lines = MeaningfulLines(installed);
    // Both texts pass through MeaningfulLines, so what it leaves out cannot make a difference. The
    // remaining lines must be equal and in the same order.
    if (lines != MeaningfulLines(shippedRule)) {
        // Looks at the installed lines, not the shipped ones: a differing rule that also changes
        // the ownership of serial ports can lock dialout users out, so the text says so.
        const bool takesTtys = std::any_of(lines.begin(), lines.end(), SetsTtyOwnership);
        return Check("udev-rule", EDoctorStatus::kWarning,
                     path + " differs from the rule this version ships" +
                         (takesTtys ? ": it sets the group or mode of serial ports, which takes "
                                      "them from the users of their own group (dialout)."
                                    : "."),
                     std::string("Install the current rule: ") + kInstallRule);
    }
    return Check("udev-rule", EDoctorStatus::kOk, path + " is installed and current.");
}

// Judges the two ways to a bridge separately: the USB node for the libftdi driver and the tty
// nodes for the tty driver. Each way that is barred adds its fix, and the status at the end
// depends on whether another way stays open.
SDoctorCheck CheckAccess(const SDoctorRoots& roots, const SDoctorBridge& bridge) {
    const std::string name = "access:" + bridge.usbName;
    const std::string usb = bridge.UsbNode(roots.dev);
    const bool usbOk = !usb.empty() && Exists(usb) && roots.canReadWrite(usb);
    std::vector<std::string> ttyDenied, ttyOk, fixes;
    for (const SDoctorTty& tty : bridge.Ttys()) {
        const std::string node = roots.dev + "/" + tty.name;
        if (Exists(node) && roots.canReadWrite(node)) {
            ttyOk.push_back("/dev/" + tty.name);
        } else {
            ttyDenied.push_back("/dev/" + tty.name);
            // A missing node and a refused one need different help, as no group membership gives
            // access to a node that is not there.
            if (!Exists(node))
                fixes.push_back("/dev/" + tty.name +
                                " is missing here (a container?): pass it in, or use "
                                "--driver libftdi");
            else if (const std::string fix = AccessFix(roots, node); !fix.empty())
                fixes.push_back(fix);
        }
    }
    // Puts /dev in place of the root's own folder: with roots.dev "/tmp/r/dev", the node
    // "/tmp/r/dev/bus/usb/001/004" shows as "/dev/bus/usb/001/004". This relies on UsbNode
    // beginning its path with the folder it was given.
    const std::string usbShown =
        usb.empty() ? "its USB node" : "/dev" + usb.substr(roots.dev.size());
    if (!usbOk) {
        if (usb.empty() || !Exists(usb))
            fixes.insert(fixes.begin(), "no USB node here (a container?): use --driver tty");
        else if (const std::string fix = AccessFix(roots, usb); !fix.empty())
            fixes.insert(fixes.begin(), fix);
    }
    // unique drops only equal neighbours, so the sort must come first. Two ports refused for the
    // same group then give one usermod line instead of two.
    std::sort(fixes.begin(), fixes.end());
    fixes.erase(std::unique(fixes.begin(), fixes.end()), fixes.end());
    const std::string who = roots.user + " may ";
    std::string detail;
    if (usbOk)
        detail = who + "read and write " + usbShown + " (libftdi driver)";
    else
        detail = who + "not read and write " + usbShown + " (libftdi driver)";
    if (!ttyOk.empty())
        detail += "; may read and write " + Join(ttyOk);
    if (!ttyDenied.empty())
        detail += "; may not read and write " + Join(ttyDenied) + " (tty driver)";
    detail += ".";
    EDoctorStatus status = EDoctorStatus::kOk;
    // Failure means that no way is left. A refused USB node with one usable tty is a warning, and
    // so is a usable USB node with a refused tty; a usable USB node on a bridge without ttys is
    // ok.
    if (!usbOk && ttyOk.empty())
        status = EDoctorStatus::kFailure;
    else if (!usbOk || !ttyDenied.empty())
        status = EDoctorStatus::kWarning;
    return Check(name, status, detail, status == EDoctorStatus::kOk ? "" : Join(fixes, "; or "));
}

SDoctorCheck CheckModemManager(const SDoctorRoots& roots,
                               const std::vector<SDoctorBridge>& bridges) {
    const auto running = ProcessesNamed(roots, "ModemManager");
    if (running.empty())
        return Check("modemmanager", EDoctorStatus::kOk, "ModemManager is not running.");
    std::vector<std::string> probed;
    for (const SDoctorBridge& bridge : bridges) {
        // The flag on the USB device or on any one of its ttys counts for the whole bridge.
        bool ignored = UdevDeviceProperty(roots, bridge.devNumbers, "ID_MM_DEVICE_IGNORE", "1");
        for (const SDoctorTty& tty : bridge.Ttys())
            ignored =
                ignored || UdevDeviceProperty(roots, tty.devNumbers, "ID_MM_DEVICE_IGNORE", "1");
        if (!ignored)
            probed.push_back(bridge.Label());
    }
    const std::string what = "ModemManager runs (" + ProcessList(running) + ")";
    // With no bridges probed is empty as well, so this test has to precede the next one, which
    // would claim that every bridge is left alone.
    if (bridges.empty())
        return Check("modemmanager", EDoctorStatus::kOk, what + "; no bridge to check.");
    if (probed.empty())
        return Check("modemmanager", EDoctorStatus::kOk,
                     what + " and leaves every bridge alone (ID_MM_DEVICE_IGNORE).");
    return Check("modemmanager", EDoctorStatus::kWarning,
                 what + " without the ignore flag on " + Join(probed) +
                     ": its probing sends bytes to the fixture and holds the port.",
                 std::string("Install the udev rule and plug the fixture in again: ") +
                     kInstallRule + "; or stop it: sudo systemctl stop ModemManager");
}

SDoctorCheck CheckBrltty(const SDoctorRoots& roots) {
    bool installed = false;
    for (const std::string& folder :
         {roots.usr + "/bin", roots.usr + "/sbin", roots.bin, roots.sbin})
        installed = installed || Exists(folder + "/brltty");
    std::vector<std::string> taking;
    std::string firstName;
    for (const std::string& name : UdevRuleFileNames(roots)) {
        if (name.find("brltty") == std::string::npos)
            continue;
        // Reads the file in effect under this name. The mask that the fix below suggests, a link
        // to /dev/null, therefore reads as empty and ends the warning.
        const std::string path = EffectiveUdevRuleFile(roots, name);
        std::string text;
        if (!ReadWholeFile(path, text))
            continue;  // a mask pointing at /dev/null reads as empty, a dangling one not at all
        const auto lines = MeaningfulLines(text);
        if (std::any_of(lines.begin(), lines.end(), TakesFtdi)) {
            taking.push_back(path);
            // The bare file name is kept for the fix, since a mask works only under the same name
            // as the rule it hides. Only the first such rule gets a command, while the detail
            // lists them all.
            if (firstName.empty())
                firstName = name;
        }
    }
    // The rules decide, not the program: a rule left behind after brltty was removed still warns,
    // and an installed brltty without such a rule is ok.
    if (taking.empty())
        return Check("brltty", EDoctorStatus::kOk,
                     installed ? "brltty is installed; no rule of it takes FTDI bridges."
                               : "brltty is not installed.");
    const auto running = ProcessesNamed(roots, "brltty");
    return Check("brltty", EDoctorStatus::kWarning,
                 std::string(installed ? "brltty is installed and " : "") + Join(taking) +
                     " takes FTDI bridges as braille displays: brltty then claims the bridge" +
                     (running.empty() ? "" : " (running: " + ProcessList(running) + ")") + ".",
                 "sudo apt-get remove brltty; or mask its rule: sudo ln -s /dev/null "
                 "/etc/udev/rules.d/" +
                     firstName);
}

// An FTDI bridge holds back a partly filled packet until this timer runs out, so short answers
// wait for it. A timer that cannot be read is a warning, not ok, because the delay is then
// unknown.
SDoctorCheck CheckLatencyTimer(const SDoctorTty& tty) {
    const std::string name = "latency:" + tty.name;
    const std::string sysfsFile = "/sys/bus/usb-serial/devices/" + tty.name + "/latency_timer";
    const auto value = sysfs::ReadDecimal(tty.sysfsPort + "/latency_timer");
    if (!value)
        return Check(name, EDoctorStatus::kWarning,
                     "The latency timer of " + tty.name + " cannot be read.", "ls -l " + sysfsFile);
    const std::string ms = std::to_string(*value) + " ms";
    // 0 and 1 pass, anything higher warns; a timer of 16, the usual FTDI default, is reported as
    // "16 ms".
    if (*value <= 1)
        return Check(name, EDoctorStatus::kOk,
                     "The latency timer of " + tty.name + " is " + ms + ".");
    return Check(name, EDoctorStatus::kWarning,
                 "The latency timer of " + tty.name + " is " + ms +
                     ": an answer may wait that long in the bridge where the tool cannot set "
                     "1 ms itself.",
                 "echo 1 | sudo tee " + sysfsFile);
}

SDoctorCheck CheckHolders(const SDoctorRoots& roots, const SDoctorBridge& bridge) {
    const std::string name = "holders:" + bridge.usbName;
    std::vector<std::string> paths;
    // Asks for the node under /dev itself and not under roots.dev, unlike CheckAccess.
    if (const std::string usb = bridge.UsbNode("/dev"); !usb.empty())
        paths.push_back(usb);
    for (const SDoctorTty& tty : bridge.Ttys())
        paths.push_back("/dev/" + tty.name);
    int unreadable = 0;
    const auto holders = ProcessesHolding(roots, paths, unreadable);
    // Goes into the text of both results, so that "No other process" does not claim more than
    // could be seen. It leaves the status alone: with three unreadable processes and no holder
    // found, the check is still ok.
    const std::string unseen = unreadable == 0
                                   ? ""
                                   : " (" + std::to_string(unreadable) +
                                         " processes of other users could not be looked at)";
    if (holders.empty())
        return Check(name, EDoctorStatus::kOk,
                     "No other process has " + Join(paths) + " open" + unseen + ".");
    // kill takes several pids separated by spaces, so two holders give one command such as "kill
    // 812 907".
    std::vector<std::string> kills;
    for (const SDoctorProcess& process : holders)
        kills.push_back(std::to_string(process.pid));
    return Check(name, EDoctorStatus::kFailure,
                 bridge.Label() + " is held by " + ProcessList(holders) + unseen + ".",
                 "Close that program, or end it: kill " + Join(kills, " "));
}

// Groups the results by check and not by bridge, so the same question is answered for all bridges
// in a row. Without a bridge four results remain: bridges, udev-rule, modemmanager and brltty.
std::vector<SDoctorCheck> RunSystemChecks(const SDoctorRoots& roots) {
    const std::vector<SDoctorBridge> bridges = ListDoctorBridges(roots);
    std::vector<SDoctorCheck> checks;
    checks.push_back(CheckBridgesAndPorts(bridges));
    for (const SDoctorBridge& bridge : bridges)
        checks.push_back(CheckBridgeDriver(roots, bridge));
    checks.push_back(CheckUdevRule(roots, ShippedUdevRule()));
    for (const SDoctorBridge& bridge : bridges)
        checks.push_back(CheckAccess(roots, bridge));
    checks.push_back(CheckModemManager(roots, bridges));
    checks.push_back(CheckBrltty(roots));
    for (const SDoctorBridge& bridge : bridges)
        for (const SDoctorTty& tty : bridge.Ttys())
            checks.push_back(CheckLatencyTimer(tty));
    for (const SDoctorBridge& bridge : bridges)
        checks.push_back(CheckHolders(roots, bridge));
    return checks;
}
