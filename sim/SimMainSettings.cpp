// The main program's DMX address, DMX and signal-loss modes and fan modes.
#include "sim/CSimFixture.h"
#include "sim/SimWire.h"
#include "wire/ByteOrder.h"

namespace {

constexpr uint8_t kStatusOk = 0;
constexpr uint8_t kStatusInvalidValue = 253;
constexpr uint16_t kLastDmxAddress = 512;

// Sub-command echo, index echo, name with its NUL, then the footprint high byte first.
std::vector<uint8_t> ModeAnswer(uint8_t sub, int index, const SSimDmxMode* mode) {
    // Without a mode the answer is three bytes: the two echoes and an empty name. A mode named Std
    // with footprint 260 takes 3 + 5 = 8 bytes: sub, index, the three letters, 00, then 01 04.
    std::vector<uint8_t> data;
    data.reserve(mode != nullptr ? mode->name.size() + 5 : 3);
    data.push_back(sub);
    data.push_back(static_cast<uint8_t>(index));
    if (mode == nullptr) {
        data.push_back(0);
        return data;
    }
    for (char c : mode->name)
        data.push_back(static_cast<uint8_t>(c));
    data.push_back(0);
    // An unset footprint is left out altogether, not sent as 0, so the answer then ends at the
    // NUL. NameAnswer relies on this for names that have no footprint.
    if (mode->footprint) {
        data.push_back(static_cast<uint8_t>(*mode->footprint >> 8));
        data.push_back(static_cast<uint8_t>(*mode->footprint));
    }
    return data;
}

std::vector<uint8_t> NameAnswer(uint8_t sub, int index, const std::vector<std::string>& names,
                                int first) {
    // The caller's first is the number of the first name: 1 for signal-loss modes, 0 for fan
    // modes. Index 1 therefore picks names[0] in the one case and names[1] in the other. An index
    // outside the list gives the empty-name answer.
    const int at = index - first;
    if (at < 0 || at >= static_cast<int>(names.size()))
        return ModeAnswer(sub, index, nullptr);
    const SSimDmxMode mode{names[static_cast<std::size_t>(at)], std::nullopt};
    return ModeAnswer(sub, index, &mode);
}

// Sets a mode from [first, first + count) and tells the status.
uint8_t SetMode(int& current, int wanted, int first, std::size_t count) {
    // With first 1 and count 3 the values 1 to 3 pass, with first 0 the values 0 to 2. A refused
    // value leaves the current mode as it was, and an empty list refuses every value.
    if (wanted < first || wanted >= first + static_cast<int>(count))
        return kStatusInvalidValue;
    current = wanted;
    return kStatusOk;
}

}  // namespace

bool CSimFixture::HandleMainSettings(const STelegram& r) {
    switch (r.Command()) {
        case simwire::kDmxAddress: {
            if (!MainAtLeast(1, 65, 2))
                return false;
            const uint8_t* d = r.Data();
            // A request without data is a read. With data it is a write: a little-endian word,
            // then the flag that asks for an answer.
            if (r.Length() == 0) {
                std::vector<uint8_t> data(2);
                WriteLe16(data.data(), dmxAddress_);
                Answer(simwire::kAnswerMain, r.Command(), r.Address(), data);
                return true;
            }
            const uint16_t address = ReadLe16(d);
            const bool valid = address >= 1 && address <= kLastDmxAddress;
            if (valid)
                dmxAddress_ = address;
            // With flag 0 nothing is sent, so an address such as 513 is then dropped without a
            // word. True is still returned, or HandleMain would answer the command as unknown.
            if (d[2] != 0)
                Answer(simwire::kAnswerMain, r.Command(), r.Address(),
                       {valid ? kStatusOk : kStatusInvalidValue});
            return true;
        }
        case simwire::kDmxModes:
            return HandleDmxModes(r);
        case simwire::kFanModes:
            return HandleFanModes(r);
        default:
            return false;
    }
}

bool CSimFixture::HandleDmxModes(const STelegram& r) {
    const uint8_t sub = r.Length() == 0 ? simwire::kDmxCurrentMode : r.Data()[0];
    const bool withArgument = sub == simwire::kDmxSetMode || sub == simwire::kDmxModeInfo ||
                              sub == simwire::kDmxSetSignalLoss ||
                              sub == simwire::kDmxSignalLossName;
    // The version gates compare sub-command numbers and so depend on the order of the constants:
    // the mode group up to kDmxModeInfo, then kDmxModesVersion, then the signal-loss group from
    // kDmxCurrentSignalLoss to kDmxSignalLossName. They must stay ahead of the switch, because its
    // default stands for the last of these.
    if (sub <= simwire::kDmxModeInfo && !MainAtLeast(1, 65, 2))
        return false;
    if (sub == simwire::kDmxModesVersion && !MainAtLeast(1, 66, 9))
        return false;
    if (sub >= simwire::kDmxCurrentSignalLoss && !MainAtLeast(1, 74, 0))
        return false;
    if (sub > simwire::kDmxSignalLossName)
        return false;
    const int argument = withArgument ? r.Data()[1] : 0;
    const auto& modes = scenario_.dmxModes;
    // Modes count from 1, so index 0 or one past the list gives nullptr, which ModeAnswer turns
    // into an empty name. The pointer refers to the scenario's own list and is used only within
    // this call.
    const auto modeAt = [&modes](int index) -> const SSimDmxMode* {
        if (index < 1 || index > static_cast<int>(modes.size()))
            return nullptr;
        return &modes[static_cast<std::size_t>(index - 1)];
    };
    const auto& lossModes = scenario_.signalLossModes;
    std::vector<uint8_t> data;
    switch (sub) {
        case simwire::kDmxCurrentMode:
            data = ModeAnswer(sub, dmxMode_, modeAt(dmxMode_));
            break;
        case simwire::kDmxSetMode:
            data = {sub, SetMode(dmxMode_, argument, 1, modes.size())};
            break;
        case simwire::kDmxModeCount:
            // The count travels in one byte. The scenario reader keeps the list to 255 modes, as
            // 256 would be sent as 0.
            data = {sub, static_cast<uint8_t>(modes.size())};
            break;
        case simwire::kDmxModeInfo:
            data = ModeAnswer(sub, argument, modeAt(argument));
            break;
        case simwire::kDmxModesVersion:
            data = {sub, static_cast<uint8_t>(scenario_.dmxModesVersion >> 8),
                    static_cast<uint8_t>(scenario_.dmxModesVersion)};
            break;
        case simwire::kDmxCurrentSignalLoss:
            data = NameAnswer(sub, signalLossMode_, lossModes, 1);
            break;
        case simwire::kDmxSetSignalLoss:
            data = {sub, SetMode(signalLossMode_, argument, 1, lossModes.size())};
            break;
        case simwire::kDmxSignalLossCount:
            data = {sub, static_cast<uint8_t>(lossModes.size())};
            break;
        default:  // simwire::kDmxSignalLossName
            data = NameAnswer(sub, argument, lossModes, 1);
            break;
    }
    Answer(simwire::kAnswerMain, r.Command(), r.Address(), data);
    return true;
}

bool CSimFixture::HandleFanModes(const STelegram& r) {
    if (!MainAtLeast(1, 67, 0))
        return false;
    const uint8_t sub = r.Length() == 0 ? simwire::kFanCurrentMode : r.Data()[0];
    // Refused ahead of the switch, so that its default is reached by kFanModeName alone.
    if (sub > simwire::kFanModeName)
        return false;
    const bool withArgument = sub == simwire::kFanSetMode || sub == simwire::kFanModeName;
    const int argument = withArgument ? r.Data()[1] : 0;
    const auto& modes = scenario_.fanModes;
    std::vector<uint8_t> data;
    switch (sub) {
        case simwire::kFanCurrentMode:
            data = NameAnswer(sub, fanMode_, modes, 0);
            break;
        case simwire::kFanSetMode:
            data = {sub, SetMode(fanMode_, argument, 0, modes.size())};
            break;
        case simwire::kFanModeCount:
            data = {sub, static_cast<uint8_t>(modes.size())};
            break;
        default:  // simwire::kFanModeName
            data = NameAnswer(sub, argument, modes, 0);
            break;
    }
    Answer(simwire::kAnswerMain, r.Command(), r.Address(), data);
    return true;
}
