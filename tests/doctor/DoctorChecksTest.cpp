// The doctor's checks over a system tree built by the test, and over simulated fixtures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QJsonObject>
#include <map>

#include "bridge/CSimBridgeDriver.h"
#include "doctor/DoctorChecks.h"
#include "doctor/DoctorFixtures.h"
#include "tests/doctor/FakeSystemTree.h"

namespace {
// Returns a pointer into the caller's vector, or nullptr when no check has that name. The vector
// has to outlive the pointer, so callers keep the result of a run in a named variable and never
// pass a temporary.
const SDoctorCheck* Find(const std::vector<SDoctorCheck>& checks, const std::string& name) {
    for (const SDoctorCheck& check : checks)
        if (check.name == name)
            return &check;
    return nullptr;
}

// A system where everything is as it should be: one fixture on ttyUSB0.
class DoctorChecks : public ::testing::Test {
  protected:
    // Each test starts from this healthy tree and breaks one thing in it, so a changed status
    // comes from that one change. A new system check needs its healthy state added here, or the
    // test that expects kOk everywhere fails.
    void SetUp() override {
        tree.AddBridge("1-4", 5, "QW19110042", "ftdi_sio", "ttyUSB0");
        tree.Write(tree.Root() / "etc/udev/rules.d/70-quantar.rules", ShippedUdevRule());
        // ModemManager runs even in the healthy tree, so the modemmanager check has to find the
        // ignore flag to pass and cannot pass just because the process is absent.
        tree.AddProcess(700, "ModemManager");
        // The file name carries the port's device numbers: AddBridge writes "188:" plus the text
        // after "ttyUSB", so ttyUSB0 has 188:0 and its udev record is c188:0. A fixture on another
        // port would need another record.
        tree.Write(tree.Root() / "run/udev/data/c188:0", "E:ID_MM_DEVICE_IGNORE=1\n");
    }

    // Runs the checks afresh on the tree as it is now, so a test can change files between two
    // calls and see the effect.
    std::vector<SDoctorCheck> Run() { return RunSystemChecks(tree.Roots()); }
    // Copies the check out, since the vector it was found in ends with this call. A missing name
    // is recorded as a test failure and gives a default check, so the caller's next lines never go
    // through a null pointer.
    SDoctorCheck Get(const std::string& name) {
        const auto checks = Run();
        const SDoctorCheck* check = Find(checks, name);
        EXPECT_NE(check, nullptr) << name;
        return check ? *check : SDoctorCheck{};
    }

    CFakeSystemTree tree;
};

TEST_F(DoctorChecks, HealthySystemIsOkInEveryCheckInOrder) {
    const auto checks = Run();
    std::vector<std::string> names;
    for (const SDoctorCheck& check : checks) {
        names.push_back(check.name);
        EXPECT_EQ(check.status, EDoctorStatus::kOk) << check.name << ": " << check.detail;
        EXPECT_TRUE(check.fix.empty()) << check.name;
    }
    // Comparing whole vectors fixes the order as well as the set of checks. Checks of a bridge are
    // named after its USB place (1-4), but the latency check after the port, since a bridge can
    // have several ports.
    EXPECT_EQ(names, (std::vector<std::string>{"bridges", "driver:1-4", "udev-rule", "access:1-4",
                                               "modemmanager", "brltty", "latency:ttyUSB0",
                                               "holders:1-4"}));
    EXPECT_NE(checks[0].detail.find("QW19110042 (USB 1-4): ttyUSB0"), std::string::npos)
        << checks[0].detail;
    EXPECT_FALSE(AnyDoctorFailure(checks));

    const QJsonArray json = DoctorChecksJson(checks);
    // Has to stop the test on a mismatch, because json[0] is read next.
    ASSERT_EQ(json.size(), static_cast<int>(checks.size()));
    const QJsonObject first = json[0].toObject();
    // QJsonObject gives its keys sorted, so this list is alphabetical whatever order the fields
    // were put in.
    EXPECT_EQ(first.keys(), (QStringList{"detail", "fix", "name", "status"}));
    EXPECT_EQ(first["status"].toString(), "ok");
}

TEST_F(DoctorChecks, NoBridgeIsAWarningWithNoPerBridgeChecks) {
    // A tree of its own, because the fixture's tree already has a bridge from SetUp.
    CFakeSystemTree empty;
    const auto checks = RunSystemChecks(empty.Roots());
    ASSERT_FALSE(checks.empty());
    EXPECT_EQ(checks[0].name, "bridges");
    EXPECT_EQ(checks[0].status, EDoctorStatus::kWarning);
    EXPECT_NE(checks[0].fix.find("lsusb"), std::string::npos);
    // Without a bridge there is nothing to name such a check after, so it must be left out and not
    // reported as failed.
    EXPECT_EQ(Find(checks, "access:1-4"), nullptr);
}

TEST_F(DoctorChecks, DriverOfEachBridgeWithItsFix) {
    struct SCase {
        const char* usb;
        const char* driver;
        const char* product;
        bool moduleLoaded;
        const char* detail;
        const char* fix;
    };
    // The three cases differ in what the fix has to be: 6001 with the module not loaded asks for
    // modprobe, 6015 with the module loaded asks for its id to be given to the driver, and usbfs
    // means a program reaches the bridge through libusb, so the fix points to the holders check.
    const SCase cases[] = {
        {"1-5", "", "6001", false, "held by no driver", "sudo modprobe ftdi_sio"},
        {"1-6", "", "6015", true, "held by no driver",
         "echo 0403 6015 | sudo tee /sys/bus/usb-serial/drivers/ftdi_sio/new_id"},
        {"1-7", "usbfs", "6001", true, "through libusb", "holders check"},
    };
    for (const SCase& test : cases) {
        CFakeSystemTree system;
        // The empty tty makes AddBridge stop before it creates a port, which is what the check on
        // checks[0] below relies on. The latency of 1 is there only to reach the product argument.
        system.AddBridge(test.usb, 9, "FT1", test.driver, "", 1, test.product);
        // The tree's constructor does not create sys/module, so a module counts as not loaded
        // unless this folder is made.
        if (test.moduleLoaded)
            std::filesystem::create_directories(system.Root() / "sys/module/ftdi_sio");
        const auto checks = RunSystemChecks(system.Roots());
        const SDoctorCheck* check = Find(checks, std::string("driver:") + test.usb);
        ASSERT_NE(check, nullptr) << test.usb;
        EXPECT_EQ(check->status, EDoctorStatus::kWarning) << test.usb;
        EXPECT_NE(check->detail.find(test.detail), std::string::npos) << check->detail;
        EXPECT_NE(check->fix.find(test.fix), std::string::npos) << check->fix;
        EXPECT_EQ(checks[0].status, EDoctorStatus::kWarning) << "a bridge without its port";
        EXPECT_NE(checks[0].detail.find("without a serial port: FT1"), std::string::npos)
            << checks[0].detail;
    }
}

// The steps build on each other: the current copy written to /usr/lib in the second step stays
// there to the end. The later warnings therefore show that the copy in /etc decides, even when a
// good one lies behind it.
TEST_F(DoctorChecks, UdevRuleMissingChangedOrShadowed) {
    const auto etcRule = tree.Root() / "etc/udev/rules.d/70-quantar.rules";
    const auto usrRule = tree.Root() / "usr/lib/udev/rules.d/70-quantar.rules";
    std::filesystem::remove(etcRule);
    SDoctorCheck check = Get("udev-rule");
    EXPECT_EQ(check.status, EDoctorStatus::kWarning);
    EXPECT_NE(check.fix.find("quantar doctor --udev-rule | sudo tee"), std::string::npos);

    // Another comment and other blanks are the same rule.
    tree.Write(usrRule, std::string("# installed by hand\n\n") + ShippedUdevRule() + "  \n");
    check = Get("udev-rule");
    EXPECT_EQ(check.status, EDoctorStatus::kOk) << check.detail;

    // An older copy in /etc wins over the current one in /usr/lib.
    tree.Write(etcRule, "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"0403\", MODE=\"0666\"\n");
    check = Get("udev-rule");
    EXPECT_EQ(check.status, EDoctorStatus::kWarning);
    EXPECT_NE(check.detail.find("etc/udev/rules.d/70-quantar.rules differs"), std::string::npos)
        << check.detail;
    // The remark about dialout belongs only to the rule that changes the group of the serial
    // ports. This older rule touches just the USB node, so it must be reported as different
    // without that remark.
    EXPECT_EQ(check.detail.find("dialout"), std::string::npos) << check.detail;

    // The older rule that gave every FTDI serial port to plugdev says what that costs.
    tree.Write(etcRule,
               "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", MODE=\"0660\", GROUP=\"plugdev\", "
               "TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n");
    check = Get("udev-rule");
    EXPECT_EQ(check.status, EDoctorStatus::kWarning);
    EXPECT_NE(check.detail.find("takes them from the users of their own group (dialout)"),
              std::string::npos)
        << check.detail;
}

// Whoever reaches FTDI serial ports through dialout (other boards, UPS links) keeps them: the
// rule sets no owner, group or mode of a tty, only the seat's ACL.
TEST(ShippedUdevRule, GivesTheUsbNodeToPlugdevAndTheTtyOnlyAnAcl) {
    // Counted so that a rule with no lines, or with one of the two missing, cannot pass merely
    // because the loop had nothing to check.
    int usbLines = 0, ttyLines = 0;
    for (const std::string& line : MeaningfulLines(ShippedUdevRule())) {
        const auto keys = ParseUdevRuleLine(line);
        ASSERT_TRUE(keys) << line;
        std::map<std::string, std::string> assigned, matched;
        // Keys with == go to matched, all others to assigned, and += adds a plus to the name.
        // TAG+="uaccess" is thus found as assigned["TAG+"], while a plain TAG="uaccess" would land
        // under "TAG" and fail the check below.
        for (const SUdevRuleKey& key : *keys)
            (key.op == "==" ? matched : assigned)[key.key + (key.op == "+=" ? "+" : "")] =
                key.value;
        // operator[] gives an empty string for an absent key, so a missing assignment shows up as
        // an ordinary mismatch with the line in the message.
        EXPECT_EQ(assigned["ENV{ID_MM_DEVICE_IGNORE}"], "1") << line;
        EXPECT_EQ(assigned["TAG+"], "uaccess") << line;
        if (matched["SUBSYSTEM"] == "tty") {
            ++ttyLines;
            EXPECT_EQ(matched["ATTRS{idVendor}"], "0403") << line;
            // count is used here because the keys must be absent altogether: even GROUP="" would
            // be an assignment, and comparing with an empty string would let it through.
            for (const char* key : {"GROUP", "MODE", "OWNER"})
                EXPECT_EQ(assigned.count(key), 0u) << key << " in " << line;
        } else {
            ++usbLines;
            EXPECT_EQ(matched["SUBSYSTEM"], "usb") << line;
            EXPECT_EQ(assigned["GROUP"], "plugdev") << line;
            EXPECT_EQ(assigned["MODE"], "0660") << line;
        }
    }
    EXPECT_EQ(usbLines, 1);
    EXPECT_EQ(ttyLines, 1);
}

TEST(UdevRuleLine, KeysOperatorsAndQuotedValues) {
    // Covers separators and quoting together: a comma with and without a blank, blanks alone, a
    // comma inside a value, and an escaped quote. ENV{X}+="a, b" must stay one key with the value
    // a, b, and x\"y must come out as x"y.
    const auto keys = ParseUdevRuleLine(
        "KERNEL==\"ttyUSB*\",ATTRS{idVendor}!=\"0403\", ENV{X}+=\"a, b\"  RUN-=\"x\\\"y\" "
        "GROUP:=\"dialout\"");
    ASSERT_TRUE(keys);
    std::vector<std::string> parts;
    for (const SUdevRuleKey& key : *keys)
        parts.push_back(key.key + key.op + key.value);
    EXPECT_EQ(parts, (std::vector<std::string>{"KERNEL==ttyUSB*", "ATTRS{idVendor}!=0403",
                                               "ENV{X}+=a, b", "RUN-=x\"y", "GROUP:=dialout"}));
    // In turn: an empty line, a value without quotes, a quote never closed, text right after a
    // value, no key, and an unknown operator. Each must give no result at all, not the keys read
    // so far.
    for (const char* broken : {"", "GROUP=plugdev", "GROUP=\"plugdev", "SUBSYSTEM==\"tty\"x",
                               "==\"tty\"", "SUBSYSTEM ~ \"tty\""})
        EXPECT_FALSE(ParseUdevRuleLine(broken)) << broken;
}

TEST_F(DoctorChecks, AccessToUsbNodeAndTtyWithTheGroupToJoin) {
    // The nodes belong to plugdev, which may read and write them.
    const auto tty = tree.Root() / "dev/ttyUSB0";
    // The scratch files belong to whatever group the test process creates files with, so that
    // number is read from a real node and the fake group file calls it plugdev. With group id 1000
    // the line begins "plugdev:x:1000:", and each case appends its members.
    struct stat info {};
    ASSERT_EQ(::stat(tty.c_str(), &info), 0);
    ::chmod(tty.c_str(), 0660);
    ::chmod((tree.Root() / "dev/bus/usb/001/005").c_str(), 0660);
    const std::string group = "plugdev:x:" + std::to_string(info.st_gid) + ":";

    struct SCase {
        bool denyUsb;
        bool denyTty;
        const char* members;
        bool primaryGroup;  // plugdev is tester's own group in the password file
        EDoctorStatus status;
        const char* fix;
    };
    // One denied node is a warning, as the other way to the bridge is still open; both denied is a
    // failure. The fix depends on membership: tester is told to join plugdev when not in it, but
    // to log in again when listed as a member or when plugdev is the primary group, since joining
    // again would change nothing.
    const SCase cases[] = {
        {false, false, "", false, EDoctorStatus::kOk, ""},
        {true, false, "", false, EDoctorStatus::kWarning, "sudo usermod -aG plugdev tester"},
        {false, true, "alice,tester", false, EDoctorStatus::kWarning, "log out and in again"},
        {true, false, "alice", true, EDoctorStatus::kWarning, "log out and in again"},
        {true, true, "alice", false, EDoctorStatus::kFailure, "sudo usermod -aG plugdev tester"},
    };
    for (const SCase& test : cases) {
        CFakeSystemTree system;
        system.AddBridge("1-4", 5, "QW1", "ftdi_sio", "ttyUSB0");
        for (const char* node : {"dev/ttyUSB0", "dev/bus/usb/001/005"})
            ::chmod((system.Root() / node).c_str(), 0660);
        // Another group, tester's own unless plugdev is.
        const std::string users = std::to_string(info.st_gid + 1);
        system.Write(system.Root() / "etc/group",
                     group + test.members + "\nusers:x:" + users + ":alice\n");
        system.Write(system.Root() / "etc/passwd",
                     "tester:x:1000:" + (test.primaryGroup ? std::to_string(info.st_gid) : users) +
                         ":Tester:/home/tester:/bin/sh\n");
        // The refusal comes from the roots' canReadWrite and not from file permissions, so the
        // outcome is the same when the tests run as root.
        if (test.denyUsb)
            system.Deny("/dev/bus/usb/001/005");
        if (test.denyTty)
            system.Deny("/dev/ttyUSB0");
        const auto checks = RunSystemChecks(system.Roots());
        const SDoctorCheck* check = Find(checks, "access:1-4");
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->status, test.status) << check->detail;
        EXPECT_NE(check->fix.find(test.fix), std::string::npos) << check->fix;
        // Paths in the text have to read as on the real system, /dev/ttyUSB0, without the scratch
        // folder in front.
        EXPECT_EQ(check->detail.find(system.Root().string()), std::string::npos)
            << "names the system's paths: " << check->detail;
    }
}

TEST_F(DoctorChecks, NodeMissingFromDevSaysSo) {
    std::filesystem::remove(tree.Root() / "dev/ttyUSB0");
    SDoctorCheck check = Get("access:1-4");
    EXPECT_EQ(check.status, EDoctorStatus::kWarning) << "libftdi still reaches it";
    EXPECT_NE(check.fix.find("/dev/ttyUSB0 is missing here"), std::string::npos) << check.fix;
    // The tty is still gone from the step before, so now neither way to the bridge is left and the
    // warning becomes a failure.
    std::filesystem::remove(tree.Root() / "dev/bus/usb/001/005");
    check = Get("access:1-4");
    EXPECT_EQ(check.status, EDoctorStatus::kFailure);
    EXPECT_NE(check.fix.find("no USB node here"), std::string::npos) << check.fix;
}

TEST_F(DoctorChecks, ModemManagerWithoutTheIgnoreFlag) {
    EXPECT_EQ(Get("modemmanager").status, EDoctorStatus::kOk);
    // Removes udev's record of the port and with it the ignore flag, while the process keeps
    // running.
    std::filesystem::remove(tree.Root() / "run/udev/data/c188:0");
    SDoctorCheck check = Get("modemmanager");
    EXPECT_EQ(check.status, EDoctorStatus::kWarning);
    EXPECT_NE(check.detail.find("ModemManager (pid 700)"), std::string::npos) << check.detail;
    EXPECT_NE(check.detail.find("QW19110042"), std::string::npos) << check.detail;
    EXPECT_NE(check.fix.find("udevadm trigger"), std::string::npos);

    // The flag is still missing here, so kOk shows that it matters only while ModemManager runs.
    std::filesystem::remove_all(tree.Root() / "proc/700");
    check = Get("modemmanager");
    EXPECT_EQ(check.status, EDoctorStatus::kOk);
    EXPECT_EQ(check.detail, "ModemManager is not running.");
}

TEST_F(DoctorChecks, BrlttyRuleThatTakesFtdiBridgesUnlessMasked) {
    // An empty file is enough to make brltty look installed. With no rule that claims the bridge,
    // being installed alone must not warn.
    tree.Write(tree.Root() / "usr/bin/brltty", "");
    EXPECT_EQ(Get("brltty").status, EDoctorStatus::kOk);
    tree.Write(tree.Root() / "usr/lib/udev/rules.d/85-brltty.rules",
               "# Albatross\nENV{PRODUCT}==\"403/6001/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"at\", "
               "GOTO=\"brltty_usb_run\"\n");
    SDoctorCheck check = Get("brltty");
    EXPECT_EQ(check.status, EDoctorStatus::kWarning);
    EXPECT_NE(check.fix.find("sudo ln -s /dev/null /etc/udev/rules.d/85-brltty.rules"),
              std::string::npos)
        << check.fix;

    // A file in /etc hides one of the same name in /usr/lib, and a link to /dev/null is udev's way
    // to switch a rule off. The rule in /usr/lib is left in place, so the check must follow this
    // precedence and not just search for the text.
    std::filesystem::create_symlink("/dev/null", tree.Root() / "etc/udev/rules.d/85-brltty.rules");
    check = Get("brltty");
    EXPECT_EQ(check.status, EDoctorStatus::kOk) << check.detail;
}

TEST_F(DoctorChecks, SlowLatencyTimer) {
    CFakeSystemTree system;
    // Uses port 3, not 0, so the check's name and the path in the fix are shown to follow the port
    // found. The 16 is written to its latency_timer file.
    system.AddBridge("1-4", 5, "QW1", "ftdi_sio", "ttyUSB3", 16);
    const auto checks = RunSystemChecks(system.Roots());
    const SDoctorCheck* check = Find(checks, "latency:ttyUSB3");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->status, EDoctorStatus::kWarning);
    EXPECT_NE(check->detail.find("16 ms"), std::string::npos);
    EXPECT_EQ(check->fix, "echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB3/latency_timer");
}

TEST_F(DoctorChecks, AnotherProcessHoldingTheTtyOrTheUsbNodeFails) {
    // bash holds a serial port, but ttyUSB1 is not this bridge's, so it must not count.
    tree.AddProcess(812, "bash", {"/dev/pts/1", "/dev/ttyUSB1"});
    EXPECT_EQ(Get("holders:1-4").status, EDoctorStatus::kOk);

    // One program holds the tty and the other the raw USB node. Both block the bridge, so both
    // must be named, in order of pid, and both pids go into the kill command.
    tree.AddProcess(4242, "minicom", {"/dev/pts/2", "/dev/ttyUSB0"});
    tree.AddProcess(4300, "flasher", {"/dev/bus/usb/001/005"});
    const auto checks = Run();
    const SDoctorCheck* check = Find(checks, "holders:1-4");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->status, EDoctorStatus::kFailure);
    EXPECT_NE(check->detail.find("minicom (pid 4242), flasher (pid 4300)"), std::string::npos)
        << check->detail;
    EXPECT_EQ(check->fix, "Close that program, or end it: kill 4242 4300");
    EXPECT_TRUE(AnyDoctorFailure(checks));
}

TEST_F(DoctorChecks, DeviceTextsAreCleanedAndNeverAPath) {
    CFakeSystemTree system;
    // The serial mixes a path step with a terminal escape sequence. Only the escape byte is to be
    // dropped, leaving ../[2Jx, and the node's path must still come from bus 1 and address 5 as
    // 001/005.
    system.AddBridge("1-4", 5, "../\x1b[2Jx", "ftdi_sio", "ttyUSB0");
    const auto bridges = ListDoctorBridges(system.Roots());
    ASSERT_EQ(bridges.size(), 1u);
    EXPECT_EQ(bridges[0].serial, "../[2Jx");
    EXPECT_EQ(bridges[0].UsbNode("/dev"), "/dev/bus/usb/001/005");
}

// The fixtures over simulated bridges.
TEST(DoctorFixtures, OneTimedExchangePerSupportedFixture) {
    auto driver = std::make_shared<CSimBridgeDriver>();
    SSimScenario good;
    good.ftdiSerial = "QSIM0001";
    driver->Plug(good);
    SSimScenario silent;
    silent.ftdiSerial = "QSIM0002";
    silent.faults.silent = true;
    driver->Plug(silent);
    driver->PlugForeign("FTOTHER", "USB Serial Converter");
    SProgramSettings settings;
    settings.supportedModels = {"Quantar QL-Wash"};

    const auto checks = CheckFixtures(driver, settings, "Simulated fixtures");
    // One summary check plus one exchange for each of the two supported fixtures. The foreign
    // bridge gets no exchange and is only named in the summary.
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0].name, "fixtures");
    EXPECT_EQ(checks[0].status, EDoctorStatus::kOk);
    EXPECT_NE(checks[0].detail.find("2 fixtures"), std::string::npos) << checks[0].detail;
    EXPECT_NE(checks[0].detail.find("not a supported model: USB Serial Converter (FTOTHER)"),
              std::string::npos)
        << checks[0].detail;

    EXPECT_EQ(checks[1].name, "exchange:QSIM0001");
    // Rules out only a failure, so a warning passes too: the exchange is timed, and the test does
    // not depend on how fast this machine answers.
    EXPECT_NE(checks[1].status, EDoctorStatus::kFailure) << checks[1].detail;
    EXPECT_NE(checks[1].detail.find("answered which program runs (0x"), std::string::npos)
        << checks[1].detail;
    // 1.30 ms over 15 bytes is about 0.087 ms a byte, so a change to the length of the exchange or
    // to the speed of the line changes this text.
    EXPECT_NE(checks[1].detail.find("its 15 bytes take 1.30 ms on the wire"), std::string::npos)
        << checks[1].detail;

    EXPECT_EQ(checks[2].name, "exchange:QSIM0002");
    // The silent fixture is still listed and counted as one of the 2 fixtures; only its own
    // exchange fails, and the fix names its serial so the user can try that one alone.
    EXPECT_EQ(checks[2].status, EDoctorStatus::kFailure);
    EXPECT_NE(checks[2].detail.find("error -15"), std::string::npos) << checks[2].detail;
    EXPECT_NE(checks[2].fix.find("quantar --device QSIM0002"), std::string::npos);
}

TEST(DoctorFixtures, NoSupportedModelSaysWhy) {
    auto driver = std::make_shared<CSimBridgeDriver>();
    // A fixture is plugged in but the settings are left at their defaults, so the warning is about
    // the list of models and not about an empty bus. The single check shows that no exchange is
    // tried.
    driver->Plug(SSimScenario{});
    const auto checks = CheckFixtures(driver, SProgramSettings{}, "Simulated fixtures");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].status, EDoctorStatus::kWarning);
    EXPECT_NE(checks[0].fix.find("ZORuviziv.ini"), std::string::npos);
}
}  // namespace
