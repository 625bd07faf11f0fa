#include <algorithm>
#include <cmath>

#include "comm/CKVComm.h"
#include "comm/CommErrors.h"
#include "wire/ByteOrder.h"
#include "wire/CommandCodes.h"

namespace {
using telegram::kStartMain;

constexpr std::size_t kMaxArrayValues = 255 / 2;

}  // namespace

int CKVComm::WriteValue36(uint32_t value, bool acknowledge, uint8_t node) {
    return Locked([&] {
        uint8_t data[5];
        WriteLe32(data, value);
        data[4] = acknowledge ? 1 : 0;
        STelegram request = Request(kStartMain, cmd::kValue36, node, data, sizeof data);
        if (!acknowledge)
            return SendOnly(request);
        STelegram answer;
        const int rc = Exchange(request, answer);
        return rc != err::kSuccess ? rc : DecodeStatus(answer, cmd::kValue36, 0);
    });
}

int CKVComm::ReadValue5C(uint32_t& value, uint8_t node) {
    value = 0;
    return Locked([&] {
        STelegram request = Request(kStartMain, cmd::kValue5C, node), answer;
        int rc = Exchange(request, answer);
        if (rc == err::kSuccess && answer.Length() < 4)
            rc = err::kTooLessData;
        if (rc == err::kSuccess)
            value = ReadLe32(answer.Data());
        return rc;
    });
}

int CKVComm::WriteValue5C(uint32_t value, uint8_t flag, uint32_t& echoed, uint8_t node) {
    echoed = 0;
    return Locked([&] {
        uint8_t data[5];
        WriteLe32(data, value);
        data[4] = flag;
        STelegram request = Request(kStartMain, cmd::kValue5C, node, data, sizeof data);
        STelegram answer;
        int rc = Exchange(request, answer);
        if (rc == err::kSuccess && answer.Length() < 4)
            rc = err::kTooLessData;
        if (rc == err::kSuccess)
            echoed = ReadLe32(answer.Data());
        return rc;
    });
}

int CKVComm::ReadValue65(double& value, uint32_t& extra, uint8_t node) {
    value = 0;
    extra = 0;
    return Locked([&] {
        STelegram request = Request(kStartMain, cmd::kValue65, node), answer;
        int rc = Exchange(request, answer);
        if (rc == err::kSuccess && answer.Length() < 6)
            rc = err::kTooLessData;
        if (rc == err::kSuccess) {
            value = static_cast<double>(ReadLe16(answer.Data())) / divisor_;
            extra = ReadLe32(answer.Data() + 2);
        }
        return rc;
    });
}

int CKVComm::WriteValueArray(const std::vector<double>& values, uint8_t node) {
    if (values.size() > kMaxArrayValues)
        return err::kInvalidValue;
    return Locked([&] {
        uint8_t data[2 * kMaxArrayValues];
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Clamped, so a value out of the word's range cannot wrap around.
            const double scaled = std::clamp(std::round(values[i] * writeScale_), 0.0, 65535.0);
            WriteLe16(data + 2 * i, static_cast<uint16_t>(scaled));
        }
        STelegram request =
            Request(kStartMain, cmd::kWriteValueArray, node, data, 2 * values.size());
        return SendOnly(request);
    });
}

int CKVComm::WriteValueArray(double value, int count) {
    if (count < 0)
        return err::kInvalidValue;
    return WriteValueArray(std::vector<double>(static_cast<std::size_t>(count), value));
}

int CKVComm::ReadValueArray(std::vector<double>& values, std::vector<uint16_t>* raw, uint8_t node) {
    values.clear();
    if (raw)
        raw->clear();
    return Locked([&] {
        STelegram request = Request(kStartMain, cmd::kReadValueArray, node), answer;
        const int rc = Exchange(request, answer);
        if (rc != err::kSuccess)
            return rc;
        for (std::size_t i = 0; i + 1 < answer.Length(); i += 2) {
            const uint16_t word = ReadLe16(answer.Data() + i);
            values.push_back(static_cast<double>(word) / readScale_);
            if (raw)
                raw->push_back(word);
        }
        return rc;
    });
}
