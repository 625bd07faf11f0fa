// The main program's identity, version and memory commands, and its dispatch.
#include <algorithm>

#include "sim/CSimFixture.h"
#include "sim/SimVersionBlock.h"
#include "sim/SimWire.h"
#include "wire/ByteOrder.h"

namespace {

// The two echoed address bytes and 253 memory bytes make 255 data bytes. A larger count, such as
// 255, is cut to this by HandleMainIdentity rather than refused.
constexpr std::size_t kMaxMemoryRead = 253;  // what fits behind the address echo

std::vector<uint8_t> TextData(const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

// Only the low byte of each part fits: version 3.20 becomes 0x0314, and WriteLe16 in
// VersionsAnswer then puts the minor 0x14 before the major 0x03. The build is left out.
uint16_t BootloaderWord(const SVersionInfoBlock& block) {
    const SSimVersionParts v = SimVersionOf(block);
    return static_cast<uint16_t>((v.major & 0xFF) << 8 | (v.minor & 0xFF));
}

// Hardware word, both bootloader words, then the main version in one of its two byte orders.
std::vector<uint8_t> VersionsAnswer(uint16_t hardware, uint16_t primary, uint16_t secondary,
                                    const SSimVersionParts& main, int length) {
    // The length must be at least 8, since data[7] is written in both forms; the scenario reader
    // lets only 8 and 9 through.
    std::vector<uint8_t> data(static_cast<std::size_t>(length), 0);
    WriteLe16(&data[0], hardware);
    WriteLe16(&data[2], primary);
    WriteLe16(&data[4], secondary);
    // For main version 1.74.3 the nine-byte form ends in 01 03 4A (major, build, minor) and the
    // eight-byte form in 4A 01, with no room for the build.
    if (length >= 9) {
        data[6] = static_cast<uint8_t>(main.major);
        data[7] = static_cast<uint8_t>(main.build);
        data[8] = static_cast<uint8_t>(main.minor);
    } else {
        data[6] = static_cast<uint8_t>(main.minor);
        data[7] = static_cast<uint8_t>(main.major);
    }
    return data;
}

// Fills 6 bytes, or 8 with the word that tells whether the build is non-zero. The caller must
// provide that room behind p.
void WriteRecord(uint8_t* p, const SSimVersionParts& v, bool withBuildPresent) {
    WriteLe16(p, v.major);
    WriteLe16(p + 2, v.minor);
    WriteLe16(p + 4, v.build);
    if (withBuildPresent)
        WriteLe16(p + 6, v.build != 0 ? 1 : 0);
}

}  // namespace

void CSimFixture::HandleMain(const STelegram& r) {
    if (r.Start() == simwire::kRequestBoot) {
        // Of the bootloader-level commands the main program knows only the query.
        if (r.Data()[0] == simwire::kSubRunning) {
            AnswerRunning(simwire::kAnswerMain, r.Address(), simwire::kMainProgram);
            return;
        }
        ProtocolError(r, "bootloader command sent to the main program");
        AnswerUnknown(r);
        return;
    }
    // Looked up before the handlers, so a command listed in the scenario's faults is answered as
    // unknown even where a handler would know it.
    if (faults_.unknownCommands.count(r.Command()) != 0) {
        AnswerUnknown(r);
        return;
    }
    // The chain stops at the first handler that returns true. HandleMainIdentity returns false
    // also for a command the main version is too old for, so such a request falls through to
    // AnswerUnknown like a foreign one.
    if (HandleMainIdentity(r) || HandleMainSettings(r) || HandleMainLogs(r) ||
        HandleMainActions(r) || HandleValueCommands(r))
        return;
    AnswerUnknown(r);  // a command of the set that this firmware version does not know yet
}

bool CSimFixture::HandleMainIdentity(const STelegram& r) {
    const uint8_t start = simwire::kAnswerMain;
    const uint8_t node = r.Address();
    const uint8_t* d = r.Data();
    switch (r.Command()) {
        case simwire::kManufacturer:
            Answer(start, r.Command(), node, TextData(scenario_.manufacturer));
            return true;
        case simwire::kDescription:
            Answer(start, r.Command(), node, TextData(scenario_.description));
            return true;
        case simwire::kVersions:
            Answer(start, r.Command(), node,
                   VersionsAnswer(scenario_.hardwareVersion,
                                  BootloaderWord(blocks_.at(simwire::kPrimaryBootloader)),
                                  BootloaderWord(blocks_.at(simwire::kSecondaryBootloader)),
                                  SimVersionOf(blocks_.at(simwire::kMainProgram)),
                                  scenario_.versionsAnswerLength));
            return true;
        case simwire::kVersionRecord: {
            if (!MainAtLeast(1, 69, 0))
                return false;
            // The hardware word lands at 6 and the three records at 8, 16 and 24. Bytes 0 to 5
            // stay zero, as do 30 and 31, because the main program's record is written without its
            // build-present word.
            std::vector<uint8_t> data(32, 0);
            WriteLe16(&data[6], scenario_.hardwareVersion);
            WriteRecord(&data[8], SimVersionOf(blocks_.at(simwire::kPrimaryBootloader)), true);
            WriteRecord(&data[16], SimVersionOf(blocks_.at(simwire::kSecondaryBootloader)), true);
            WriteRecord(&data[24], SimVersionOf(blocks_.at(simwire::kMainProgram)), false);
            Answer(start, r.Command(), node, data);
            return true;
        }
        case simwire::kVersionInfo: {
            if (!MainAtLeast(1, 66, 0))
                return false;
            // An id without a block is not refused: find avoids the exception that at() would
            // throw, and a default-built block is sent instead.
            auto it = blocks_.find(ReadLe16(d));
            const SVersionInfoBlock block = it == blocks_.end() ? SVersionInfoBlock{} : it->second;
            Answer(start, r.Command(), node,
                   std::vector<uint8_t>(block.bytes.begin(), block.bytes.end()));
            return true;
        }
        case simwire::kReadEeprom:
        case simwire::kReadMemory2: {
            const std::vector<uint8_t>& memory =
                r.Command() == simwire::kReadEeprom ? eeprom_ : memory2_;
            const uint16_t address = ReadLe16(d);
            const std::size_t count = std::min<std::size_t>(d[2], kMaxMemoryRead);
            std::vector<uint8_t> data = {d[0], d[1]};
            // The address wraps at the end of the memory: with 4096 bytes, a read of 2 from 4095
            // gives bytes 4095 and 0. The memory must not be empty, since its size is the divisor.
            for (std::size_t i = 0; i < count; ++i)
                data.push_back(memory[(address + i) % memory.size()]);
            Answer(start, r.Command(), node, data);
            return true;
        }
        default:
            return false;
    }
}

// The control panel hangs behind the controller and knows only its versions.
bool CSimFixture::HandleControlPanel(const STelegram& r) {
    const bool versions = r.Start() == simwire::kRequestMain && r.Command() == simwire::kVersions;
    // The versions get their data only while the main program runs. In a bootloader the same
    // request is answered as unknown but not counted as a protocol error, because the test below
    // lets versions pass. Both bootloader words are sent as 0.
    if (running_ == simwire::kMainProgram && versions) {
        Answer(simwire::kAnswerMain, r.Command(), r.Address(),
               VersionsAnswer(scenario_.controlPanelHardwareVersion, 0, 0,
                              SimVersionOf(blocks_.at(simwire::kControlPanelProgram)),
                              scenario_.versionsAnswerLength));
        return true;
    }
    // The other requests that name their node; anything else has no business there.
    const bool record =
        r.Start() == simwire::kRequestMain && r.Command() == simwire::kVersionRecord;
    const bool query = r.Start() == simwire::kRequestBoot && r.Data()[0] == simwire::kSubRunning;
    if (!versions && !record && !query)
        ProtocolError(r, "request for the controller sent to the control panel");
    AnswerUnknown(r);
    return true;
}
