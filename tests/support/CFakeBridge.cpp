#include "CFakeBridge.h"

#include <algorithm>

namespace {
class CFakeChannel : public CBridgeChannel {
  public:
    explicit CFakeChannel(std::shared_ptr<SFakeBridgeState> state) : state_(std::move(state)) {
        state_->open = true;
    }
    ~CFakeChannel() override { state_->open = false; }
    uintptr_t Handle() const override { return 1; }

  protected:
    int Alive() const override { return bridge::kOk; }
    int DoResetDevice() override { return Call("ResetDevice"); }
    int DoSetBaudRate(uint32_t baud) override { return Call("SetBaudRate", baud); }
    int DoSetDataCharacteristics(uint8_t w, uint8_t s, uint8_t p) override {
        return Call("SetDataCharacteristics", w, s, p);
    }
    int DoSetFlowControl(uint16_t m, uint8_t on, uint8_t off) override {
        return Call("SetFlowControl", m, on, off);
    }
    int DoSetChars(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override {
        return Call("SetChars", a, b, c, d);
    }
    int DoSetEventNotification(uint32_t mask) override {
        return Call("SetEventNotification", mask);
    }
    int DoClearDtr() override { return Call("ClearDtr"); }
    int DoClearRts() override { return Call("ClearRts"); }
    int DoSetTimeouts(uint32_t r, uint32_t w) override { return Call("SetTimeouts", r, w); }
    int DoPurge(uint32_t mask) override { return Call("Purge", mask); }
    int DoRead(uint8_t* buffer, uint32_t count, uint32_t& received) override {
        received = 0;
        if (state_->failing.count("Read"))
            return bridge::kIoError;
        while (received < count && !state_->rx.empty()) {
            buffer[received++] = state_->rx.front();
            state_->rx.pop_front();
        }
        return bridge::kOk;
    }
    int DoWrite(const uint8_t* buffer, uint32_t count, uint32_t& written) override {
        written = 0;
        if (state_->failing.count("Write"))
            return bridge::kIoError;
        written = std::min(count, state_->writeLimit);
        state_->tx.insert(state_->tx.end(), buffer, buffer + written);
        state_->rx.insert(state_->rx.end(), state_->answer.begin(), state_->answer.end());
        state_->answer.clear();
        return bridge::kOk;
    }
    int DoGetStatus(uint32_t& rx, uint32_t& tx, uint32_t& events) override {
        rx = static_cast<uint32_t>(state_->rx.size());
        tx = events = 0;
        return state_->failing.count("GetStatus") ? bridge::kIoError : bridge::kOk;
    }
    int DoSetBitMode(uint8_t mask, uint8_t mode) override { return Call("SetBitMode", mask, mode); }
    int DoCyclePort() override { return Call("CyclePort"); }
    int DoSetLatencyTimer(uint8_t ms) override { return Call("SetLatencyTimer", ms); }

  private:
    template <typename... Args>
    int Call(const std::string& name, Args... args) {
        std::string line = name;
        ((line += " " + std::to_string(static_cast<unsigned>(args))), ...);
        state_->calls.push_back(line);
        return state_->failing.count(name) ? bridge::kIoError : bridge::kOk;
    }

    std::shared_ptr<SFakeBridgeState> state_;
};
}  // namespace

int CFakeBridgeDriver::CreateDeviceInfoList(uint32_t& count) {
    count = 1;
    return bridge::kOk;
}

int CFakeBridgeDriver::GetDeviceInfoList(std::vector<SBridgeDeviceInfo>& nodes) {
    nodes = {SBridgeDeviceInfo{state->open ? bridge::kFlagOpened : 0u, 0x04036001, "FAKE0001",
                               "Fake bridge", 0}};
    return bridge::kOk;
}

int CFakeBridgeDriver::OpenByIndex(uint32_t index, std::unique_ptr<CBridgeChannel>& channel) {
    ++state->openAttempts;
    if (index != 0 || state->failing.count("Open"))
        return bridge::kDeviceNotFound;
    ++state->opens;
    state->openedSerial = "#0";
    channel = std::make_unique<CFakeChannel>(state);
    return bridge::kOk;
}

int CFakeBridgeDriver::OpenBySerial(const std::string& serial,
                                    std::unique_ptr<CBridgeChannel>& channel) {
    ++state->openAttempts;
    if (state->failing.count("Open"))
        return bridge::kDeviceNotFound;
    ++state->opens;
    state->openedSerial = serial;
    channel = std::make_unique<CFakeChannel>(state);
    return bridge::kOk;
}
