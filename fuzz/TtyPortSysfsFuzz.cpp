// Feeds random sysfs texts to the tty driver's port list: the USB device's ids, serial and
// product strings, its interface count and number, the port's driver link, and the shape of
// the class link (to the port, to the interface or the device above it, dangling, a loop), for
// two ports; and an explicit port whose node leads to one of them. The input's first byte
// chooses the class links' shapes, the rest is the texts in the order of kTexts, parted by NUL
// bytes.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bridge/TtyPortList.h"
#include "fuzz/ShortAsanStacks.h"

namespace {
namespace fs = std::filesystem;

struct SPortLayout {
    const char* tty;
    const char* device;     // below devices/
    const char* interface;  // below the device
};
constexpr SPortLayout kPorts[] = {{"ttyUSB0", "usb1/1-2", "1-2:1.0"},
                                  {"ttyUSB12", "usb1/1-3", "1-3:1.1"}};
// Per port, the texts in this order.
constexpr const char* kTexts[] = {"idVendor",       "idProduct",        "serial",       "product",
                                  "bNumInterfaces", "bInterfaceNumber", "driver target"};
constexpr std::size_t kTextsPerPort = sizeof kTexts / sizeof kTexts[0];
constexpr std::size_t kMaxLinkTarget = 1024;

class CSysfsTree {
  public:
    CSysfsTree() {
        std::string pattern = (fs::temp_directory_path() / "quantar-fuzz-sysfs-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            root_ = pattern;
        fs::create_directories(root_ / "dev");
        for (const char* driver : {"ftdi_sio", "ch341"})
            fs::create_directories(root_ / "bus/usb-serial/drivers" / driver);
        for (const SPortLayout& port : kPorts) {
            fs::create_directories(PortDir(port));
            fs::create_directories(root_ / "class/tty" / port.tty);
            std::ofstream(root_ / "dev" / port.tty);
        }
        fs::create_symlink(root_ / "dev/ttyUSB12", root_ / "dev/fixture");
    }
    ~CSysfsTree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& Root() const { return root_; }
    fs::path DeviceDir(const SPortLayout& port) const { return root_ / "devices" / port.device; }
    fs::path InterfaceDir(const SPortLayout& port) const {
        return DeviceDir(port) / port.interface;
    }
    fs::path PortDir(const SPortLayout& port) const { return InterfaceDir(port) / port.tty; }

  private:
    fs::path root_;
};

CSysfsTree& Tree() {
    static CSysfsTree tree;
    return tree;
}

void Link(const fs::path& link, const fs::path& target) {
    std::error_code ignored;
    fs::remove(link, ignored);
    if (!target.empty())
        fs::create_symlink(target, link, ignored);
}

bool Printable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const CSysfsTree& tree = Tree();
    const uint8_t shapes = data[0];
    std::vector<std::string> texts;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    for (std::size_t at = 0;
         texts.size() < kTextsPerPort * std::size(kPorts) && at <= input.size();) {
        const std::size_t end = std::min(input.find('\0', at), input.size());
        texts.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    texts.resize(kTextsPerPort * std::size(kPorts));

    // Only what changed since the last input is written again: that is most of the time. The
    // texts written are remembered by their hashes: memory kept from one input to the next
    // would look like a leak to libFuzzer, which then runs LeakSanitizer after the input.
    static std::array<std::size_t, kTextsPerPort * std::size(kPorts)> written{};
    static int writtenShapes = -1;
    const bool first = writtenShapes < 0;
    for (std::size_t p = 0; p < std::size(kPorts); ++p) {
        const SPortLayout& port = kPorts[p];
        for (std::size_t t = 0; t < kTextsPerPort; ++t) {
            const std::size_t i = p * kTextsPerPort + t;
            const std::size_t hash = std::hash<std::string>()(texts[i]);
            if (!first && written[i] == hash)
                continue;
            written[i] = hash;
            if (t == kTextsPerPort - 1)
                Link(tree.PortDir(port) / "driver",
                     texts[i].size() <= kMaxLinkTarget ? fs::path(texts[i]) : fs::path());
            else
                std::ofstream((t == 5 ? tree.InterfaceDir(port) : tree.DeviceDir(port)) / kTexts[t],
                              std::ios::trunc)
                    << texts[i];
        }
        const int shape = (p == 0 ? shapes : shapes >> 4) % 5;
        if (!first && shape == (p == 0 ? writtenShapes : writtenShapes >> 4) % 5)
            continue;
        const fs::path classLink = tree.Root() / "class/tty" / port.tty / "device";
        switch (shape) {
            case 0:
                Link(classLink, tree.PortDir(port));
                break;
            case 1:
                Link(classLink, tree.InterfaceDir(port));
                break;
            case 2:
                Link(classLink, tree.DeviceDir(port));
                break;
            case 3:
                Link(classLink, tree.Root() / "gone");
                break;
            default:
                Link(classLink, classLink);
                break;
        }
    }

    writtenShapes = shapes;

    const std::vector<STtyPort> ports = ListFtdiTtyPorts(tree.Root().string(), "/dev");
    for (const STtyPort& port : ports) {
        // The node is the class entry's checked name, never a device text; the texts are clean.
        if (port.path != "/dev/ttyUSB0" && port.path != "/dev/ttyUSB12")
            __builtin_trap();
        if (!Printable(port.serial) || port.serial.size() > 17 || !Printable(port.description) ||
            port.description.size() > 64 || port.id >> 16 != 0x0403)
            __builtin_trap();
    }
    if (ports.size() == 2 && ports[0].path != "/dev/ttyUSB0")
        __builtin_trap();  // in the order of their numbers

    STtyExplicitPort given;
    given.path = (tree.Root() / "dev/fixture").string();
    const STtyPort described = DescribeExplicitPort(given, tree.Root().string());
    if (described.serial != "fixture" || described.path != given.path)
        __builtin_trap();  // the defaults come from the path, not from sysfs
    return 0;
}
