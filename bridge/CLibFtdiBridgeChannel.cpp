#include "bridge/CLibFtdiBridgeChannel.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kMinUsbTimeoutMs = 50;
}  // namespace

CLibFtdiBridgeChannel::CLibFtdiBridgeChannel(ftdi_context* ftdi, std::string name, uintptr_t handle,
                                             BridgeLog log, std::function<void()> onClose)
    : ftdi_(ftdi),
      name_(std::move(name)),
      handle_(handle),
      log_(std::move(log)),
      onClose_(std::move(onClose)) {}

CLibFtdiBridgeChannel::~CLibFtdiBridgeChannel() {
    ftdi_usb_close(ftdi_);  // releasing the interface lets ftdi_sio take the bridge again
    ftdi_free(ftdi_);
    if (onClose_)
        onClose_();
}

int CLibFtdiBridgeChannel::Result(int rc, const char* what) {
    if (rc >= 0)
        return bridge::kOk;
    WriteBridgeLog(log_, "libftdi driver: " + name_ + ": " + what + " failed (" +
                             ftdi_get_error_string(ftdi_) + ")");
    return bridge::kIoError;
}

int CLibFtdiBridgeChannel::DoResetDevice() {
    return Result(ftdi_usb_reset(ftdi_), "reset");
}

// libftdi multiplies the rate by 4 while its bit-bang flag is set, and CBUS mode sets that
// flag although CBUS bit-bang leaves the UART's clock alone. So the flag is set only for the
// modes that really clock the data pins while the rate is computed.
int CLibFtdiBridgeChannel::DoSetBaudRate(uint32_t baud) {
    if (baud == 0 || baud > 12000000)
        return bridge::kInvalidParameter;
    const unsigned char flag = ftdi_->bitbang_enabled;
    ftdi_->bitbang_enabled = bitMode_ == BITMODE_BITBANG || bitMode_ == BITMODE_SYNCBB;
    const int rc = ftdi_set_baudrate(ftdi_, static_cast<int>(baud));
    ftdi_->bitbang_enabled = flag;
    return rc == -1 ? bridge::kInvalidParameter : Result(rc, "baud rate");
}

int CLibFtdiBridgeChannel::DoSetDataCharacteristics(uint8_t wordLength, uint8_t stopBits,
                                                    uint8_t parity) {
    // FTDI's numbering of stop bits and parity is libftdi's too.
    if ((wordLength != 7 && wordLength != 8) || stopBits > 2 || parity > 4)
        return bridge::kInvalidParameter;
    return Result(ftdi_set_line_property(ftdi_, static_cast<ftdi_bits_type>(wordLength),
                                         static_cast<ftdi_stopbits_type>(stopBits),
                                         static_cast<ftdi_parity_type>(parity)),
                  "line properties");
}

int CLibFtdiBridgeChannel::DoSetFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff) {
    switch (mode) {
        case SIO_DISABLE_FLOW_CTRL:
        case SIO_RTS_CTS_HS:
        case SIO_DTR_DSR_HS:
            return Result(ftdi_setflowctrl(ftdi_, mode), "flow control");
        case SIO_XON_XOFF_HS:
            return Result(ftdi_setflowctrl_xonxoff(ftdi_, xon, xoff), "flow control");
        default:
            return bridge::kInvalidParameter;
    }
}

int CLibFtdiBridgeChannel::DoSetChars(uint8_t eventChar, uint8_t eventEnabled, uint8_t errorChar,
                                      uint8_t errorEnabled) {
    if (const int rc = Result(ftdi_set_event_char(ftdi_, eventChar, eventEnabled), "event char");
        rc != bridge::kOk)
        return rc;
    return Result(ftdi_set_error_char(ftdi_, errorChar, errorEnabled), "error char");
}

int CLibFtdiBridgeChannel::DoSetEventNotification(uint32_t mask) {
    return mask == 0 ? bridge::kOk : bridge::kNotSupported;
}

int CLibFtdiBridgeChannel::DoClearDtr() {
    return Result(ftdi_setdtr(ftdi_, 0), "DTR");
}

int CLibFtdiBridgeChannel::DoClearRts() {
    return Result(ftdi_setrts(ftdi_, 0), "RTS");
}

// A single USB transfer never waits longer than the read time-out (with a floor so a short
// time-out cannot starve it).
int CLibFtdiBridgeChannel::DoSetTimeouts(uint32_t readMs, uint32_t writeMs) {
    readTimeoutMs_ = readMs;
    ftdi_->usb_read_timeout = std::max<int>(static_cast<int>(readMs), kMinUsbTimeoutMs);
    ftdi_->usb_write_timeout = std::max<int>(static_cast<int>(writeMs), kMinUsbTimeoutMs);
    return bridge::kOk;
}

int CLibFtdiBridgeChannel::DoPurge(uint32_t mask) {
    if (mask & bridge::kPurgeRx) {
        if (const int rc = Result(ftdi_tciflush(ftdi_), "purge"); rc != bridge::kOk)
            return rc;
    }
    if (mask & bridge::kPurgeTx)
        return Result(ftdi_tcoflush(ftdi_), "purge");
    return bridge::kOk;
}

// libftdi's read returns 0 after about one latency period when nothing came, so this reads
// on until the deadline. Each round is one USB transfer that the bridge ends after its
// latency time: the loop waits on the bus, it does not spin.
int CLibFtdiBridgeChannel::DoRead(uint8_t* buffer, uint32_t count, uint32_t& received) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs_);
    while (received < count) {
        int n = ftdi_read_data(ftdi_, buffer + received, static_cast<int>(count - received));
        if (n == LIBUSB_ERROR_TIMEOUT)
            n = 0;  // nothing within one transfer; the deadline decides
        if (n < 0)
            return Result(n, "read");
        received += static_cast<uint32_t>(n);
        if (received < count && Clock::now() >= deadline)
            break;
    }
    return bridge::kOk;
}

int CLibFtdiBridgeChannel::DoWrite(const uint8_t* buffer, uint32_t count, uint32_t& written) {
    const int n = ftdi_write_data(ftdi_, buffer, static_cast<int>(count));
    if (n < 0)
        return Result(n, "write");
    written = static_cast<uint32_t>(n);
    return bridge::kOk;
}

// The chip has no queue query; what libftdi buffered is the receive queue, and reading the
// modem status tells whether the bridge is still there.
int CLibFtdiBridgeChannel::DoGetStatus(uint32_t& rxQueue, uint32_t&, uint32_t&) {
    unsigned short modem = 0;
    if (ftdi_poll_modem_status(ftdi_, &modem) < 0) {
        // The bridge no longer answers: unplugged. The port closes and opens it anew.
        WriteBridgeLog(log_, "libftdi driver: " + name_ + " is gone");
        gone_ = true;
        return bridge::kIoError;
    }
    rxQueue = ftdi_->readbuffer_remaining;
    return bridge::kOk;
}

int CLibFtdiBridgeChannel::DoSetBitMode(uint8_t mask, uint8_t mode) {
    if (const int rc = Result(ftdi_set_bitmode(ftdi_, mask, mode), "bit mode"); rc != bridge::kOk)
        return rc;
    bitMode_ = mode;
    return bridge::kOk;
}

// A USB reset: the bridge enumerates again and this handle is dead; the port opens anew.
int CLibFtdiBridgeChannel::DoCyclePort() {
    const int rc = libusb_reset_device(ftdi_->usb_dev);
    if (rc != 0 && rc != LIBUSB_ERROR_NOT_FOUND) {
        WriteBridgeLog(log_, "libftdi driver: " + name_ + ": USB reset failed (" +
                                 libusb_error_name(rc) + ")");
        return bridge::kIoError;
    }
    gone_ = true;
    return bridge::kOk;
}

int CLibFtdiBridgeChannel::DoSetLatencyTimer(uint8_t ms) {
    if (ms == 0)
        return bridge::kInvalidParameter;
    return Result(ftdi_set_latency_timer(ftdi_, ms), "latency timer");
}
