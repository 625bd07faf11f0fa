#include "sim/CSimFixture.h"

#include <algorithm>

#include "sim/SimVersionBlock.h"
#include "support/ByteOrder.h"
#include "support/CommandCodes.h"
#include "support/ProgramIds.h"

namespace {

constexpr std::size_t kMemorySize = 0x10000;
constexpr std::size_t kSerialFieldSize = 32;

// Where the firmware keeps the serial numbers, indexed by simserial::.
struct SSerialLocation {
    bool secondMemory;
    uint16_t address;
};
constexpr SSerialLocation kSerialLocations[simserial::kCount] = {{false, 0x00BF}, {false, 0x005F},
                                                                 {false, 0x007F}, {false, 0x009F},
                                                                 {true, 0x001C},  {false, 0x15EA}};
constexpr uint16_t kCalibrationAddress = 0x0082;

}  // namespace

CSimFixture::CSimFixture(SSimScenario scenario)
    : m_scenario(std::move(scenario)),
      m_faults(m_scenario.faults),
      m_eeprom(kMemorySize, 0xFF),
      m_memory2(kMemorySize, 0xFF),
      m_valueArray(8, 0) {
    m_blocks[pgm::kPrimaryBootloader] =
        MakeSimVersionBlock(pgm::kPrimaryBootloader, m_scenario.primaryBootloader);
    m_blocks[pgm::kSecondaryBootloader] =
        MakeSimVersionBlock(pgm::kSecondaryBootloader, m_scenario.secondaryBootloader);
    m_blocks[pgm::kMainProgram] = MakeSimVersionBlock(pgm::kMainProgram, m_scenario.mainProgram);
    m_blocks[pgm::kPwmProcessor] = MakeSimVersionBlock(pgm::kPwmProcessor, m_scenario.pwm);
    SSimVersion panel = m_scenario.controlPanel;
    panel.installed = panel.installed && m_scenario.controlPanelPresent;
    m_blocks[pgm::kControlPanel] = MakeSimVersionBlock(pgm::kControlPanel, panel);
    StoreMemory();
    ResetSettingsToDefaults();
    m_running = m_scenario.startProgram;
    if (!Installed(m_running))
        m_running = pgm::kPrimaryBootloader;
}

void CSimFixture::StoreMemory() {
    const bool fanSerialKnown = MainAtLeast(1, 69, 0);
    for (int i = 0; i < simserial::kCount; ++i) {
        const auto& serial = m_scenario.serials[i];
        if (!serial || (i == simserial::kFan && !fanSerialKnown))
            continue;
        std::vector<uint8_t>& memory = kSerialLocations[i].secondMemory ? m_memory2 : m_eeprom;
        uint8_t* field = &memory[kSerialLocations[i].address];
        std::fill(field, field + kSerialFieldSize, 0);
        std::copy_n(serial->begin(), std::min(serial->size(), kSerialFieldSize), field);
    }
    WriteLe32(&m_memory2[kCalibrationAddress], m_scenario.calibrationDate);
}

void CSimFixture::ResetSettingsToDefaults() {
    m_dmxAddress = m_scenario.dmxAddress;
    m_dmxMode = m_scenario.dmxMode;
    m_signalLossMode = m_scenario.signalLossMode;
    m_fanMode = m_scenario.fanMode;
}

std::vector<SSimAnswer> CSimFixture::Receive(const uint8_t* bytes, std::size_t count) {
    std::lock_guard lock(m_mutex);
    std::vector<SSimAnswer> out;
    if (m_unplugged)
        return out;
    m_input.insert(m_input.end(), bytes, bytes + count);
    Frame(out);
    return out;
}

// Cuts complete requests off the input. A request with a bad checksum is dropped whole, and
// anything before a start character is skipped.
void CSimFixture::Frame(std::vector<SSimAnswer>& out) {
    std::size_t pos = 0;
    while (!m_unplugged) {
        while (pos < m_input.size() && !telegram::IsRequestStart(m_input[pos]))
            ++pos;
        if (m_input.size() - pos < STelegram::kHeaderSize)
            break;
        const std::size_t size = m_input[pos + 2] + STelegram::kOverhead;
        if (m_input.size() - pos < size)
            break;
        STelegram request;
        std::copy_n(m_input.begin() + pos, size, request.bytes.begin());
        pos += size;
        if (!request.ChecksumValid())
            continue;
        m_pending.clear();
        Dispatch(request);
        ApplyFaults(out);
    }
    m_input.erase(m_input.begin(), m_input.begin() + std::min(pos, m_input.size()));
}

void CSimFixture::Dispatch(const STelegram& request) {
    m_received.push_back(request);
    ++m_telegramsSinceFaults;
    if (m_faults.unplugAfterTelegrams >= 0 &&
        m_telegramsSinceFaults >= m_faults.unplugAfterTelegrams) {
        m_unplugged = true;
        return;
    }
    if (request.Address() == telegram::kNodeControlPanel) {
        if (m_scenario.controlPanelPresent)
            HandleControlPanel(request);
        for (SSimAnswer& answer : m_pending)
            answer.delayMs += m_faults.controlPanelDelayMs;
        return;
    }
    if (request.Address() != telegram::kNodeController)
        return;  // nobody on the bus answers
    if (m_running == pgm::kMainProgram) {
        HandleMain(request);
    } else {
        HandleBootloader(request);
    }
}

// Turns the answers of one request into the pieces on the line, with the faults applied.
void CSimFixture::ApplyFaults(std::vector<SSimAnswer>& out) {
    int previousDelay = 0;
    for (SSimAnswer& answer : m_pending) {
        int delay = std::max(0, answer.delayMs - previousDelay);
        previousDelay = answer.delayMs;
        if (m_faults.faultCount != 0) {
            if (m_faults.faultCount > 0)
                --m_faults.faultCount;
            if (m_faults.silent)
                continue;
            if (m_faults.badChecksum)
                ++answer.bytes.back();
            for (int i = 0; i < m_faults.noiseBytes; ++i) {
                uint8_t junk = 0;
                do {
                    m_noiseSeed ^= m_noiseSeed << 13;
                    m_noiseSeed ^= m_noiseSeed >> 17;
                    m_noiseSeed ^= m_noiseSeed << 5;
                    junk = static_cast<uint8_t>(m_noiseSeed);
                } while (telegram::IsAnswerStart(junk));
                if (m_faults.noiseIntervalMs > 0 || out.empty() || i == 0) {
                    out.push_back({{junk}, i == 0 ? delay : m_faults.noiseIntervalMs});
                } else {
                    out.back().bytes.push_back(junk);
                }
                delay = m_faults.noiseIntervalMs;
            }
            delay += m_faults.answerDelayMs;
        }
        answer.delayMs = delay;
        out.push_back(std::move(answer));
    }
    m_pending.clear();
}

void CSimFixture::Answer(uint8_t start, uint8_t command, uint8_t address,
                         const std::vector<uint8_t>& data, int delayMs) {
    STelegram t;
    t.Start() = start;
    t.Command() = command;
    t.Length() = static_cast<uint8_t>(std::min<std::size_t>(data.size(), 255));
    t.Address() = address;
    std::copy_n(data.begin(), t.Length(), t.Data());
    t.Seal();
    m_pending.push_back(
        {std::vector<uint8_t>(t.bytes.begin(), t.bytes.begin() + t.Size()), delayMs});
}

void CSimFixture::AnswerUnknown(const STelegram& request) {
    const uint8_t start =
        m_running == pgm::kMainProgram ? telegram::kStartAnswer : telegram::kStartAnswerBootloader;
    Answer(start, cmd::kUnknownCommand, request.Address(), {});
}

void CSimFixture::AnswerBoot(uint8_t start, uint8_t address, const std::vector<uint8_t>& data,
                             int delayMs) {
    Answer(start, cmd::kBootloaderAnswer, address, data, delayMs);
}

void CSimFixture::AnswerRunning(uint8_t start, uint8_t address, uint16_t pgmId, int delayMs) {
    AnswerBoot(start, address,
               {bootcmd::kRunningProgram, 0, static_cast<uint8_t>(pgmId),
                static_cast<uint8_t>(pgmId >> 8)},
               delayMs);
}

bool CSimFixture::MainAtLeast(uint16_t major, uint16_t minor, uint16_t build) const {
    return SimVersionAtLeast(SimVersionOf(m_blocks.at(pgm::kMainProgram)), major, minor, build);
}

bool CSimFixture::Installed(uint16_t pgmId) const {
    auto it = m_blocks.find(pgmId);
    return it != m_blocks.end() && it->second.PgmId() == pgmId;
}

void CSimFixture::Restart() {
    std::lock_guard lock(m_mutex);
    ++m_restarts;
    m_input.clear();
    m_programming = {};
    m_identifyOn = false;
    m_running = m_scenario.startProgram;
    if (!Installed(m_running))
        m_running = pgm::kPrimaryBootloader;
}

uint16_t CSimFixture::RunningProgram() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

SVersionInfoBlock CSimFixture::InstalledBlock(uint16_t pgmId) const {
    std::lock_guard lock(m_mutex);
    auto it = m_blocks.find(pgmId);
    return it == m_blocks.end() ? SVersionInfoBlock{} : it->second;
}

std::vector<uint8_t> CSimFixture::ReceivedImage(uint16_t pgmId) const {
    std::lock_guard lock(m_mutex);
    auto it = m_images.find(pgmId);
    return it == m_images.end() ? std::vector<uint8_t>{} : it->second;
}

std::vector<std::string> CSimFixture::FixtureLogEntries() const {
    std::lock_guard lock(m_mutex);
    return m_fixtureLog;
}

std::vector<STelegram> CSimFixture::ReceivedTelegrams() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void CSimFixture::SetFaults(const SSimFaults& faults) {
    std::lock_guard lock(m_mutex);
    m_faults = faults;
    m_telegramsSinceFaults = 0;
}

SSimFaults CSimFixture::Faults() const {
    std::lock_guard lock(m_mutex);
    return m_faults;
}

bool CSimFixture::Unplugged() const {
    std::lock_guard lock(m_mutex);
    return m_unplugged;
}

void CSimFixture::PlugIn() {
    std::lock_guard lock(m_mutex);
    m_unplugged = false;
    m_telegramsSinceFaults = 0;
    m_input.clear();
}

bool CSimFixture::IdentifyOn() const {
    std::lock_guard lock(m_mutex);
    return m_identifyOn;
}

int CSimFixture::IdentifyOnCount() const {
    std::lock_guard lock(m_mutex);
    return m_identifyOnCount;
}

int CSimFixture::FactoryResets() const {
    std::lock_guard lock(m_mutex);
    return m_factoryResets;
}

int CSimFixture::Restarts() const {
    std::lock_guard lock(m_mutex);
    return m_restarts;
}

uint16_t CSimFixture::DmxAddress() const {
    std::lock_guard lock(m_mutex);
    return m_dmxAddress;
}

int CSimFixture::DmxMode() const {
    std::lock_guard lock(m_mutex);
    return m_dmxMode;
}

int CSimFixture::SignalLossMode() const {
    std::lock_guard lock(m_mutex);
    return m_signalLossMode;
}

int CSimFixture::FanMode() const {
    std::lock_guard lock(m_mutex);
    return m_fanMode;
}

std::vector<uint16_t> CSimFixture::ValueArray() const {
    std::lock_guard lock(m_mutex);
    return m_valueArray;
}
