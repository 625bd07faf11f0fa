// The libftdi driver over a USB bus in memory (FakeLibUsb): libftdi itself runs, and what it
// sends to the bridge is checked.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "bridge/CLibFtdiBridgeDriver.h"
#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CommErrors.h"
#include "tests/bridge/FakeLibUsb.h"
#include "wire/Telegram.h"

namespace {
namespace fs = std::filesystem;

// Runs the driver, directly or under a CKVCommInterfaceFTDI port, against a USB bus held in memory
// and checks what reaches that bus. A test describes the devices first, then builds the driver,
// whose sysfs and device roots both point into a temporary folder, and then lists or opens. Device
// texts come from files in that folder or, where there are none, from the device itself. The bus
// is global and outlives a single test, so the fixture resets it before each one, and its counters
// and recorded requests start afresh.
constexpr uint8_t kSetBaudRate = 3;
constexpr uint8_t kSetLatencyTimer = 9;
constexpr uint8_t kSetBitMode = 0x0B;
constexpr uint16_t kDivisor115200 = 26;  // 3 MHz / 115200 on an FT232R
// The low 14 bits hold the whole part, 0x138 = 312, and bit 14 adds one half: 3 MHz / 312.5 =
// 9600.
constexpr uint16_t kDivisor9600 = 0x4138;

class LibFtdiDriver : public ::testing::Test {
  protected:
    // The bus is reset here and not in TearDown, so a test starts from an empty bus whatever ran
    // before it.
    void SetUp() override {
        fakeusb::Reset();
        // Not const, because mkdtemp writes the name it chose over the six X characters in place.
        std::string pattern = (fs::temp_directory_path() / "quantar-usb-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        sysfs_ = pattern;
    }
    void TearDown() override {
        // With an error code remove_all reports a failed removal instead of throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(sysfs_, ignored);
    }

    // A sysfs entry for the device at that bus and port path.
    void SysfsStrings(const std::string& name, const std::string& serial,
                      const std::string& product) {
        // The kernel names a USB device by bus and port path: "1-1" is port 1 of bus 1, and a
        // device behind a hub gets a dotted path such as "1-2.3".
        const fs::path dir = sysfs_ / "bus/usb/devices" / name;
        fs::create_directories(dir);
        // Each stream is a temporary that closes at the end of its statement, so the text is on
        // disk before a driver reads it. The newline is there because sysfs attributes end in one.
        std::ofstream(dir / "serial") << serial << "\n";
        std::ofstream(dir / "product") << product << "\n";
    }

    std::shared_ptr<CLibFtdiBridgeDriver> Driver() {
        SLibFtdiOptions options;
        options.sysfsRoot = sysfs_.string();
        options.devRoot = sysfs_.string();  // no bus/usb nodes: this user may open none
        // The callback keeps a pointer to the fixture, so the driver must not outlive the test.
        // The tests hold it in locals, which end before the fixture does.
        options.log = [this](const std::string& line) { log_.push_back(line); };
        std::string why;
        auto driver = CLibFtdiBridgeDriver::Create(options, why);
        EXPECT_TRUE(driver) << why;
        return driver;
    }

    // One FT232R with serial QW25030001, as a fixture's bridge.
    void PlugFixtureBridge() {
        fakeusb::SDevice device;
        fakeusb::Bus().devices.push_back(device);
        // The entry's name has to match the bus and port of the default device above; that is how
        // the serial the tests open by gets attached to it.
        SysfsStrings("1-1", "QW25030001", "Quantar QL-Wash");
    }

    // ASSERT macros need a function that returns void, so a failed open is recorded with EXPECT
    // and the port is returned all the same.
    std::unique_ptr<CKVCommInterfaceFTDI> OpenPort(const std::shared_ptr<CBridgeDriver>& driver) {
        auto port = std::make_unique<CKVCommInterfaceFTDI>(driver);
        port->SetPause(0);
        port->SetPortName("QW25030001");
        EXPECT_EQ(port->Open(), 0);
        return port;
    }

    fs::path sysfs_;
    std::vector<std::string> log_;
};

TEST_F(LibFtdiDriver, ListsEveryFtdiBridgeByVendorWithStringsFromSysfsOrTheDevice) {
    auto& bus = fakeusb::Bus();
    fakeusb::SDevice x;  // FT230X: a product id libftdi's own search does not know
    x.address = 7;
    x.ports = {2, 3};
    x.product = 0x6015;
    x.serial = "DEVSERIAL";
    x.product_string = "Quantar QL-Spot";
    fakeusb::SDevice r;
    r.address = 3;
    r.ports = {1};
    fakeusb::SDevice other;  // a serial adapter of another maker
    other.vendor = 0x1a86;
    other.address = 4;
    // The bridge on port 1 comes last here but must be listed first, and the adapter with the
    // foreign vendor id must drop out, leaving two of three.
    bus.devices = {x, other, r};
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // "\x01030001" would be read as one character. The control character must be gone from the
    // listed serial.
    SysfsStrings("1-1",
                 "QW25\x01"
                 "030001",
                 "Quantar QL-Wash");  // sysfs text is cleaned
    auto driver = Driver();

    uint32_t count = 0;
    std::vector<SBridgeDeviceInfo> nodes;
    ASSERT_EQ(driver->CreateDeviceInfoList(count), bridge::kOk);
    ASSERT_EQ(driver->GetDeviceInfoList(nodes), bridge::kOk);
    ASSERT_EQ(count, 2u);
    // The id holds the vendor in the upper 16 bits and the product in the lower: 0x0403 and 0x6001
    // give 0x04036001.
    EXPECT_EQ(nodes[0].id, 0x04036001u) << "ordered by bus and port";
    EXPECT_EQ(nodes[0].serial, "QW25030001");
    EXPECT_EQ(nodes[0].description, "Quantar QL-Wash");
    EXPECT_EQ(nodes[1].id, 0x04036015u);
    EXPECT_EQ(nodes[1].serial, "DEVSERIAL") << "no sysfs entry: string descriptors";
    EXPECT_EQ(nodes[1].description, "Quantar QL-Spot");
    // String descriptors can be read only through an open handle, so listing the second bridge
    // opened one, and it must be closed again.
    EXPECT_EQ(fakeusb::Bus().openHandles, 0);
}

TEST_F(LibFtdiDriver, EmptyBusListsNothingAndAnAbsentSerialFailsToOpen) {
    auto driver = Driver();
    // The count starts at 99 and the list with one entry, so the checks below show that both are
    // overwritten and not merely left alone.
    uint32_t count = 99;
    std::vector<SBridgeDeviceInfo> nodes(1);
    ASSERT_EQ(driver->CreateDeviceInfoList(count), bridge::kOk);
    ASSERT_EQ(driver->GetDeviceInfoList(nodes), bridge::kOk);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(nodes.empty());
    CKVCommInterfaceFTDI port(driver);
    port.SetPortName("QW25030001");
    EXPECT_EQ(port.Open(), err::kPortOpenFailed);
}

TEST_F(LibFtdiDriver, BridgeWithoutRightsFailsToOpenAndSaysWhatToDo) {
    PlugFixtureBridge();
    fakeusb::Bus().devices[0].denied = true;
    auto driver = Driver();
    CKVCommInterfaceFTDI port(driver);
    port.SetPortName("QW25030001");
    EXPECT_EQ(port.Open(), err::kPortOpenFailed);
    // The error code is the same one an absent serial gives, so this single log line is what
    // points the user to the cause.
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("udev rule"), std::string::npos) << log_[0];
}

TEST_F(LibFtdiDriver, OpenConfiguresAfterLibftdiResetTheRateAndCloseGivesTheBridgeBack) {
    PlugFixtureBridge();
    auto driver = Driver();
    auto port = OpenPort(driver);
    const auto rates = fakeusb::Values(kSetBaudRate);
    // The order matters: libftdi sets 9600 while opening, so a rate set before that would be lost.
    // The port's own rate has to be the last one sent.
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_EQ(rates[0], kDivisor9600) << "libftdi's own open";
    EXPECT_EQ(rates[1], kDivisor115200) << "the port's configure after it";
    EXPECT_EQ(fakeusb::Values(kSetLatencyTimer), std::vector<uint16_t>{1});
    EXPECT_EQ(fakeusb::Bus().autoDetach, 1) << "ftdi_sio comes back when the bridge is released";
    EXPECT_EQ(fakeusb::Bus().detachCalls, 0) << "no detach that never re-attaches";

    std::vector<SBridgeDeviceInfo> nodes;
    uint32_t count = 0;
    driver->CreateDeviceInfoList(count);
    driver->GetDeviceInfoList(nodes);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].flags, bridge::kFlagOpened);
    port->Close();
    EXPECT_EQ(fakeusb::Bus().released, 1);
    EXPECT_EQ(fakeusb::Bus().openHandles, 0);
    // The list is not created anew here: the flags follow the current state of the bridge,
    // although the entries date from before the close.
    driver->GetDeviceInfoList(nodes);
    EXPECT_EQ(nodes[0].flags, 0u);
}

TEST_F(LibFtdiDriver, RestartPulseDrivesCbusAndKeepsTheUartRate) {
    PlugFixtureBridge();
    auto port = OpenPort(Driver());
    // Opening has already sent rate requests; they are dropped so that the checks below see the
    // pulse alone.
    fakeusb::Bus().controls.clear();
    ASSERT_EQ(port->RestartPulse(), 0);
    // The high byte is the mode, 0x20 for CBUS, and the low byte the pin mask. The pulse sends
    // mask 0x44 and then 0x00, so it ends with the pins given up.
    EXPECT_EQ(fakeusb::Values(kSetBitMode), (std::vector<uint16_t>{0x2044, 0x2000}));
    // Exactly one rate request must follow from the pulse, with the same divisor as before. Four
    // times the rate would need a divisor of about 6.5 instead of 26, and the fixture could no
    // longer be understood.
    EXPECT_EQ(fakeusb::Values(kSetBaudRate), std::vector<uint16_t>{kDivisor115200})
        << "libftdi would multiply the rate by 4 while CBUS mode is on";
}

TEST_F(LibFtdiDriver, ReadWaitsAcrossEmptyTransfersUntilTheBytesOrTheTimeout) {
    PlugFixtureBridge();
    auto driver = Driver();
    std::unique_ptr<CBridgeChannel> channel;
    ASSERT_EQ(driver->OpenBySerial("QW25030001", channel), bridge::kOk);
    ASSERT_EQ(channel->SetTimeouts(300, 300), bridge::kOk);
    auto& bus = fakeusb::Bus();
    // An FTDI chip may answer a bulk read with no payload. Here the five bytes come as 2 + 3 with
    // empty transfers before and between them, and one Read has to gather them all.
    bus.inPackets = {{}, {'1', '2'}, {}, {}, {'3', '4', '5'}};
    uint8_t buffer[8] = {};
    uint32_t received = 0;
    ASSERT_EQ(channel->Read(buffer, 5, received), bridge::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), received), "12345");

    // One byte is available where four are asked for, so this read can end only by its time-out,
    // shortened to 30 ms to keep the test quick.
    bus.inPackets = {{'6'}};
    ASSERT_EQ(channel->SetTimeouts(30, 30), bridge::kOk);
    const int readsBefore = bus.bulkReads;
    ASSERT_EQ(channel->Read(buffer, 4, received), bridge::kOk) << "a time-out is no failure";
    EXPECT_EQ(received, 1u);
    // One transfer brings the byte; more than two means that the driver went on polling at least
    // twice after it.
    EXPECT_GT(bus.bulkReads - readsBefore, 2) << "empty transfers do not end the read";
}

TEST_F(LibFtdiDriver, BridgeUnpluggedDuringAReadFailsAndThePortCloses) {
    PlugFixtureBridge();
    auto port = OpenPort(Driver());
    // Set only after the port is open, so that the failure hits the read and not the opening.
    fakeusb::Bus().goneOnNextRead = true;
    STelegram answer;
    EXPECT_EQ(port->ReceiveRawTelegram(answer), err::kPortReadFailed);
    EXPECT_FALSE(port->IsOpen());
    // The first failure closed the port, so the second call reports a port that is not open rather
    // than another read error.
    EXPECT_EQ(port->ReceiveRawTelegram(answer), err::kPortNotOpen);
}

TEST_F(LibFtdiDriver, CyclePortResetsTheDeviceAndTheOldHandleIsDead) {
    PlugFixtureBridge();
    auto port = OpenPort(Driver());
    // The call succeeds and still leaves the port closed, since a reset device has to be opened
    // again. Callers must not go on using the port after a result of 0.
    EXPECT_EQ(port->CyclePort(), 0);
    EXPECT_EQ(fakeusb::Bus().resets, 1);
    EXPECT_FALSE(port->IsOpen()) << "the device opens the enumerated bridge anew";
}
}  // namespace
