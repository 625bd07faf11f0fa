// The main program's logs, actions and value commands.
#include <cstring>

#include "sim/CSimFixture.h"
#include "sim/SimWire.h"
#include "wire/ByteOrder.h"

namespace {

constexpr uint8_t kStatusOk = 0;
constexpr const char* kEndOfLog = "***ENDE***";

// The closing zero is part of the answer, so an empty text is still one data byte.
std::vector<uint8_t> TextData(const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

// Stops at the first zero or at the end of the data, as the host's text may come without a closing
// zero.
std::string TextOf(const STelegram& r) {
    const char* text = reinterpret_cast<const char*>(r.Data());
    return std::string(text, strnlen(text, r.Length()));
}

// The bits are put together from little-endian bytes and then copied, which works at any alignment
// of p and avoids reading them through a float pointer.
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
            // Only the service log depends on the firmware version; the debug log is answered by
            // all of them.
            if (r.Command() == simwire::kServiceLog && !MainAtLeast(1, 65, 2))
                return false;
            const auto& lines =
                r.Command() == simwire::kServiceLog ? scenario_.serviceLog : scenario_.debugLog;
            const std::size_t line = ReadLe16(d);  // 1-based
            Answer(start, r.Command(), r.Address(),
                   TextData(line >= 1 && line <= lines.size() ? lines[line - 1] : kEndOfLog));
            return true;
        }
        case simwire::kErrorLog: {
            if (!MainAtLeast(1, 69, 0))
                return false;
            const bool first = ReadLe16(d) == 0;
            // Only zero or non-zero matters: zero goes back to the first line, any other value
            // steps to the next, whatever its number. With two lines, the requests 0, 1, 1 return
            // the first, the second and the end.
            errorLogCursor_ = first ? 0 : errorLogCursor_ + 1;
            const auto& lines = scenario_.errorLog;
            if (errorLogCursor_ >= lines.size()) {
                // Held at the end so that further requests keep getting the end answer. That
                // answer has no data at all, unlike an empty line, which carries its closing zero.
                errorLogCursor_ = lines.size();
                Answer(start, r.Command(), r.Address(), {});
            } else {
                Answer(start, r.Command(), r.Address(), TextData(lines[errorLogCursor_]));
            }
            return true;
        }
        case simwire::kOldErrorLog: {
            const std::size_t entry = d[0];
            const auto& entries = scenario_.oldErrorLog;
            // Past the last entry the answer is an empty text, not the end mark of the line logs.
            Answer(start, r.Command(), r.Address(),
                   TextData(entry < entries.size() ? entries[entry] : std::string()));
            return true;
        }
        case simwire::kWriteFixtureLog:
            if (!MainAtLeast(1, 70, 3))
                return false;
            fixtureLog_.push_back(TextOf(r));
            // The oldest entry makes room, so the log holds the latest kKeptLogEntries texts.
            if (fixtureLog_.size() > kKeptLogEntries)
                fixtureLog_.pop_front();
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
            const bool guarded = ReadLe16(d) == scenario_.factoryResetGuard[0] &&
                                 ReadLe16(d + 2) == scenario_.factoryResetGuard[1];
            // A refusal is still answered, with its own status, and neither the settings nor the
            // reset count change.
            const uint8_t status = guarded ? simwire::kStatusOk : simwire::kStatusBadGuard;
            if (status == simwire::kStatusOk) {
                ++factoryResets_;
                ResetSettingsToDefaults();
            }
            Answer(simwire::kAnswerMain, r.Command(), r.Address(), {status});
            return true;
        }
        case simwire::kIdentify: {
            if (!MainAtLeast(1, 67, 0))
                return false;
            const bool on = d[0] != 0;
            // Counts only the change from off to on. The light output command shares this state,
            // so switching on by both without an off between counts once.
            if (on && !identifyOn_)
                ++identifyOnCount_;
            identifyOn_ = on;
            // Handled without an answer; a host that waits for one would time out.
            return true;
        }
        case simwire::kLightOutput: {
            // The float in data bytes 4 to 7 decides: any value but zero counts as on.
            const bool on = FloatAt(d + 4) != 0.0f;
            if (on && !identifyOn_)
                ++identifyOnCount_;
            identifyOn_ = on;
            return true;
        }
        case simwire::kOldIdentifyEnd:
            identifyOn_ = false;
            Answer(simwire::kAnswerMain, r.Command(), r.Address(), {kStatusOk});
            return true;
        case simwire::kJumpToBootloader:
            running_ = simwire::kPrimaryBootloader;
            programming_ = {};
            // Sent with the bootloader's start character, since from here on requests go to that
            // program.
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
            value36_ = ReadLe32(d);
            // The value is stored either way; byte 4 only chooses whether the host gets an answer.
            if (d[4] != 0)
                Answer(start, r.Command(), r.Address(), {kStatusOk});
            return true;
        case simwire::kValue5C:
            // A shorter request only reads. Both kinds are answered with the value as it stands
            // afterwards.
            if (r.Length() >= 5)
                value5C_ = ReadLe32(d);
            data.resize(4);
            WriteLe32(data.data(), value5C_);
            Answer(start, r.Command(), r.Address(), data);
            return true;
        case simwire::kValue65:
            data.resize(6);
            WriteLe16(data.data(), value65Word_);
            WriteLe32(data.data() + 2, value65Value_);
            Answer(start, r.Command(), r.Address(), data);
            return true;
        case simwire::kWriteValueArray:
            // The new array replaces the old one in length too: 7 data bytes give 3 words and the
            // odd byte is dropped, no data empties it.
            valueArray_.assign(r.Length() / 2, 0);
            for (std::size_t i = 0; i < valueArray_.size(); ++i)
                valueArray_[i] = ReadLe16(d + 2 * i);
            return true;
        case simwire::kReadValueArray:
            data.resize(2 * valueArray_.size());
            for (std::size_t i = 0; i < valueArray_.size(); ++i)
                WriteLe16(data.data() + 2 * i, valueArray_[i]);
            Answer(start, r.Command(), r.Address(), data);
            return true;
        default:
            return false;
    }
}
