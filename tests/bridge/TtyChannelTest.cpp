// The tty channel on a bare pseudo-terminal whose other end the test holds: what the channel
// writes and reads, and what it does once that end is closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge/CTtyBridgeDriver.h"

namespace {

// A pseudo-terminal opened through the tty driver; the test plays the fixture on the master.
struct SPtyChannel {
    // ASSERT macros cannot be used in a constructor, so a failed setup leaves the channel null and
    // each test checks for that before it goes on.
    SPtyChannel() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // The other end cannot be opened until grantpt and unlockpt have run, so both come before
        // the driver sees the path.
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        path = ::ptsname(master);
        STtyDriverOptions options;
        options.ports.push_back({path, "PTY0001", "Quantar QL-Wash"});
        options.scanSysfs = false;
        options.log = [this](const std::string& line) { log.push_back(line); };
        driver = std::make_unique<CTtyBridgeDriver>(options);
        EXPECT_EQ(driver->OpenBySerial("PTY0001", channel), bridge::kOk);
    }
    // The channel goes first, so that it closes on a terminal that is still alive and not on one
    // that has hung up.
    ~SPtyChannel() {
        channel.reset();
        CloseMaster();
    }
    void CloseMaster() {
        if (master >= 0)
            ::close(master);
        // Marks the descriptor as closed. Without it the destructor would close the same number
        // again, which may belong to another file by then.
        master = -1;
    }
    std::vector<uint8_t> Drain() {
        std::vector<uint8_t> bytes;
        uint8_t chunk[256];
        ssize_t n = 0;
        // The master is non-blocking: once nothing is queued, read returns -1 and the loop ends.
        // The result is therefore what has arrived by now, without waiting for more.
        while ((n = ::read(master, chunk, sizeof chunk)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        return bytes;
    }
    // The line speed the channel set, as the terminal reports it.
    speed_t Speed() const {
        termios settings{};
        // Line settings belong to the terminal and not to a descriptor, so a second descriptor on
        // the same path sees what the channel set on its own.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::tcgetattr(fd, &settings), 0);
        ::close(fd);
        return ::cfgetospeed(&settings);
    }

    int master = -1;
    std::string path;
    // Declared before the driver and so destroyed after it: the driver's log callback writes here
    // and must find the list alive until the end.
    std::vector<std::string> log;
    std::unique_ptr<CTtyBridgeDriver> driver;
    std::unique_ptr<CBridgeChannel> channel;
};

TEST(TtyChannel, BytesGoBothWaysAndAShortReadEndsAtTheTimeoutWithWhatCame) {
    SPtyChannel pty;
    ASSERT_NE(pty.channel, nullptr);
    ASSERT_EQ(pty.channel->SetTimeouts(50, 50), bridge::kOk);

    // The bytes include 0x00 and 0xff, so a path that treats them as text or as marks would show
    // up in the comparison.
    const uint8_t request[] = {0x02, 0x10, 0x00, 0xff};
    uint32_t written = 0;
    ASSERT_EQ(pty.channel->Write(request, sizeof request, written), bridge::kOk);
    EXPECT_EQ(written, sizeof request);
    EXPECT_EQ(pty.Drain(), std::vector<uint8_t>(request, request + sizeof request));

    // 0x11 is the XON character, which a line with software flow control would swallow, and
    // without a newline a line in canonical mode would hold all three bytes back. They arrive only
    // on a raw line.
    const uint8_t answer[] = {0x11, 0x22, 0x33};
    ASSERT_EQ(::write(pty.master, answer, sizeof answer), 3);
    uint8_t buffer[8] = {};
    uint32_t received = 99;
    // Eight bytes are asked for and three are there, so the call waits out its 50 ms and then
    // returns the three as a success.
    ASSERT_EQ(pty.channel->Read(buffer, sizeof buffer, received), bridge::kOk);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received),
              std::vector<uint8_t>(answer, answer + sizeof answer));

    ASSERT_EQ(pty.channel->Read(buffer, sizeof buffer, received), bridge::kOk)
        << "nothing within the time-out is no failure";
    EXPECT_EQ(received, 0u);
}

// Nobody reads the other end, so the terminal's buffer fills: the write ends at its time-out
// with what went out, and the port stays usable.
TEST(TtyChannel, AWriteTheLineCannotTakeEndsAtTheTimeoutWithWhatWentOut) {
    SPtyChannel pty;
    ASSERT_NE(pty.channel, nullptr);
    ASSERT_EQ(pty.channel->SetTimeouts(50, 50), bridge::kOk);
    // Four MiB is far more than a pseudo-terminal buffers, so the write cannot finish while the
    // master is not being read.
    const std::vector<uint8_t> flood(4 * 1024 * 1024, 0x55);
    uint32_t written = 0;
    ASSERT_EQ(pty.channel->Write(flood.data(), static_cast<uint32_t>(flood.size()), written),
              bridge::kOk);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, flood.size());
    // The count must match what really reached the other end; a caller that resumes from it would
    // otherwise lose or repeat bytes.
    EXPECT_EQ(pty.Drain().size(), written);
    uint32_t rx = 0, tx = 0, events = 0;
    EXPECT_EQ(pty.channel->GetStatus(rx, tx, events), bridge::kOk);
}

TEST(TtyChannel, KnownRatesSetTheLineSpeedAndAnyOtherIsRefused) {
    SPtyChannel pty;
    ASSERT_NE(pty.channel, nullptr);
    struct SCase {
        uint32_t baud;
        speed_t speed;
    };
    // 115200 comes last on purpose: it is the speed the refused rates below must leave in place.
    for (const SCase& test : {SCase{1200, B1200}, SCase{57600, B57600}, SCase{921600, B921600},
                              SCase{3000000, B3000000}, SCase{115200, B115200}}) {
        EXPECT_EQ(pty.channel->SetBaudRate(test.baud), bridge::kOk) << test.baud;
        EXPECT_EQ(pty.Speed(), test.speed) << test.baud;
    }
    // Covers zero, a value below the known rates, one just beside a known rate (115201) and one
    // above the highest tested. None may be rounded to a neighbour.
    for (const uint32_t baud : {0u, 1u, 115201u, 4000000u}) {
        EXPECT_EQ(pty.channel->SetBaudRate(baud), bridge::kInvalidParameter) << baud;
        EXPECT_EQ(pty.Speed(), B115200) << "a refused rate leaves the line as it was";
    }
}

// Once the other end closes the port is gone: every call fails alike, before its own checks
// of the arguments and without trying its work.
TEST(TtyChannel, OnceTheOtherEndClosesEveryCallFails) {
    SPtyChannel pty;
    ASSERT_NE(pty.channel, nullptr);
    ASSERT_EQ(pty.channel->SetTimeouts(200, 200), bridge::kOk);
    // Closing the master hangs up the terminal. The channel gets no notice of it and finds out in
    // its next call, the read below.
    pty.CloseMaster();

    const uint8_t request[] = {0x02, 0x10};
    uint8_t buffer[2] = {};
    // Starts at 7 so that the zero expected after the failed read shows that the channel wrote it.
    // The other counters further down start at 7 for the same reason.
    uint32_t received = 7;
    EXPECT_EQ(pty.channel->Read(buffer, sizeof buffer, received), bridge::kIoError);
    EXPECT_EQ(received, 0u);
    ASSERT_EQ(pty.log.size(), 1u);
    EXPECT_NE(pty.log[0].find("is gone"), std::string::npos) << pty.log[0];

    CBridgeChannel& channel = *pty.channel;
    uint32_t rx = 7, tx = 7, events = 7, written = 7;
    received = 7;
    // Some arguments are wrong on purpose: 12345 is no standard rate and 9 no valid number of data
    // bits. On a live port an unknown rate gives kInvalidParameter, so kIoError here shows that
    // the check for a gone port comes first.
    const std::pair<const char*, std::function<int()>> calls[] = {
        {"ResetDevice", [&] { return channel.ResetDevice(); }},
        {"SetBaudRate", [&] { return channel.SetBaudRate(12345); }},
        {"SetDataCharacteristics", [&] { return channel.SetDataCharacteristics(9, 1, 9); }},
        {"SetFlowControl", [&] { return channel.SetFlowControl(0x7777, 0, 0); }},
        {"SetChars", [&] { return channel.SetChars(0, 1, 0, 1); }},
        {"SetEventNotification", [&] { return channel.SetEventNotification(1); }},
        {"ClearDtr", [&] { return channel.ClearDtr(); }},
        {"ClearRts", [&] { return channel.ClearRts(); }},
        {"SetTimeouts", [&] { return channel.SetTimeouts(1, 1); }},
        {"Purge", [&] { return channel.Purge(bridge::kPurgeRx | bridge::kPurgeTx); }},
        {"Read", [&] { return channel.Read(buffer, sizeof buffer, received); }},
        {"Write", [&] { return channel.Write(request, sizeof request, written); }},
        {"GetStatus", [&] { return channel.GetStatus(rx, tx, events); }},
        {"SetBitMode", [&] { return channel.SetBitMode(0x44, bridge::kBitModeCbus); }},
        {"CyclePort", [&] { return channel.CyclePort(); }},
        {"SetLatencyTimer", [&] { return channel.SetLatencyTimer(1); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), bridge::kIoError) << name;
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(written, 0u);
    // A failed GetStatus must clear its three results too, so that a caller who ignores the code
    // does not act on old counts.
    EXPECT_EQ(rx + tx + events, 0u);
    EXPECT_EQ(pty.log.size(), 1u) << "a gone port says so once, and no call tried its work";
}

}  // namespace
