/*
 * Judges a request by its layout alone and gives back whether the command is known and, in words,
 * the first problem found. CheckSimRequest picks CheckMain or CheckBoot by the start character;
 * these switch on the command or sub-command and test the length before they read a data byte.
 * Nothing is kept between calls, and the firmware version and node address play no part.
 * DescribeSimRequest turns the same telegram into a short line for error reports.
 */
#include "sim/SimRequestRules.h"

#include <cstdio>
#include <cstring>

#include "sim/SimWire.h"
#include "wire/ByteOrder.h"

namespace {

using namespace simwire;

// The arguments go through C varargs: small integers arrive as int and a float as double, so %d
// and %g fit them, but a std::string has to be passed by its c_str(). Text beyond 159 characters
// is cut off.
std::string Format(const char* format, auto... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string LengthProblem(int length, const char* expected) {
    return Format("length %d, expected %s", length, expected);
}

// The bits are built from little-endian bytes and copied with memcpy, since p need not be aligned
// for a float. The bytes 00 00 80 3F give 1.0.
float FloatAt(const uint8_t* p) {
    const uint32_t bits = ReadLe32(p);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An empty result means the byte is 0 or 1. The caller must have checked the length first, because
// d[at] is read without a test.
std::string Flag(const uint8_t* d, int at, const char* what) {
    return d[at] <= 1 ? std::string() : Format("%s %d is neither 0 nor 1", what, d[at]);
}

// Sub-command requests: the length each sub-command takes. 0 means "asked without data".
std::string SubCommandProblem(const STelegram& r, const int* lengths, int count) {
    // The table is indexed by sub-command and its lengths include the sub-command byte: entry 3 of
    // the DMX table is 2, the sub-command and one argument. Entry 0 is not read, because a
    // sub-command byte of 0 is refused. The count must match the table's size, as it is the only
    // bound on the index.
    const int length = r.Length();
    if (length == 0)
        return {};
    const uint8_t sub = r.Data()[0];
    if (sub == 0 || sub >= count)
        return Format("unknown sub-command %d", sub);
    if (length != lengths[sub])
        return Format("sub-command %d with length %d, expected %d", sub, length, lengths[sub]);
    return {};
}

SSimRequestCheck CheckMain(const STelegram& r) {
    const int length = r.Length();
    const uint8_t* d = r.Data();
    const auto exactly = [length](int expected) {
        return length == expected ? std::string()
                                  : LengthProblem(length, std::to_string(expected).c_str());
    };
    // Starts as known and well-formed, so a case only fills in what is wrong.
    SSimRequestCheck check{true, {}};
    switch (r.Command()) {
        case kManufacturer:
        case kDescription:
        case kVersions:
        case kVersionRecord:
        case kJumpToBootloader:
        case kValue65:
        case kReadValueArray:
            check.problem = exactly(0);
            break;
        case kVersionInfo:
        case kServiceLog:
        case kDebugLog:
            check.problem = exactly(2);
            break;
        case kReadEeprom:
        case kReadMemory2:
            check.problem = exactly(3);
            // The test for an empty problem comes first so that d[2] is read only once the length
            // is known to be 3. The cases below keep the same order.
            if (check.problem.empty() && d[2] == 0)
                check.problem = "read of 0 bytes";
            break;
        case kDmxAddress:
            if (length == 3)
                check.problem = Flag(d, 2, "acknowledge flag");
            else if (length != 0)
                check.problem = LengthProblem(length, "0 or 3");
            break;
        case kDmxModes: {
            static constexpr int kLengths[] = {0, 2, 1, 2, 1, 1, 2, 1, 2};
            check.problem = SubCommandProblem(r, kLengths, 9);
            break;
        }
        case kFanModes: {
            static constexpr int kLengths[] = {0, 2, 1, 2};
            check.problem = SubCommandProblem(r, kLengths, 4);
            break;
        }
        case kErrorLog:
            check.problem = exactly(2);
            if (check.problem.empty() && ReadLe16(d) > 1)
                check.problem = Format("line request %d is neither 0 nor 1", ReadLe16(d));
            break;
        case kOldErrorLog:
            check.problem = exactly(1);
            if (check.problem.empty() && d[0] >= kOldErrorLogEntries)
                check.problem = Format("entry %d is beyond the ten entries", d[0]);
            break;
        case kWriteFixtureLog: {
            if (length < 1 || length > kFixtureLogMaxChars + 1) {
                check.problem = LengthProblem(length, "1 to 101 (the text and its NUL)");
                break;
            }
            // The first NUL must also be the last byte. In 41 42 00 it is at d + 2, which is d +
            // length - 1; in 41 00 42 00 it is at d + 1, so the text is refused. A lone NUL passes
            // as an empty text.
            const void* nul = std::memchr(d, 0, static_cast<std::size_t>(length));
            if (nul != d + length - 1)
                check.problem =
                    nul == nullptr ? "text without its NUL" : "NUL inside the text, bytes after it";
            break;
        }
        case kFactoryReset:
            check.problem = exactly(4);
            break;
        case kIdentify:
            check.problem = exactly(1);
            if (check.problem.empty())
                check.problem = Flag(d, 0, "identify switch");
            break;
        case kLightOutput:
            check.problem = exactly(8);
            // Both floats are compared exactly, without a tolerance. A NaN is unequal to every
            // number and so is reported too.
            if (check.problem.empty() && FloatAt(d) != kLightOutputLevel)
                check.problem = Format("light output %g, expected %g", FloatAt(d),
                                       static_cast<double>(kLightOutputLevel));
            if (check.problem.empty() && FloatAt(d + 4) != 0.0f && FloatAt(d + 4) != 1.0f)
                check.problem = Format("light switch %g is neither 0.0 nor 1.0", FloatAt(d + 4));
            break;
        case kOldIdentifyEnd:
            check.problem = exactly(2);
            if (check.problem.empty() && ReadLe16(d) != kOldIdentifyEndValue)
                check.problem = Format("value %d, expected %d", ReadLe16(d), kOldIdentifyEndValue);
            break;
        case kValue36:
            check.problem = exactly(5);
            if (check.problem.empty())
                check.problem = Flag(d, 4, "acknowledge flag");
            break;
        case kValue5C:
            if (length != 0 && length != 5)
                check.problem = LengthProblem(length, "0 or 5");
            break;
        case kWriteValueArray:
            if (length < 2 || length % 2 != 0)
                check.problem = LengthProblem(length, "an even number of at least 2");
            break;
        case kBoot:
            // The main program knows this command only as a bootloader-level one.
            check.knownCommand = false;
            check.problem = "bootloader-level command with the main program's start character";
            break;
        default:
            check.knownCommand = false;
            check.problem = Format("unknown command 0x%02X", r.Command());
            break;
    }
    return check;
}

SSimRequestCheck CheckBoot(const STelegram& r) {
    if (r.Command() != kBoot)
        return {false, Format("command 0x%02X with the bootloader's start character", r.Command())};
    const int length = r.Length();
    // The command itself is known and only its layout is wrong, so knownCommand is true. Returning
    // here also keeps d[0] from being read when there is no data.
    if (length == 0)
        return {true, "bootloader-level command without a sub-command"};
    const uint8_t* d = r.Data();
    SSimRequestCheck check{true, {}};
    switch (d[0]) {
        case kSubRunning:
        case kSubJumpPrimary:
        case kSubJumpSecondary:
        case kSubStartMain:
            if (length != 1)
                check.problem = LengthProblem(length, "1");
            break;
        case kSubVersionInfo:
        case kSubPrepare:
            if (length != 4)
                check.problem = LengthProblem(length, "4");
            else if (d[1] != 0)
                check.problem = Format("second byte %d, expected 0", d[1]);
            break;
        case kSubVersionNext:
            if (length != 2)
                check.problem = LengthProblem(length, "2");
            break;
        case kSubBlock:
            if (length < 2)
                check.problem = LengthProblem(length, "at least 2 (sub-command and token)");
            break;
        default:
            check.knownCommand = false;
            check.problem = Format("unknown sub-command 0x%02X", d[0]);
            break;
    }
    return check;
}

}  // namespace

SSimRequestCheck CheckSimRequest(const STelegram& request) {
    if (request.Start() == kRequestMain)
        return CheckMain(request);
    if (request.Start() == kRequestBoot)
        return CheckBoot(request);
    return {false, Format("start character 0x%02X", request.Start())};
}

std::string DescribeSimRequest(const STelegram& r) {
    std::string text =
        Format("%c 0x%02X L=%d %02X:", r.Start(), r.Command(), r.Length(), r.Address());
    // At most 16 data bytes are shown: a request with 20 gives the first 16 and then " ...". The
    // bytes are appended one by one, so Format's buffer limits each piece and not the whole line.
    const int shown = r.Length() < 16 ? r.Length() : 16;
    for (int i = 0; i < shown; ++i)
        text += Format(" %02X", r.Data()[i]);
    if (shown < r.Length())
        text += " ...";
    return text;
}
