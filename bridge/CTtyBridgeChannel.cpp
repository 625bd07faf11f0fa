/*
 * Drives one open kernel tty through termios, ioctl, poll and non-blocking reads and writes, and
 * turns the outcomes into bridge status codes. Line settings are changed by reading the current
 * termios, altering the bits concerned and handing the result to Apply, so other settings survive.
 * Reads and writes share the Transfer loop, which uses the time-outs stored by DoSetTimeouts.
 * Failures that mean the port is lost go through HangUp, which sets the hungUp_ flag that Alive
 * reports; nothing here clears it, so a lost port needs a new channel.
 */
#include "bridge/CTtyBridgeChannel.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <linux/usbdevice_fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "bridge/SysfsText.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr uint32_t kDefaultWriteTimeoutMs = 1000;  // a write time-out of 0 would mean forever

struct SSpeed {
    uint32_t baud;
    speed_t speed;
};

// DoSetBaudRate refuses a rate that has no row here, so supporting another one takes a row with
// its termios constant. For example, 115200 gives B115200, while 250000 is not found and gives B0.
constexpr SSpeed kSpeeds[] = {
    {1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},
    {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
    {230400, B230400},   {460800, B460800},   {500000, B500000},   {921600, B921600},
    {1000000, B1000000}, {2000000, B2000000}, {3000000, B3000000},
};

// B0 for a rate the kernel has no constant for.
speed_t SpeedOf(uint32_t baud) {
    const auto it = std::ranges::find(kSpeeds, baud, &SSpeed::baud);
    return it != std::end(kSpeeds) ? it->speed : B0;
}

// Milliseconds left until deadline, rounded up so poll never wakes early; 0 once passed.
int RemainingMs(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    // With 0.3 ms left this gives 1. Rounding down would give 0, which Transfer takes as the
    // deadline having passed.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Call it straight after the failing call, since a later library call may overwrite errno.
std::string Errno() {
    return std::strerror(errno);
}
}  // namespace

// The channel owns fd from here on and closes it in the destructor. The line settings are not
// touched, so the caller makes the terminal raw and non-blocking first. Both time-outs start at 0.
CTtyBridgeChannel::CTtyBridgeChannel(int fd, STtyPort port, uintptr_t handle, BridgeLog log,
                                     std::function<void()> onClose)
    : fd_(fd),
      port_(std::move(port)),
      handle_(handle),
      log_(std::move(log)),
      onClose_(std::move(onClose)) {}

// The descriptor is closed before onClose runs, because closing releases the flock. The driver's
// callback then removes the path from its open handles, so a path no longer listed there can be
// locked again at once.
CTtyBridgeChannel::~CTtyBridgeChannel() {
    if (fd_ >= 0)
        ::close(fd_);
    if (onClose_)
        onClose_();
}

void CTtyBridgeChannel::MakeRaw(termios& settings) {
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    // CLOCAL makes the line ignore carrier, so a missing modem signal does not hang it up; without
    // CREAD nothing would be received.
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 1;  // with O_NONBLOCK: no data is EAGAIN, and 0 means hung up
    settings.c_cc[VTIME] = 0;
    ::cfsetispeed(&settings, B115200);
    ::cfsetospeed(&settings, B115200);
}

// Logs the loss the first time only, then returns kIoError so that callers can report and return
// in one statement. The flag is set even when the failing call had another cause, so use it just
// where the port is to be given up.
int CTtyBridgeChannel::HangUp(const char* what) {
    if (!hungUp_)
        WriteBridgeLog(log_, "tty driver: " + port_.path + " is gone (" + what + ")");
    hungUp_ = true;
    return bridge::kIoError;
}

// TCSANOW applies the settings without waiting for queued output. Only EIO marks the port as gone;
// another error, such as a rejected setting, fails this call and leaves the channel usable.
int CTtyBridgeChannel::Apply(const termios& settings) {
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0)
        return errno == EIO ? HangUp("set attributes") : bridge::kIoError;
    return bridge::kOk;
}

// Returns the line to 115200 8N1 without flow control and drops unread and unsent bytes. Baud
// rate, framing and flow control set earlier are lost, but the stored time-outs stay.
int CTtyBridgeChannel::DoResetDevice() {
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0)
        return HangUp("get attributes");
    MakeRaw(settings);
    ::tcflush(fd_, TCIOFLUSH);
    return Apply(settings);
}

int CTtyBridgeChannel::DoSetBaudRate(uint32_t baud) {
    const speed_t speed = SpeedOf(baud);
    termios settings{};
    // Checked before the port is touched, because B0 in termios is no speed but a request to hang
    // up the line.
    if (speed == B0)
        return bridge::kInvalidParameter;
    if (::tcgetattr(fd_, &settings) != 0)
        return HangUp("get attributes");
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    return Apply(settings);
}

int CTtyBridgeChannel::DoSetDataCharacteristics(uint8_t wordLength, uint8_t stopBits,
                                                uint8_t parity) {
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // Stop bits and parity are numbered as FTDI's library numbers them.
    if (wordLength < 5 || wordLength > 8 || (stopBits != 0 && stopBits != 2) || parity > 4)
        return bridge::kInvalidParameter;
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0)
        return HangUp("get attributes");
    // The settings come from the port and still hold the previous framing, so its bits are cleared
    // before new ones are added. Going from odd to even parity would otherwise leave PARODD set.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    // Word length 7 picks kSizes[2], which is CS7; the range check above keeps the index within 0
    // to 3.
    settings.c_cflag |= kSizes[wordLength - 5];
    if (stopBits == 2)
        settings.c_cflag |= CSTOPB;
    // CMSPAR makes the parity bit constant: 1 together with PARODD (mark), 0 without it (space).
    // Parity 0 adds no bits, so PARENB stays off.
    switch (parity) {
        case 1:
            settings.c_cflag |= PARENB | PARODD;
            break;  // odd
        case 2:
            settings.c_cflag |= PARENB;
            break;  // even
        case 3:
            settings.c_cflag |= PARENB | PARODD | CMSPAR;
            break;  // mark
        case 4:
            settings.c_cflag |= PARENB | CMSPAR;
            break;  // space
        default:
            break;
    }
    return Apply(settings);
}

int CTtyBridgeChannel::DoSetFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff) {
    constexpr uint16_t kNone = 0x0000, kRtsCts = 0x0100, kXonXoff = 0x0400;
    // Modes are exclusive: a combination such as 0x0500 is refused before anything changes.
    if (mode != kNone && mode != kRtsCts && mode != kXonXoff)
        return bridge::kNotSupported;
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0)
        return HangUp("get attributes");
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (mode == kRtsCts)
        settings.c_cflag |= CRTSCTS;
    // The two characters matter in this mode only. IXANY stays off, so output that was stopped
    // resumes on xon and not on just any byte.
    if (mode == kXonXoff) {
        settings.c_iflag |= IXON | IXOFF;
        settings.c_cc[VSTART] = xon;
        settings.c_cc[VSTOP] = xoff;
    }
    return Apply(settings);
}

// The kernel has no event or error character; switching them off is all there is to do.
int CTtyBridgeChannel::DoSetChars(uint8_t, uint8_t eventEnabled, uint8_t, uint8_t errorEnabled) {
    return eventEnabled || errorEnabled ? bridge::kNotSupported : bridge::kOk;
}

int CTtyBridgeChannel::DoSetEventNotification(uint32_t mask) {
    return mask == 0 ? bridge::kOk : bridge::kNotSupported;
}

// A pseudo-terminal has no modem lines, so this fails there; the port ignores it.
int CTtyBridgeChannel::ClearModemLine(int line) {
    // TIOCMBIC clears just the bits given in line, so dropping DTR leaves RTS as it was.
    return ::ioctl(fd_, TIOCMBIC, &line) == 0 ? bridge::kOk : bridge::kNotSupported;
}

int CTtyBridgeChannel::DoClearDtr() {
    return ClearModemLine(TIOCM_DTR);
}

int CTtyBridgeChannel::DoClearRts() {
    return ClearModemLine(TIOCM_RTS);
}

// Nothing is sent to the kernel; the values take effect at the next DoRead or DoWrite.
int CTtyBridgeChannel::DoSetTimeouts(uint32_t readMs, uint32_t writeMs) {
    readTimeoutMs_ = readMs;
    writeTimeoutMs_ = writeMs;
    return bridge::kOk;
}

int CTtyBridgeChannel::DoPurge(uint32_t mask) {
    const bool rx = mask & bridge::kPurgeRx, tx = mask & bridge::kPurgeTx;
    if (!rx && !tx)
        return bridge::kOk;
    // TCIFLUSH drops bytes received but not read, TCOFLUSH bytes written but not sent, and
    // TCIOFLUSH both.
    const int queue = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
    return ::tcflush(fd_, queue) == 0 ? bridge::kOk : HangUp("flush");
}

// Moves bytes with step (one read or write of what is left) until count are through; when the
// port would block it waits in poll for event, and at the deadline it succeeds with fewer.
template <typename Step>
int CTtyBridgeChannel::Transfer(short event, uint32_t timeoutMs, uint32_t count, uint32_t& done,
                                Step step) {
    // One deadline covers the whole transfer and is not extended by arriving bytes. If 4 of 10
    // bytes come within a 100 ms limit, the call ends with kOk and done at 4, so callers must
    // compare done with count. The count goes on from the value passed in and is also the buffer
    // offset.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < count) {
        const ssize_t n = step(done);
        if (n > 0) {
            done += static_cast<uint32_t>(n);
            continue;
        }
        // With VMIN at 1 an idle line gives EAGAIN, so a read of 0 bytes means the other end is
        // gone. A write of 0 bytes falls through to the wait instead.
        if (n == 0 && event == POLLIN)
            return HangUp("end of file");
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return HangUp(std::strerror(errno));
        // Checked after the attempt, so a time-out of 0 still moves whatever is ready and then
        // returns without waiting.
        const int waitMs = RemainingMs(deadline);
        if (waitMs == 0)
            return bridge::kOk;
        pollfd p{fd_, event, 0};
        const int ready = ::poll(&p, 1, waitMs);
        if (ready < 0 && errno != EINTR)
            return HangUp("poll");
        // Bytes that came before a hang-up are still read; the read after them ends the port.
        if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN))
            return HangUp("hang-up");
    }
    return bridge::kOk;
}

int CTtyBridgeChannel::DoRead(uint8_t* buffer, uint32_t count, uint32_t& received) {
    return Transfer(POLLIN, readTimeoutMs_, count, received,
                    [&](uint32_t done) { return ::read(fd_, buffer + done, count - done); });
}

int CTtyBridgeChannel::DoWrite(const uint8_t* buffer, uint32_t count, uint32_t& written) {
    // A read time-out of 0 is passed on as it is, but for a write it is replaced by 1000 ms.
    const uint32_t limitMs = writeTimeoutMs_ != 0 ? writeTimeoutMs_ : kDefaultWriteTimeoutMs;
    return Transfer(POLLOUT, limitMs, count, written,
                    [&](uint32_t done) { return ::write(fd_, buffer + done, count - done); });
}

int CTtyBridgeChannel::DoGetStatus(uint32_t& rxQueue, uint32_t& txQueue, uint32_t&) {
    pollfd p{fd_, POLLIN, 0};
    // A poll time of 0 only looks and never waits. A hang-up ends the port here even if unread
    // bytes remain, unlike in Transfer.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return HangUp("hang-up");
    int rx = 0, tx = 0;
    if (::ioctl(fd_, FIONREAD, &rx) != 0 || ::ioctl(fd_, TIOCOUTQ, &tx) != 0)
        return HangUp("queue status");
    rxQueue = static_cast<uint32_t>(rx);
    txQueue = static_cast<uint32_t>(tx);
    return bridge::kOk;
}

// The kernel's serial driver cannot drive CBUS pins; the fixture's reset line stays as it is.
int CTtyBridgeChannel::DoSetBitMode(uint8_t, uint8_t mode) {
    if (mode == bridge::kBitModeReset)
        return bridge::kOk;
    WriteBridgeLog(log_, "tty driver: " + port_.path +
                             " cannot pulse the fixture's reset line (CBUS bit-bang needs "
                             "the libftdi driver: --driver libftdi)");
    return bridge::kNotSupported;
}

// A USB reset through usbfs; needs write access to the bridge's node in /dev/bus/usb.
int CTtyBridgeChannel::DoCyclePort() {
    const auto bus = sysfs::ReadDecimal(port_.sysfsDevice + "/busnum");
    const auto device = sysfs::ReadDecimal(port_.sysfsDevice + "/devnum");
    // The limit of 999 keeps both numbers to three digits, as the node name needs: bus 1, device 7
    // gives /dev/bus/usb/001/007.
    if (port_.sysfsDevice.empty() || !bus || !device || *bus > 999 || *device > 999) {
        WriteBridgeLog(log_, "tty driver: " + port_.path +
                                 " is no USB device that can be reset; port not cycled");
        return bridge::kNotSupported;
    }
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", *bus, *device);
    const int usb = ::open(node, O_WRONLY | O_CLOEXEC);
    if (usb < 0 || ::ioctl(usb, USBDEVFS_RESET, 0) != 0) {
        // Logged before the close below, which could change the errno that the message reports.
        WriteBridgeLog(log_, std::string("tty driver: cannot reset ") + node + " (" + Errno() +
                                 "); port not cycled. Write access to it comes with the "
                                 "udev rule, or use --driver libftdi");
        if (usb >= 0)
            ::close(usb);
        return bridge::kNotSupported;
    }
    ::close(usb);
    hungUp_ = true;  // the bridge enumerates again; this descriptor is dead
    return bridge::kOk;
}

// ftdi_sio takes the low-latency flag as 1 ms; other values go through sysfs where writable.
int CTtyBridgeChannel::DoSetLatencyTimer(uint8_t ms) {
    if (!port_.sysfsPort.empty() &&
        sysfs::WriteAttribute(port_.sysfsPort + "/latency_timer", std::to_string(ms)))
        return bridge::kOk;
    serial_struct serial{};
    // The flag stands for 1 ms, so this way serves only 0 and 1; a value such as 16 needs the
    // sysfs attribute. The current structure is read first because TIOCSSERIAL writes it back as a
    // whole.
    if (ms <= 1 && ::ioctl(fd_, TIOCGSERIAL, &serial) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        if (::ioctl(fd_, TIOCSSERIAL, &serial) == 0)
            return bridge::kOk;
    }
    return bridge::kNotSupported;
}
