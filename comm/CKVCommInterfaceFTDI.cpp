#include "CKVCommInterfaceFTDI.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "comm/CommErrors.h"
#include "comm/TickCount.h"
#include "wire/Telegram.h"

namespace {
void SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
}  // namespace

CKVCommInterfaceFTDI::CKVCommInterfaceFTDI(std::shared_ptr<CBridgeDriver> driver)
    : driver_(std::move(driver)) {}

CKVCommInterfaceFTDI::~CKVCommInterfaceFTDI() {
    Close();
}

int CKVCommInterfaceFTDI::SetPortParameters(uint32_t baudRate, uint8_t wordLength, uint8_t parity,
                                            uint8_t stopBits) {
    baudRate_ = baudRate;
    wordLength_ = wordLength;
    parity_ = parity;
    stopBits_ = stopBits;
    return channel_ ? Configure() : err::kSuccess;
}

int CKVCommInterfaceFTDI::SetPortName(const std::string& serialNumber) {
    const bool reopen = channel_ && serialNumber != serialNumber_;
    if (reopen)
        Close();
    serialNumber_ = serialNumber;
    deviceIndex_ = -1;
    if (reopen)
        Open();
    return err::kSuccess;
}

int CKVCommInterfaceFTDI::SetTimeout(uint32_t milliseconds) {
    CKVCommInterface::SetTimeout(milliseconds);
    if (channel_) {
        // The driver's own status goes back unchanged.
        const int status = channel_->SetTimeouts(milliseconds, milliseconds);
        if (status != bridge::kOk)
            return status;
    }
    return err::kSuccess;
}

int CKVCommInterfaceFTDI::Open() {
    const int status = deviceIndex_ != -1
                           ? driver_->OpenByIndex(static_cast<uint32_t>(deviceIndex_), channel_)
                           : driver_->OpenBySerial(serialNumber_, channel_);
    if (status != bridge::kOk || !channel_) {
        channel_.reset();
        return err::kPortOpenFailed;
    }
    return Configure();
}

int CKVCommInterfaceFTDI::Close() {
    channel_.reset();
    return err::kSuccess;
}

bool CKVCommInterfaceFTDI::IsOpen() {
    if (!channel_)
        return false;
    uint32_t rx = 0, tx = 0, events = 0;
    if (channel_->GetStatus(rx, tx, events) != bridge::kOk) {
        // Closed, so the next command reports -11 and the device can open it again.
        Close();
        return false;
    }
    return true;
}

int CKVCommInterfaceFTDI::Configure() {
    if (channel_->ResetDevice() != bridge::kOk)
        return err::kFtdiResetFailed;
    if (channel_->SetBaudRate(baudRate_) != bridge::kOk ||
        channel_->SetDataCharacteristics(wordLength_, stopBits_, parity_) != bridge::kOk ||
        channel_->SetFlowControl(0, 0, 0) != bridge::kOk ||
        channel_->SetChars(0, 0, 0, 0) != bridge::kOk) {
        return err::kPortInvalidSettings;
    }
    // Best effort: a port without modem lines (a pseudo-terminal) still works.
    (void)channel_->SetEventNotification(0);
    (void)channel_->ClearDtr();
    (void)channel_->ClearRts();
    (void)channel_->SetTimeouts(Timeout(), Timeout());
    // Short answers otherwise wait up to the bridge's default 16 ms before they are sent on.
    (void)channel_->SetLatencyTimer(kLatencyTimerMs);
    (void)channel_->Purge(bridge::kPurgeRx | bridge::kPurgeTx);
    return err::kSuccess;
}

int CKVCommInterfaceFTDI::ReadExactly(uint8_t* buffer, uint32_t count) {
    uint32_t received = 0;
    if (channel_->Read(buffer, count, received) != bridge::kOk)
        return err::kPortReadFailed;
    return received < count ? err::kPortTimeout : err::kSuccess;
}

// What the bridge holds now is in its receive queue, so the read does not wait.
void CKVCommInterfaceFTDI::TakeUnasked(std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint32_t rx = 0, tx = 0, events = 0;
    if (!channel_ || channel_->GetStatus(rx, tx, events) != bridge::kOk || rx == 0)
        return;
    bytes.resize(std::min(rx, kMaxUnaskedBytes));
    uint32_t received = 0;
    if (channel_->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), received) != bridge::kOk)
        received = 0;
    bytes.resize(received);
}

int CKVCommInterfaceFTDI::ReceiveRawTelegram(STelegram& answer) {
    if (!channel_)
        return err::kPortNotOpen;
    const uint64_t deadline = SystemTickCountMs() + Timeout();
    for (;;) {
        const int rc = ReadExactly(&answer.Start(), 1);
        if (rc != err::kSuccess)
            return rc;
        if (telegram::IsAnswerStart(answer.Start()))
            break;
        if (SystemTickCountMs() > deadline)
            return err::kPortSkipTimeout;
    }
    int rc = ReadExactly(&answer.Command(), 3);
    if (rc != err::kSuccess)
        return rc;
    rc = ReadExactly(answer.Data(), answer.Length() + 1u);
    if (rc != err::kSuccess)
        return rc;
    return answer.ChecksumValid() ? err::kSuccess : err::kPortChecksum;
}

int CKVCommInterfaceFTDI::SendRawTelegram(STelegram& request) {
    if (!channel_)
        return err::kPortNotOpen;
    request.Seal();
    const uint32_t size = static_cast<uint32_t>(request.Size());
    uint32_t written = 0;
    if (channel_->Write(request.bytes.data(), size, written) != bridge::kOk)
        return err::kPortWriteFailed;
    return written < size ? err::kPortTimeout : err::kSuccess;
}

int CKVCommInterfaceFTDI::CyclePort() {
    if (!channel_)
        return err::kPortNotOpen;
    return channel_->CyclePort() == bridge::kOk ? err::kSuccess : err::kFtdiCyclePortFailed;
}

int CKVCommInterfaceFTDI::RestartPulse() {
    if (!channel_)
        return err::kPortNotOpen;
    if (channel_->SetBitMode(kCbusResetMask, bridge::kBitModeCbus) != bridge::kOk)
        return err::kFtdiSetBitModeFailed;
    SleepMs(kRestartPulseMs);
    if (channel_->SetBitMode(kCbusReleaseMask, bridge::kBitModeCbus) != bridge::kOk)
        return err::kFtdiSetBitModeFailed;
    SleepMs(kRestartPulseMs);
    return Configure();
}
