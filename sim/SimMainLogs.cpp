// The main program's logs, actions and value commands.
#include <cstring>

#include "sim/CSimFixture.h"
#include "sim/SimWire.h"
#include "support/ByteOrder.h"

namespace {

constexpr uint8_t kStatusOk = 0;
constexpr const char* kEndOfLog = "***ENDE***";

std::vector<uint8_t> TextData(const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

std::string TextOf(const STelegram& r) {
    const char* text = reinterpret_cast<const char*>(r.Data());
    return std::string(text, strnlen(text, r.Length()));
}

float FloatAt(const uint8_t* p) {
    const uint32_t bits = ReadLe32(p);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

bool CSimFixture::HandleMainLogs(const STelegram& r) {
    const uint8_t start = simwire::kAnswerMain;
    const uint8_t* d = r.Data();
    switch (r.Command()) {
        case simwire::kServiceLog:
        case simwire::kDebugLog: {
            if (r.Command() == simwire::kServiceLog && !MainAtLeast(1, 65, 2))
                return false;
            const auto& lines =
                r.Command() == simwire::kServiceLog ? m_scenario.serviceLog : m_scenario.debugLog;
            const std::size_t line = ReadLe16(d);  // 1-based
            Answer(start, r.Command(), r.Address(),
                   TextData(line >= 1 && line <= lines.size() ? lines[line - 1] : kEndOfLog));
            return true;
        }
        case simwire::kErrorLog: {
            if (!MainAtLeast(1, 69, 0))
                return false;
            const bool first = ReadLe16(d) == 0;
            m_errorLogCursor = first ? 0 : m_errorLogCursor + 1;
            const auto& lines = m_scenario.errorLog;
            if (m_errorLogCursor >= lines.size()) {
                m_errorLogCursor = lines.size();
                Answer(start, r.Command(), r.Address(), {});
            } else {
                Answer(start, r.Command(), r.Address(), TextData(lines[m_errorLogCursor]));
            }
            return true;
        }
        case simwire::kOldErrorLog: {
            const std::size_t entry = d[0];
            const auto& entries = m_scenario.oldErrorLog;
            Answer(start, r.Command(), r.Address(),
                   TextData(entry < entries.size() ? entries[entry] : std::string()));
            return true;
        }
        case simwire::kWriteFixtureLog:
            if (!MainAtLeast(1, 70, 3))
                return false;
            m_fixtureLog.push_back(TextOf(r));
            Answer(start, r.Command(), r.Address(), {kStatusOk});
            return true;
        default:
            return false;
    }
}

bool CSimFixture::HandleMainActions(const STelegram& r) {
    const uint8_t* d = r.Data();
    switch (r.Command()) {
        case simwire::kFactoryReset: {
            if (!MainAtLeast(1, 66, 0))
                return false;
            // Other words are no fault of the request's form: the firmware refuses them.
            const bool guarded = ReadLe16(d) == m_scenario.factoryResetGuard[0] &&
                                 ReadLe16(d + 2) == m_scenario.factoryResetGuard[1];
            const uint8_t status = guarded ? simwire::kStatusOk : simwire::kStatusBadGuard;
            if (status == simwire::kStatusOk) {
                ++m_factoryResets;
                ResetSettingsToDefaults();
            }
            Answer(simwire::kAnswerMain, r.Command(), r.Address(), {status});
            return true;
        }
        case simwire::kIdentify: {
            if (!MainAtLeast(1, 67, 0))
                return false;
            const bool on = d[0] != 0;
            if (on && !m_identifyOn)
                ++m_identifyOnCount;
            m_identifyOn = on;
            return true;
        }
        case simwire::kLightOutput: {
            const bool on = FloatAt(d + 4) != 0.0f;
            if (on && !m_identifyOn)
                ++m_identifyOnCount;
            m_identifyOn = on;
            return true;
        }
        case simwire::kOldIdentifyEnd:
            m_identifyOn = false;
            Answer(simwire::kAnswerMain, r.Command(), r.Address(), {kStatusOk});
            return true;
        case simwire::kJumpToBootloader:
            m_running = simwire::kPrimaryBootloader;
            m_programming = {};
            AnswerRunning(simwire::kAnswerBoot, r.Address(), simwire::kPrimaryBootloader);
            return true;
        default:
            return false;
    }
}

bool CSimFixture::HandleValueCommands(const STelegram& r) {
    const uint8_t start = simwire::kAnswerMain;
    const uint8_t* d = r.Data();
    std::vector<uint8_t> data;
    switch (r.Command()) {
        case simwire::kValue36:
            m_value36 = ReadLe32(d);
            if (d[4] != 0)
                Answer(start, r.Command(), r.Address(), {kStatusOk});
            return true;
        case simwire::kValue5C:
            if (r.Length() >= 5)
                m_value5C = ReadLe32(d);
            data.resize(4);
            WriteLe32(data.data(), m_value5C);
            Answer(start, r.Command(), r.Address(), data);
            return true;
        case simwire::kValue65:
            data.resize(6);
            WriteLe16(data.data(), m_value65Word);
            WriteLe32(data.data() + 2, m_value65Value);
            Answer(start, r.Command(), r.Address(), data);
            return true;
        case simwire::kWriteValueArray:
            m_valueArray.assign(r.Length() / 2, 0);
            for (std::size_t i = 0; i < m_valueArray.size(); ++i)
                m_valueArray[i] = ReadLe16(d + 2 * i);
            return true;
        case simwire::kReadValueArray:
            data.resize(2 * m_valueArray.size());
            for (std::size_t i = 0; i < m_valueArray.size(); ++i)
                WriteLe16(data.data() + 2 * i, m_valueArray[i]);
            Answer(start, r.Command(), r.Address(), data);
            return true;
        default:
            return false;
    }
}
