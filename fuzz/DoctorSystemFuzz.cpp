// Feeds random texts to what the doctor reads of the system, in a fake system tree: a bridge's
// sysfs attributes and its driver link, its tty's latency timer and device numbers, processes'
// names and open files in /proc, udev's rule files and database, the group and password files.
// The input's first byte chooses the checks (those of sysfs, of the groups and /proc, of udev,
// or all), the rest is the texts in the order of kFiles, then the targets of kLinks, parted by
// NUL bytes; a missing text leaves the file empty (the link missing).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "doctor/DoctorChecks.h"
#include "fuzz/ShortAsanStacks.h"
#include "tests/doctor/FakeSystemTree.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kFiles[] = {
    "sys/devices/usb1/1-4/idVendor",
    "sys/devices/usb1/1-4/idProduct",
    "sys/devices/usb1/1-4/serial",
    "sys/devices/usb1/1-4/product",
    "sys/devices/usb1/1-4/busnum",
    "sys/devices/usb1/1-4/devnum",
    "sys/devices/usb1/1-4/dev",
    "sys/devices/usb1/1-4/1-4:1.0/ttyUSB0/latency_timer",
    "sys/devices/usb1/1-4/1-4:1.0/ttyUSB0/tty/ttyUSB0/dev",
    "proc/700/comm",
    "proc/4242/comm",
    "etc/udev/rules.d/70-quantar.rules",
    "usr/lib/udev/rules.d/85-brltty.rules",
    "run/udev/data/c188:0",
    "run/udev/data/c189:5",
    "etc/group",
    "etc/passwd",
};
constexpr std::size_t kFileCount = sizeof kFiles / sizeof kFiles[0];
// After the files: symbolic links whose targets are texts.
constexpr const char* kLinks[] = {
    "sys/devices/usb1/1-4/1-4:1.0/driver",
    "proc/4242/fd/3",
    "proc/4242/fd/4",
};
constexpr std::size_t kMaxLinkTarget = 1024;

// One tree for the whole run (building it for every input would cost more than the checks);
// it is removed at exit.
CFakeSystemTree& Tree() {
    static CFakeSystemTree tree;
    static const bool built = [] {
        tree.AddBridge("1-4", 5, "QW19110042", "ftdi_sio", "ttyUSB0");
        tree.AddProcess(700, "ModemManager");
        tree.AddProcess(4242, "minicom", {"/dev/ttyUSB0"});
        tree.Write(tree.Root() / "usr/bin/brltty", "");
        return true;
    }();
    (void)built;
    return tree;
}

std::vector<std::string> Texts(const uint8_t* data, std::size_t size) {
    std::vector<std::string> texts;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (texts.size() < kFileCount + std::size(kLinks) && at <= input.size()) {
        const std::size_t end = std::min(input.find('\0', at), input.size());
        texts.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    texts.resize(kFileCount + std::size(kLinks));
    return texts;
}

// The checks of one area, so an input costs only what its texts reach; or all of them.
std::vector<SDoctorCheck> Checks(const SDoctorRoots& roots, uint8_t area) {
    if (area % 4 == 3)
        return RunSystemChecks(roots);
    std::vector<SDoctorCheck> checks;
    const std::vector<SDoctorBridge> bridges = ListDoctorBridges(roots);
    switch (area % 4) {
        case 0:  // sysfs
            checks.push_back(CheckBridgesAndPorts(bridges));
            for (const SDoctorBridge& bridge : bridges) {
                checks.push_back(CheckBridgeDriver(roots, bridge));
                for (const SDoctorTty& tty : bridge.Ttys())
                    checks.push_back(CheckLatencyTimer(tty));
            }
            break;
        case 1:  // the groups and /proc
            for (const SDoctorBridge& bridge : bridges) {
                checks.push_back(CheckAccess(roots, bridge));
                checks.push_back(CheckHolders(roots, bridge));
            }
            break;
        default:  // udev's rules and database
            checks.push_back(CheckUdevRule(roots, ShippedUdevRule()));
            checks.push_back(CheckModemManager(roots, bridges));
            checks.push_back(CheckBrltty(roots));
            break;
    }
    return checks;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const uint8_t area = data[0];
    CFakeSystemTree& tree = Tree();
    const std::vector<std::string> texts = Texts(data + 1, size - 1);
    // Only what changed since the last input is written again: that is most of the time. The
    // texts written are remembered by their hashes: memory kept from one input to the next
    // would look like a leak to libFuzzer, which then runs LeakSanitizer after the input.
    static std::array<std::optional<std::size_t>, kFileCount + std::size(kLinks)> written;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t hash = std::hash<std::string>()(texts[i]);
        if (written[i] == hash)
            continue;
        written[i] = hash;
        if (i < kFileCount) {
            std::ofstream(tree.Root() / kFiles[i], std::ios::binary | std::ios::trunc) << texts[i];
            continue;
        }
        const fs::path link = tree.Root() / kLinks[i - kFileCount];
        std::error_code ignored;
        fs::remove(link, ignored);
        if (!texts[i].empty() && texts[i].size() <= kMaxLinkTarget)
            fs::create_symlink(texts[i], link, ignored);
    }

    static const SDoctorRoots roots = tree.Roots();  // asks the user database: once
    const std::vector<SDoctorCheck> checks = Checks(roots, area);
    (void)DoctorChecksJson(checks);
    for (const SDoctorCheck& check : checks) {
        // What the system's texts carry is cleaned before it is shown: no control characters,
        // nothing but printable ASCII.
        for (const std::string* text : {&check.name, &check.detail, &check.fix})
            if (!std::all_of(text->begin(), text->end(),
                             [](char c) { return c >= 0x20 && c < 0x7F; }))
                __builtin_trap();
        // A finding that is not ok says what to do, and only such a finding.
        if ((check.status == EDoctorStatus::kOk) != check.fix.empty())
            __builtin_trap();
    }
    for (const std::string& line : MeaningfulLines(texts[11]))
        (void)ParseUdevRuleLine(line);
    return 0;
}
