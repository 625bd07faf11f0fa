#include <algorithm>
#include <bit>
#include <cstring>

#include "comm/CKVComm.h"
#include "comm/CPortSettingsScope.h"
#include "comm/CommErrors.h"
#include "wire/ByteOrder.h"
#include "wire/CommandCodes.h"

namespace {
using telegram::kNodeController;
using telegram::kStartMain;

constexpr const char* kLineBreak = "\r\n";

}  // namespace

int CKVComm::ReadLogLine(uint8_t command, uint16_t line, std::string& text) {
    STelegram request =
        Request(kStartMain, command, kNodeController, {LowByte(line), HighByte(line)});
    STelegram answer;
    const int rc = Exchange(request, answer);
    text = rc == err::kSuccess ? DecodeText(answer, 0) : std::string();
    return rc;
}

int CKVComm::ReadMultiLineLog(uint8_t command, uint16_t line, std::string& text,
                              const CancelCheck& cancelled) {
    text.clear();
    if (line != 0)
        return Locked([&] { return ReadLogLine(command, line, text); });
    for (uint16_t next = 1; next <= kMultiLineLogLast && !(cancelled && cancelled()); ++next) {
        // Line by line, so other users of the connection get their turn in between.
        std::string lineText;
        const int rc = Locked([&] { return ReadLogLine(command, next, lineText); });
        if (rc != err::kSuccess)
            return rc;
        if (lineText == kLogEndMarker)
            break;
        text += lineText;
        text += kLineBreak;
    }
    return err::kSuccess;
}

int CKVComm::ReadServiceLog(uint16_t line, std::string& text, const CancelCheck& cancelled) {
    return ReadMultiLineLog(cmd::kServiceLog, line, text, cancelled);
}

int CKVComm::ReadDebugLog(uint16_t line, std::string& text, const CancelCheck& cancelled) {
    return ReadMultiLineLog(cmd::kDebugLog, line, text, cancelled);
}

int CKVComm::ReadErrorLog(std::string& text, const CancelCheck& cancelled) {
    text.clear();
    return Locked([&] {
        CPortSettingsScope settings(Interface());
        if (settings.SavedTimeout() < kErrorLogTimeoutLimitMs)
            settings.SetTimeout(kErrorLogTimeoutMs);
        for (uint16_t next = 0; !(cancelled && cancelled()); next = 1) {
            STelegram request = Request(kStartMain, cmd::kErrorLog, kNodeController,
                                        {LowByte(next), HighByte(next)});
            STelegram answer;
            const int rc = Exchange(request, answer);
            if (rc != err::kSuccess)
                return rc;
            if (answer.Length() == 0)
                return err::kSuccess;
            text += DecodeText(answer, 0);
            text += kLineBreak;
        }
        return err::kSuccess;
    });
}

int CKVComm::ReadOldErrorLog(std::string& text, const CancelCheck& cancelled) {
    text.clear();
    return Locked([&] {
        for (uint8_t entry = 0; entry < kOldErrorLogEntries && !(cancelled && cancelled());
             ++entry) {
            STelegram request = Request(kStartMain, cmd::kOldErrorLog, kNodeController, {entry});
            STelegram answer;
            const int rc = Exchange(request, answer);
            if (rc != err::kSuccess)
                return rc;
            text += DecodeText(answer, 0, kOldErrorLogEntryChars);
        }
        return err::kSuccess;
    });
}

int CKVComm::WriteFixtureLog(const std::string& text) {
    return Locked([&] {
        const std::size_t chars = std::min(strnlen(text.c_str(), text.size()), kFixtureLogMaxChars);
        uint8_t data[kFixtureLogMaxChars + 1] = {};
        std::memcpy(data, text.data(), chars);
        STelegram request =
            Request(kStartMain, cmd::kWriteFixtureLog, kNodeController, data, chars + 1);
        STelegram answer;
        const int rc = Exchange(request, answer);
        return rc != err::kSuccess ? rc : DecodeStatus(answer, cmd::kWriteFixtureLog, 0);
    });
}

int CKVComm::ResetToFactoryDefaults(uint16_t guardWord1, uint16_t guardWord2) {
    return Locked([&] {
        STelegram request = Request(
            kStartMain, cmd::kFactoryReset, kNodeController,
            {LowByte(guardWord1), HighByte(guardWord1), LowByte(guardWord2), HighByte(guardWord2)});
        STelegram answer;
        const int rc = Exchange(request, answer);
        return rc != err::kSuccess ? rc : DecodeStatus(answer, cmd::kFactoryReset, 0);
    });
}

int CKVComm::SetIdentify(bool on) {
    return Locked([&] {
        STelegram request = Request(kStartMain, cmd::kIdentify, kNodeController,
                                    {static_cast<uint8_t>(on ? 1 : 0)});
        return SendOnly(request);
    });
}

int CKVComm::SetLightOutput(float value1, float value2) {
    return Locked([&] {
        uint8_t data[8];
        // IEEE 754 single precision, little-endian.
        WriteLe32(data, std::bit_cast<uint32_t>(value1));
        WriteLe32(data + 4, std::bit_cast<uint32_t>(value2));
        STelegram request =
            Request(kStartMain, cmd::kLightOutput, kNodeController, data, sizeof data);
        return SendOnly(request);
    });
}

int CKVComm::EndOldIdentify(uint16_t value) {
    return Locked([&] {
        STelegram request = Request(kStartMain, cmd::kOldIdentifyEnd, kNodeController,
                                    {LowByte(value), HighByte(value)});
        STelegram answer;
        return Exchange(request, answer);
    });
}
