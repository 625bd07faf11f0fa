#include "comm/CKVComm.h"
#include "comm/CommErrors.h"
#include "wire/ByteOrder.h"
#include "wire/CommandCodes.h"

namespace {
using telegram::kNodeController;
using telegram::kStartMain;

constexpr uint8_t kSerialReadCount = 32;
constexpr uint8_t kValueReadCount = 4;
constexpr uint16_t kCalibrationAddress = 0x0082;

struct SSerialLocation {
    uint8_t command;
    uint16_t address;
};

// Where each serial number is stored, by item.
constexpr SSerialLocation kSerialLocations[kSerialCount] = {
    {cmd::kReadEepromText, 0x00BF},  // fixture
    {cmd::kReadEepromText, 0x005F},  // controller
    {cmd::kReadEepromText, 0x007F},  // control panel
    {cmd::kReadEepromText, 0x009F},  // power supply
    {cmd::kReadMemory2, 0x001C},     // LED engine
    {cmd::kReadEepromText, 0x15EA},  // fan
};

}  // namespace

int CKVComm::ReadManufacturer(std::string& name) {
    name.clear();
    return Locked([&] {
        STelegram request = Request(kStartMain, cmd::kManufacturer, kNodeController), answer;
        const int rc = Exchange(request, answer);
        if (rc == err::kSuccess)
            name = DecodeText(answer, 0, kMaxTextChars);
        return rc;
    });
}

int CKVComm::ReadDescription(std::string& description) {
    description.clear();
    return Locked([&] {
        STelegram request = Request(kStartMain, cmd::kDescription, kNodeController), answer;
        const int rc = Exchange(request, answer);
        if (rc == err::kSuccess)
            description = DecodeText(answer, 0, kMaxTextChars);
        return rc;
    });
}

int CKVComm::ReadVersions(uint8_t node, SVersionAnswer& versions) {
    versions = {};
    return Locked([&] {
        STelegram request = Request(kStartMain, cmd::kVersions, node), answer;
        const int rc = Exchange(request, answer);
        return rc != err::kSuccess ? rc : DecodeVersions(answer, versions);
    });
}

int CKVComm::ReadVersionRecord(uint8_t node, std::array<uint8_t, 32>& record) {
    record.fill(0);
    return Locked([&] {
        STelegram request = Request(kStartMain, cmd::kVersionRecord, node), answer;
        const int rc = Exchange(request, answer);
        if (rc != err::kSuccess)
            return rc;
        const int decoded = DecodeBytes(answer, 0, record.data(), record.size());
        if (decoded != err::kSuccess)
            record.fill(0);
        return decoded;
    });
}

int CKVComm::ReadVersionInfo(uint16_t pgmId, SVersionInfoBlock& block) {
    block.Clear();
    return Locked([&] {
        STelegram request = Request(kStartMain, cmd::kVersionInfo, kNodeController,
                                    {LowByte(pgmId), HighByte(pgmId)});
        STelegram answer;
        int rc = Exchange(request, answer);
        if (rc == err::kSuccess)
            rc = DecodeBytes(answer, 0, block.bytes.data(), block.kSize);
        if (rc != err::kSuccess) {
            block.Clear();
            return rc;
        }
        block.Normalise();
        return rc;
    });
}

int CKVComm::ReadStoredText(uint8_t command, uint16_t address, std::string& text) {
    STelegram request = Request(kStartMain, command, kNodeController,
                                {LowByte(address), HighByte(address), kSerialReadCount});
    STelegram answer;
    const int rc = Exchange(request, answer);
    return rc != err::kSuccess ? rc : DecodeSerialText(answer, text);
}

int CKVComm::ReadSerialNumber(ESerial item, std::string& serial) {
    serial.clear();
    const auto index = static_cast<std::size_t>(item);
    if (index >= kSerialCount)
        return err::kCommon;
    const SSerialLocation& location = kSerialLocations[index];
    return Locked([&] { return ReadStoredText(location.command, location.address, serial); });
}

int CKVComm::ReadCalibrationValue(uint32_t& secondsSince1970) {
    secondsSince1970 = 0;
    return Locked([&] {
        STelegram request =
            Request(kStartMain, cmd::kReadMemory2, kNodeController,
                    {LowByte(kCalibrationAddress), HighByte(kCalibrationAddress), kValueReadCount});
        STelegram answer;
        const int rc = Exchange(request, answer);
        return rc != err::kSuccess ? rc : DecodeMemoryValue32(answer, secondsSince1970);
    });
}
