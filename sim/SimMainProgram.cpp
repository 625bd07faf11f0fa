// The main program's identity, version and memory commands, and its dispatch.
#include <algorithm>

#include "sim/CSimFixture.h"
#include "sim/SimVersionBlock.h"
#include "support/ByteOrder.h"
#include "support/CommandCodes.h"
#include "support/ProgramIds.h"

namespace {

constexpr uint8_t kStatusTooLittleData = 252;
constexpr std::size_t kMaxMemoryRead = 253;  // what fits behind the address echo

std::vector<uint8_t> TextData(const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

uint16_t BootloaderWord(const SVersionInfoBlock& block) {
    const SSimVersionParts v = SimVersionOf(block);
    return static_cast<uint16_t>((v.major & 0xFF) << 8 | (v.minor & 0xFF));
}

// Hardware word, both bootloader words, then the main version in one of its two byte orders.
std::vector<uint8_t> VersionsAnswer(uint16_t hardware, uint16_t primary, uint16_t secondary,
                                    const SSimVersionParts& main, int length) {
    std::vector<uint8_t> data(static_cast<std::size_t>(length), 0);
    WriteLe16(&data[0], hardware);
    WriteLe16(&data[2], primary);
    WriteLe16(&data[4], secondary);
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

void WriteRecord(uint8_t* p, const SSimVersionParts& v, bool withBuildPresent) {
    WriteLe16(p, v.major);
    WriteLe16(p + 2, v.minor);
    WriteLe16(p + 4, v.build);
    if (withBuildPresent)
        WriteLe16(p + 6, v.build != 0 ? 1 : 0);
}

}  // namespace

void CSimFixture::HandleMain(const STelegram& r) {
    const bool runningQuery = r.Command() == cmd::kBootloader && r.Length() >= 1 &&
                              r.Data()[0] == bootcmd::kRunningProgram;
    if (runningQuery) {
        AnswerRunning(telegram::kStartAnswer, r.Address(), pgm::kMainProgram);
        return;
    }
    if (r.Start() == telegram::kStartMain && m_faults.unknownCommands.count(r.Command()) != 0) {
        AnswerUnknown(r);
        return;
    }
    if (r.Start() == telegram::kStartMain &&
        (HandleMainIdentity(r) || HandleMainSettings(r) || HandleMainLogs(r) ||
         HandleMainActions(r) || HandleValueCommands(r)))
        return;
    AnswerUnknown(r);
}

bool CSimFixture::HandleMainIdentity(const STelegram& r) {
    const uint8_t start = telegram::kStartAnswer;
    const uint8_t node = r.Address();
    const uint8_t* d = r.Data();
    switch (r.Command()) {
        case cmd::kManufacturer:
            Answer(start, r.Command(), node, TextData(m_scenario.manufacturer));
            return true;
        case cmd::kDescription:
            Answer(start, r.Command(), node, TextData(m_scenario.description));
            return true;
        case cmd::kVersions:
            Answer(start, r.Command(), node,
                   VersionsAnswer(m_scenario.hardwareVersion,
                                  BootloaderWord(m_blocks.at(pgm::kPrimaryBootloader)),
                                  BootloaderWord(m_blocks.at(pgm::kSecondaryBootloader)),
                                  SimVersionOf(m_blocks.at(pgm::kMainProgram)),
                                  m_scenario.versionsAnswerLength));
            return true;
        case cmd::kVersionRecord: {
            if (!MainAtLeast(1, 69, 0))
                return false;
            std::vector<uint8_t> data(32, 0);
            WriteLe16(&data[6], m_scenario.hardwareVersion);
            WriteRecord(&data[8], SimVersionOf(m_blocks.at(pgm::kPrimaryBootloader)), true);
            WriteRecord(&data[16], SimVersionOf(m_blocks.at(pgm::kSecondaryBootloader)), true);
            WriteRecord(&data[24], SimVersionOf(m_blocks.at(pgm::kMainProgram)), false);
            Answer(start, r.Command(), node, data);
            return true;
        }
        case cmd::kVersionInfo: {
            if (!MainAtLeast(1, 66, 0))
                return false;
            if (r.Length() < 2) {
                Answer(start, r.Command(), node, {kStatusTooLittleData});
                return true;
            }
            auto it = m_blocks.find(ReadLe16(d));
            const SVersionInfoBlock block = it == m_blocks.end() ? SVersionInfoBlock{} : it->second;
            Answer(start, r.Command(), node,
                   std::vector<uint8_t>(block.bytes.begin(), block.bytes.end()));
            return true;
        }
        case cmd::kReadEepromText:
        case cmd::kReadMemory2: {
            if (r.Length() < 3) {
                Answer(start, r.Command(), node, {kStatusTooLittleData});
                return true;
            }
            const std::vector<uint8_t>& memory =
                r.Command() == cmd::kReadEepromText ? m_eeprom : m_memory2;
            const uint16_t address = ReadLe16(d);
            const std::size_t count = std::min<std::size_t>(d[2], kMaxMemoryRead);
            std::vector<uint8_t> data = {d[0], d[1]};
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
    if (m_running == pgm::kMainProgram && r.Start() == telegram::kStartMain &&
        r.Command() == cmd::kVersions) {
        Answer(telegram::kStartAnswer, r.Command(), r.Address(),
               VersionsAnswer(m_scenario.controlPanelHardwareVersion, 0, 0,
                              SimVersionOf(m_blocks.at(pgm::kControlPanel)),
                              m_scenario.versionsAnswerLength));
        return true;
    }
    AnswerUnknown(r);
    return true;
}
