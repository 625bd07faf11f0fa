#include "sim/CSimFixture.h"
#include "sim/SimWire.h"

#include <algorithm>

#include "sim/SimProtocolErrors.h"
#include "sim/SimRequestRules.h"
#include "sim/SimVersionBlock.h"
#include "support/ByteOrder.h"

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
    m_blocks[simwire::kPrimaryBootloader] =
        MakeSimVersionBlock(simwire::kPrimaryBootloader, m_scenario.primaryBootloader);
    m_blocks[simwire::kSecondaryBootloader] =
        MakeSimVersionBlock(simwire::kSecondaryBootloader, m_scenario.secondaryBootloader);
    m_blocks[simwire::kMainProgram] =
        MakeSimVersionBlock(simwire::kMainProgram, m_scenario.mainProgram);
    m_blocks[simwire::kPwmProcessor] = MakeSimVersionBlock(simwire::kPwmProcessor, m_scenario.pwm);
    SSimVersion panel = m_scenario.controlPanel;
    panel.installed = panel.installed && m_scenario.controlPanelPresent;
    m_blocks[simwire::kControlPanelProgram] =
        MakeSimVersionBlock(simwire::kControlPanelProgram, panel);
    StoreMemory();
    ResetSettingsToDefaults();
    m_running = m_scenario.startProgram;
    if (!Installed(m_running))
        m_running = simwire::kPrimaryBootloader;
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
// anything before a start character is skipped; both are protocol errors.
void CSimFixture::Frame(std::vector<SSimAnswer>& out) {
    std::size_t pos = 0;
    while (!m_unplugged) {
        const std::size_t junkFrom = pos;
        while (pos < m_input.size() && !simwire::IsRequestStart(m_input[pos]))
            ++pos;
        if (pos > junkFrom)
            ProtocolError(std::to_string(pos - junkFrom) + " byte(s) before a start character");
        if (m_input.size() - pos < STelegram::kHeaderSize)
            break;
        const std::size_t size = m_input[pos + 2] + STelegram::kOverhead;
        if (m_input.size() - pos < size)
            break;
        STelegram request;
        std::copy_n(m_input.begin() + pos, size, request.bytes.begin());
        pos += size;
        unsigned sum = 0;
        for (std::size_t i = 0; i < size; ++i)
            sum += request.bytes[i];
        if ((sum & 0xFF) != 0) {
            ProtocolError(request, "bad checksum");
            continue;
        }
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
    const uint8_t node = request.Address();
    if (node != simwire::kController && node != simwire::kControlPanel) {
        ProtocolError(request, "no node at this address");
        return;
    }
    const SSimRequestCheck check = CheckSimRequest(request);
    if (!check.problem.empty()) {
        ProtocolError(request, check.problem);
        if (!check.knownCommand && node == simwire::kController)
            AnswerUnknown(request);
        return;
    }
    if (std::chrono::steady_clock::now() < m_mainReadyAt) {
        ProtocolError(request, "sent while the main program is still starting");
        return;
    }
    if (node == simwire::kControlPanel) {
        if (m_scenario.controlPanelPresent)
            HandleControlPanel(request);
        for (SSimAnswer& answer : m_pending)
            answer.delayMs += m_faults.controlPanelDelayMs;
        return;
    }
    if (m_running == simwire::kMainProgram) {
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
                } while (simwire::IsAnswerStart(junk));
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
        m_running == simwire::kMainProgram ? simwire::kAnswerMain : simwire::kAnswerBoot;
    Answer(start, simwire::kUnknown, request.Address(), {});
}

void CSimFixture::ProtocolError(const STelegram& request, const std::string& problem) {
    ProtocolError(DescribeSimRequest(request) + ": " + problem);
}

void CSimFixture::ProtocolError(const std::string& problem) {
    const std::string text = m_scenario.ftdiSerial + ": " + problem;
    ++m_protocolErrorCount;
    if (m_protocolErrors.size() < simprotocol::kKeptDescriptions)
        m_protocolErrors.push_back(text);
    simprotocol::Report(text);
}

void CSimFixture::AnswerBoot(uint8_t start, uint8_t address, const std::vector<uint8_t>& data,
                             int delayMs) {
    Answer(start, simwire::kBootAnswer, address, data, delayMs);
}

void CSimFixture::AnswerRunning(uint8_t start, uint8_t address, uint16_t pgmId, int delayMs) {
    AnswerBoot(
        start, address,
        {simwire::kSubRunning, 0, static_cast<uint8_t>(pgmId), static_cast<uint8_t>(pgmId >> 8)},
        delayMs);
}

bool CSimFixture::MainAtLeast(uint16_t major, uint16_t minor, uint16_t build) const {
    return SimVersionAtLeast(SimVersionOf(m_blocks.at(simwire::kMainProgram)), major, minor, build);
}

bool CSimFixture::Installed(uint16_t pgmId) const {
    auto it = m_blocks.find(pgmId);
    return it != m_blocks.end() && SimPgmIdOf(it->second) == pgmId;
}

void CSimFixture::Restart() {
    std::lock_guard lock(m_mutex);
    ++m_restarts;
    m_input.clear();
    m_programming = {};
    m_versionChunkNext = -1;
    m_mainReadyAt = {};
    m_identifyOn = false;
    m_running = m_scenario.startProgram;
    if (!Installed(m_running))
        m_running = simwire::kPrimaryBootloader;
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

std::vector<std::string> CSimFixture::ProtocolErrors() const {
    std::lock_guard lock(m_mutex);
    return m_protocolErrors;
}

std::size_t CSimFixture::ProtocolErrorCount() const {
    std::lock_guard lock(m_mutex);
    return m_protocolErrorCount;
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
