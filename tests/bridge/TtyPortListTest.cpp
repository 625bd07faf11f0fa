// Finding ttyUSB bridges in sysfs, over a sysfs tree built by the test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "bridge/TtyPortList.h"

namespace {
namespace fs = std::filesystem;

// Builds a small copy of the kernel's sysfs layout in a temporary folder and checks which ports
// are found there, in what order and with which texts. The fixture prepares the class and driver
// folders, and AddPort then hangs one port into them through symbolic links, as the lookup
// expects. The last test needs no tree: it checks how a port given as text is split and how
// left-out parts are filled in.
class TtyPortList : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quantar-sysfs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "class/tty");
        // The driver folders must exist because the driver links of the ports point at them: one
        // for the wanted driver, one for a foreign one.
        fs::create_directories(root_ / "bus/usb-serial/drivers/ftdi_sio");
        fs::create_directories(root_ / "bus/usb-serial/drivers/ch341");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // A usb-serial port as the kernel lays it out: device/interface/port, class link to it.
    void AddPort(const std::string& tty, const std::string& usb, const std::string& vendor,
                 const std::string& serial, const std::string& product,
                 const std::string& driver = "ftdi_sio", int interfaces = 1, int number = 0) {
        const fs::path device = root_ / "devices/usb1" / usb;
        // For "1-3" and number 0 this gives "1-3:1.0", the kernel's form of device, configuration
        // and interface.
        const fs::path interface = device / (usb + ":1." + std::to_string(number));
        const fs::path port = interface / tty;
        fs::create_directories(port);
        std::ofstream(device / "idVendor") << vendor << "\n";
        std::ofstream(device / "idProduct") << "6001\n";
        std::ofstream(device / "serial") << serial << "\n";
        std::ofstream(device / "product") << product << "\n";
        // The kernel pads this number to two characters, so a reader has to cope with the leading
        // space.
        std::ofstream(device / "bNumInterfaces") << " " << interfaces << "\n";
        std::ofstream(interface / "bInterfaceNumber") << "0" << number << "\n";
        // The name of the link's target tells which driver holds the port; the port folder itself
        // does not say it.
        fs::create_directory_symlink(root_ / "bus/usb-serial/drivers" / driver, port / "driver");
        fs::create_directories(root_ / "class/tty" / tty);
        // The lookup starts at the class entry and reaches the port through this link; the
        // interface and the USB device with its texts are the folders above it.
        fs::create_directory_symlink(port, root_ / "class/tty" / tty / "device");
    }

    fs::path root_;
};

TEST_F(TtyPortList, ListsFtdiSioPortsInNumberOrderWithCleanedStrings) {
    // Added out of order, with 10 before 2: sorted as text, ttyUSB10 would come before ttyUSB2.
    // Expected are 2, 4 and 10, and ttyUSB3 drops out as a ch341 port.
    AddPort("ttyUSB10", "1-3", "0403", "FT10", "Quantar QL-Spot");
    AddPort("ttyUSB2", "1-2", "0403", "../../etc\x07", "Quantar QL-Wash");
    AddPort("ttyUSB3", "1-4", "1a86", "CH", "USB Serial", "ch341");
    // Two interfaces and number 1 make this the second port of its chip. Both ports share one
    // serial, so a letter tells them apart: "DUAL" becomes "DUALB", while chips with a single
    // interface keep theirs unchanged.
    AddPort("ttyUSB4", "1-5", "0403", "DUAL", "Dual RS232", "ftdi_sio", 2, 1);
    const auto ports = ListFtdiTtyPorts(root_.string(), "/dev");
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].path, "/dev/ttyUSB2");
    EXPECT_EQ(ports[0].serial, "../../etc") << "a device text is text, never a path";
    EXPECT_EQ(ports[0].description, "Quantar QL-Wash");
    EXPECT_EQ(ports[0].id, 0x04036001u);
    EXPECT_EQ(ports[1].path, "/dev/ttyUSB4");
    EXPECT_EQ(ports[1].serial, "DUALB") << "second port of a two-port chip";
    EXPECT_EQ(ports[2].path, "/dev/ttyUSB10");
    // The expected path is resolved with canonical, since the reported folder has its links
    // followed and the temporary folder may itself lie behind one.
    EXPECT_EQ(ports[2].sysfsDevice, fs::canonical(root_ / "devices/usb1/1-3").string());
}

TEST_F(TtyPortList, NoSysfsListsNothing) {
    EXPECT_TRUE(ListFtdiTtyPorts((root_ / "absent").string(), "/dev").empty());
}

TEST(TtyPortSpec, PathSerialAndDescriptionWithDefaults) {
    struct SCase {
        const char* spec;
        bool ok;
        const char* path;
        const char* serial;       // after defaults
        const char* description;  // after defaults
    };
    // A missing or empty serial becomes the last part of the path: "/dev/pts/3" gives "3", and
    // "/dev/x,," gives "x". The description is everything after the second comma, so it may
    // contain commas itself. An empty path is refused.
    const SCase cases[] = {
        {"/dev/pts/3,QW1,Quantar QL-Wash", true, "/dev/pts/3", "QW1", "Quantar QL-Wash"},
        {"/dev/pts/3,QW1", true, "/dev/pts/3", "QW1", kDefaultTtyDescription},
        {"/dev/pts/3", true, "/dev/pts/3", "3", kDefaultTtyDescription},
        {"/dev/x,,Model, with comma", true, "/dev/x", "x", "Model, with comma"},
        {",QW1", false, "", "", ""},
    };
    for (const SCase& test : cases) {
        STtyExplicitPort given;
        ASSERT_EQ(ParseTtyPortSpec(test.spec, given), test.ok) << test.spec;
        if (!test.ok)
            continue;
        // The sysfs root does not exist, so the texts can come only from the specification and the
        // defaults.
        const STtyPort port = DescribeExplicitPort(given, "/nonexistent");
        EXPECT_EQ(port.path, test.path) << test.spec;
        EXPECT_EQ(port.serial, test.serial) << test.spec;
        EXPECT_EQ(port.description, test.description) << test.spec;
    }
}
}  // namespace
