#include "AnswerDecoders.h"

#include <algorithm>
#include <cstring>

#include "comm/CommErrors.h"
#include "wire/ByteOrder.h"
#include "wire/CommandCodes.h"
#include "wire/FixtureText.h"

namespace {
constexpr uint8_t kSerialEmptyMark = 0xFF;
constexpr std::size_t kSerialTextOffset = 2;  // after the address echo
}  // namespace

std::string DecodeText(const STelegram& answer, std::size_t offset, std::size_t maxChars) {
    const std::size_t length = answer.Length();
    if (offset >= length)
        return {};
    const char* begin = reinterpret_cast<const char*>(answer.Data() + offset);
    const std::size_t available = std::min(length - offset, maxChars);
    const std::size_t size = strnlen(begin, available);
    // Cut when the text goes on past maxChars.
    const bool cut = size == maxChars && offset + size < length && begin[size] != '\0';
    return FixtureTextToUtf8({begin, size}, cut);
}

int StatusToResult(uint8_t command, uint8_t status) {
    if (command == cmd::kStatus8A || command == cmd::kStatus8B)
        return status == 0 ? err::kSuccess : err::kCommon;
    const bool eepromWrite = command == cmd::kWriteEeprom63 || command == cmd::kWriteEeprom64;
    switch (status) {
        case 0:
            return err::kSuccess;
        case 251:
            return err::kInvalidPassword;
        case 252:
            return err::kTooLessData;
        case 253:
            if (command == cmd::kProtocolVersion)
                return err::kInvalidProtocolVersion;
            if (eepromWrite)
                return err::kEepromInvalidAddress;
            if (command == cmd::kIndexed8F)
                return err::kInvalidIndex;
            return err::kInvalidValue;
        case 254:
            return err::kReadOnlyParameter;
        case 255:
            return command == cmd::kReinitCrc ? err::kReinitFailed : err::kEepromVerify;
        default:
            return eepromWrite ? err::kEepromWrite : err::kCommon;
    }
}

int DecodeStatus(const STelegram& answer, uint8_t command, std::size_t offset) {
    if (answer.Length() <= offset)
        return err::kTooLessData;
    return StatusToResult(command, answer.Data()[offset]);
}

int DecodeBytes(const STelegram& answer, std::size_t offset, uint8_t* out, std::size_t count) {
    if (answer.Length() < offset + count)
        return err::kTooLessData;
    std::memcpy(out, answer.Data() + offset, count);
    return err::kSuccess;
}

int DecodeWord(const STelegram& answer, std::size_t offset, uint16_t& value) {
    if (answer.Length() < offset + 2)
        return err::kTooLessData;
    value = ReadLe16(answer.Data() + offset);
    return err::kSuccess;
}

int DecodeVersions(const STelegram& answer, SVersionAnswer& versions) {
    versions = {};
    const uint8_t length = answer.Length();
    if (length < 8)
        return err::kTooLessData;
    const uint8_t* d = answer.Data();
    versions.hardware = ReadLe16(d);
    versions.primaryBootloader = ReadLe16(d + 2);
    versions.secondaryBootloader = ReadLe16(d + 4);
    if (length >= 9) {
        versions.mainMajor = d[6];
        versions.mainMinor = d[8];
        versions.mainBuild = d[7];
        versions.mainBuildSent = true;
    } else {
        versions.mainMajor = d[7];
        versions.mainMinor = d[6];
    }
    return err::kSuccess;
}

int DecodeSerialText(const STelegram& answer, std::string& text) {
    text.clear();
    if (answer.Length() < kSerialTextOffset)
        return err::kTooLessData;
    if (answer.Length() > kSerialTextOffset && answer.Data()[kSerialTextOffset] == kSerialEmptyMark)
        return err::kSuccess;
    text = DecodeText(answer, kSerialTextOffset, kMaxTextChars);
    return err::kSuccess;
}

int DecodeMemoryValue32(const STelegram& answer, uint32_t& value) {
    value = 0;
    if (answer.Length() < kSerialTextOffset + 4)
        return err::kTooLessData;
    value = ReadLe32(answer.Data() + kSerialTextOffset);
    return err::kSuccess;
}

int CheckSubCommandEcho(const STelegram& answer, uint8_t subCommand) {
    if (answer.Length() < 1 || answer.Data()[0] != subCommand)
        return err::kInvalidMessage;
    return err::kSuccess;
}

int DecodeNamedValue(const STelegram& answer, uint8_t subCommand, int indexEcho, uint8_t& value,
                     std::string& name) {
    int rc = CheckSubCommandEcho(answer, subCommand);
    if (rc != err::kSuccess)
        return rc;
    if (answer.Length() < 2)
        return err::kTooLessData;
    value = answer.Data()[1];
    if (indexEcho >= 0 && value != indexEcho)
        return err::kNotPlausible;
    name = DecodeText(answer, 2, kMaxTextChars);
    return err::kSuccess;
}

int DecodeFootprint(const STelegram& answer) {
    const std::size_t length = answer.Length();
    const uint8_t* d = answer.Data();
    if (length <= 2)
        return 0;
    const void* nul = std::memchr(d + 2, 0, length - 2);
    if (nul == nullptr)
        return 0;
    const std::size_t at = static_cast<const uint8_t*>(nul) - d + 1;
    if (at + 2 > length)
        return 0;
    return ReadBe16(d + at);
}

int DecodeRunningProgram(const STelegram& answer, uint16_t& pgmId) {
    if (answer.Command() != cmd::kBootloaderAnswer || answer.Length() < 1 ||
        answer.Data()[0] != bootcmd::kRunningProgram)
        return err::kInvalidMessage;
    if (answer.Length() < 4)
        return err::kTooLessData;
    pgmId = ReadLe16(answer.Data() + 2);
    return err::kSuccess;
}

int DecodeVersionChunk(const STelegram& answer, uint8_t expectedChunk, SVersionInfoBlock& block,
                       std::size_t& filled, std::size_t& chunkBytes) {
    const std::size_t length = answer.Length();
    if (length < 2)
        return err::kTooLessData;
    if (answer.Data()[0] != bootcmd::kVersionInfoNext)
        return err::kInvalidMessage;
    if (answer.Data()[1] != expectedChunk)
        return err::kNotPlausible;
    chunkBytes = length - 2;
    const std::size_t take = std::min(chunkBytes, SVersionInfoBlock::kSize - filled);
    std::memcpy(block.bytes.data() + filled, answer.Data() + 2, take);
    filled += take;
    return err::kSuccess;
}

int DecodeProgrammingStatus(const STelegram& answer, EProgrammingStep& step, uint8_t& value) {
    step = EProgrammingStep::kEnded;
    if (answer.Command() != cmd::kBootloaderAnswer)
        return err::kInvalidMessage;
    if (answer.Length() < 2)
        return err::kTooLessData;
    value = answer.Data()[1];
    switch (answer.Data()[0]) {
        case bootcmd::kDone:
            switch (value) {
                case 0:
                    return err::kSuccess;
                case 1:
                    return err::kProgrammingFailed;
                case 2:
                    return err::kProgrammingNoResponse;
                case 3:
                    return err::kBootloaderFailure;
                case 4:
                    return err::kProgrammingInitFailed;
                default:
                    return err::kCommon;
            }
        case bootcmd::kPrepare:
            return value == 1 ? err::kInvalidPgmId : err::kProgrammingFailed;
        case bootcmd::kBlock:
            step = EProgrammingStep::kGoesOn;
            return err::kSuccess;
        default:
            return err::kInvalidMessage;
    }
}
