#include "comm/CKVComm.h"
#include "comm/CommErrors.h"
#include "wire/ByteOrder.h"
#include "wire/CommandCodes.h"

namespace {
using telegram::kNodeController;
using telegram::kStartMain;

constexpr int kNoIndexEcho = -1;
}  // namespace

int CKVComm::ReadDMXAddress(uint16_t& address) {
    address = 0;
    return Locked([&] {
        STelegram request = Request(kStartMain, cmd::kDmxAddress, kNodeController), answer;
        const int rc = Exchange(request, answer);
        return rc != err::kSuccess ? rc : DecodeWord(answer, 0, address);
    });
}

int CKVComm::WriteDMXAddress(uint16_t address, bool acknowledge) {
    return Locked([&] {
        STelegram request =
            Request(kStartMain, cmd::kDmxAddress, kNodeController,
                    {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                     static_cast<uint8_t>(acknowledge ? 1 : 0)});
        if (!acknowledge)
            return SendOnly(request);
        STelegram answer;
        const int rc = Exchange(request, answer);
        return rc != err::kSuccess ? rc : DecodeStatus(answer, cmd::kDmxAddress, 0);
    });
}

// Reads a mode and its name. The current mode (sub-command 0) is asked without data; an index
// is sent after the sub-command and must come back.
int CKVComm::ReadModeName(uint8_t command, uint8_t subCommand, int indexEcho, uint8_t& value,
                          std::string& name, int* footprint) {
    name.clear();
    if (footprint)
        *footprint = 0;
    STelegram request;
    if (subCommand == dmxcmd::kCurrentMode) {
        request = Request(kStartMain, command, kNodeController);
    } else if (indexEcho >= 0) {
        request = Request(kStartMain, command, kNodeController,
                          {subCommand, static_cast<uint8_t>(indexEcho)});
    } else {
        request = Request(kStartMain, command, kNodeController, {subCommand});
    }
    STelegram answer;
    int rc = Exchange(request, answer);
    if (rc == err::kSuccess)
        rc = DecodeNamedValue(answer, subCommand, indexEcho, value, name);
    if (rc == err::kSuccess && footprint)
        *footprint = DecodeFootprint(answer);
    return rc;
}

int CKVComm::ReadSubCommandValue(uint8_t command, uint8_t subCommand, uint8_t& value) {
    value = 0;
    return Locked([&] {
        STelegram request = Request(kStartMain, command, kNodeController, {subCommand}), answer;
        int rc = Exchange(request, answer);
        if (rc == err::kSuccess)
            rc = CheckSubCommandEcho(answer, subCommand);
        if (rc == err::kSuccess && answer.Length() < 2)
            rc = err::kTooLessData;
        if (rc == err::kSuccess)
            value = answer.Data()[1];
        return rc;
    });
}

int CKVComm::WriteSubCommandValue(uint8_t command, uint8_t subCommand, uint8_t value) {
    return Locked([&] {
        STelegram request = Request(kStartMain, command, kNodeController, {subCommand, value});
        STelegram answer;
        int rc = Exchange(request, answer);
        if (rc == err::kSuccess)
            rc = CheckSubCommandEcho(answer, subCommand);
        return rc != err::kSuccess ? rc : DecodeStatus(answer, command, 1);
    });
}

int CKVComm::ReadDMXMode(uint8_t& mode, std::string& name, int& footprint) {
    mode = 0;
    return Locked([&] {
        return ReadModeName(cmd::kDmxModes, dmxcmd::kCurrentMode, kNoIndexEcho, mode, name,
                            &footprint);
    });
}

int CKVComm::WriteDMXMode(uint8_t mode) {
    return WriteSubCommandValue(cmd::kDmxModes, dmxcmd::kSetMode, mode);
}

int CKVComm::ReadDMXModeCount(uint8_t& count) {
    return ReadSubCommandValue(cmd::kDmxModes, dmxcmd::kModeCount, count);
}

int CKVComm::ReadDMXModeInfo(uint8_t index, std::string& name, int& footprint) {
    return Locked([&] {
        uint8_t echoed = 0;
        return ReadModeName(cmd::kDmxModes, dmxcmd::kModeInfo, index, echoed, name, &footprint);
    });
}

int CKVComm::ReadDMXModesVersion(uint16_t& version) {
    version = 0;
    return Locked([&] {
        STelegram request =
            Request(kStartMain, cmd::kDmxModes, kNodeController, {dmxcmd::kModesVersion});
        STelegram answer;
        int rc = Exchange(request, answer);
        if (rc == err::kSuccess)
            rc = CheckSubCommandEcho(answer, dmxcmd::kModesVersion);
        if (rc == err::kSuccess && answer.Length() < 3)
            rc = err::kTooLessData;
        if (rc == err::kSuccess)
            version = ReadBe16(answer.Data() + 1);
        return rc;
    });
}

int CKVComm::ReadSignalLossMode(uint8_t& mode, std::string& name) {
    mode = 0;
    return Locked([&] {
        return ReadModeName(cmd::kDmxModes, dmxcmd::kCurrentSignalLoss, kNoIndexEcho, mode, name,
                            nullptr);
    });
}

int CKVComm::WriteSignalLossMode(uint8_t mode) {
    return WriteSubCommandValue(cmd::kDmxModes, dmxcmd::kSetSignalLoss, mode);
}

int CKVComm::ReadSignalLossModeCount(uint8_t& count) {
    return ReadSubCommandValue(cmd::kDmxModes, dmxcmd::kSignalLossCount, count);
}

int CKVComm::ReadSignalLossModeName(uint8_t index, std::string& name) {
    return Locked([&] {
        uint8_t echoed = 0;
        return ReadModeName(cmd::kDmxModes, dmxcmd::kSignalLossName, index, echoed, name, nullptr);
    });
}

int CKVComm::ReadFanMode(uint8_t& mode, std::string& name) {
    mode = 0;
    return Locked([&] {
        return ReadModeName(cmd::kFanModes, fancmd::kCurrentMode, kNoIndexEcho, mode, name,
                            nullptr);
    });
}

int CKVComm::WriteFanMode(uint8_t mode) {
    return WriteSubCommandValue(cmd::kFanModes, fancmd::kSetMode, mode);
}

int CKVComm::ReadFanModeCount(uint8_t& count) {
    return ReadSubCommandValue(cmd::kFanModes, fancmd::kModeCount, count);
}

int CKVComm::ReadFanModeName(uint8_t index, std::string& name) {
    name.clear();
    return Locked([&] {
        // The fan mode answer does not echo the index.
        STelegram request =
            Request(kStartMain, cmd::kFanModes, kNodeController, {fancmd::kModeName, index});
        STelegram answer;
        int rc = Exchange(request, answer);
        uint8_t echoed = 0;
        if (rc == err::kSuccess)
            rc = DecodeNamedValue(answer, fancmd::kModeName, kNoIndexEcho, echoed, name);
        return rc;
    });
}
