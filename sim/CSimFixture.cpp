/*
 * Simulates a fixture at the level of its wire bytes. Receive adds the host's bytes to input_,
 * Frame cuts requests off and checks their sums, and Dispatch records each one and passes it to
 * the handler for the node and the running program. Answers collect in pending_ and ApplyFaults
 * then turns them into the pieces on the line, with delays, noise or damage as faults_ asks.
 * Receive, Restart, the setters and the getters take mutex_ once; the helpers below them rely on
 * that and do not lock again.
 */
#include "sim/CSimFixture.h"
#include "sim/SimWire.h"

#include <algorithm>

#include "sim/SimProtocolErrors.h"
#include "sim/SimRequestRules.h"
#include "sim/SimVersionBlock.h"
#include "wire/ByteOrder.h"

namespace {

// One byte for each 16-bit address, 0x0000 to 0xFFFF.
constexpr std::size_t kMemorySize = 0x10000;
constexpr std::size_t kSerialFieldSize = 32;

// Where the firmware keeps the serial numbers, indexed by simserial::.
struct SSerialLocation {
    // True for memory2_, false for eeprom_.
    bool secondMemory;
    uint16_t address;
};
// The fields at 0x005F, 0x007F, 0x009F and 0x00BF lie exactly 32 bytes apart, so a field longer
// than kSerialFieldSize would run into the next one.
constexpr SSerialLocation kSerialLocations[simserial::kCount] = {{false, 0x00BF}, {false, 0x005F},
                                                                 {false, 0x007F}, {false, 0x009F},
                                                                 {true, 0x001C},  {false, 0x15EA}};
// In memory2_, beyond the serial number there, which fills 0x001C to 0x003B.
constexpr uint16_t kCalibrationAddress = 0x0082;

}  // namespace

// The version blocks come first: StoreMemory asks for the main program's version and Installed
// looks the start program up in them. faults_ is initialised from scenario_, so scenario_ has to
// be declared before it.
CSimFixture::CSimFixture(SSimScenario scenario)
    : scenario_(std::move(scenario)),
      faults_(scenario_.faults),
      eeprom_(kMemorySize, 0xFF),
      memory2_(kMemorySize, 0xFF),
      valueArray_(8, 0) {
    blocks_[simwire::kPrimaryBootloader] =
        MakeSimVersionBlock(simwire::kPrimaryBootloader, scenario_.primaryBootloader);
    blocks_[simwire::kSecondaryBootloader] =
        MakeSimVersionBlock(simwire::kSecondaryBootloader, scenario_.secondaryBootloader);
    blocks_[simwire::kMainProgram] =
        MakeSimVersionBlock(simwire::kMainProgram, scenario_.mainProgram);
    blocks_[simwire::kPwmProcessor] = MakeSimVersionBlock(simwire::kPwmProcessor, scenario_.pwm);
    // Changed in a copy, so scenario_ stays as given: a panel that is not present has no installed
    // program either.
    SSimVersion panel = scenario_.controlPanel;
    panel.installed = panel.installed && scenario_.controlPanelPresent;
    blocks_[simwire::kControlPanelProgram] =
        MakeSimVersionBlock(simwire::kControlPanelProgram, panel);
    StoreMemory();
    ResetSettingsToDefaults();
    running_ = scenario_.startProgram;
    // A start program that is not installed cannot run; the primary bootloader takes its place, as
    // in Restart.
    if (!Installed(running_))
        running_ = simwire::kPrimaryBootloader;
}

// Writes the scenario's serial numbers and calibration date where the host will read them. A
// serial that is not given leaves its field at 0xFF, and so does the fan's when the main program
// is older than 1.69.0.
void CSimFixture::StoreMemory() {
    const bool fanSerialKnown = MainAtLeast(1, 69, 0);
    for (int i = 0; i < simserial::kCount; ++i) {
        const auto& serial = scenario_.serials[i];
        if (!serial || (i == simserial::kFan && !fanSerialKnown))
            continue;
        std::vector<uint8_t>& memory = kSerialLocations[i].secondMemory ? memory2_ : eeprom_;
        uint8_t* field = &memory[kSerialLocations[i].address];
        // Zeros replace the 0xFF first, so a serial of 8 characters is followed by 24 zeros. One
        // of 32 or more fills the field with no closing zero.
        std::fill(field, field + kSerialFieldSize, 0);
        std::copy_n(serial->begin(), std::min(serial->size(), kSerialFieldSize), field);
    }
    WriteLe32(&memory2_[kCalibrationAddress], scenario_.calibrationDate);
}

void CSimFixture::ResetSettingsToDefaults() {
    dmxAddress_ = scenario_.dmxAddress;
    dmxMode_ = scenario_.dmxMode;
    signalLossMode_ = scenario_.signalLossMode;
    fanMode_ = scenario_.fanMode;
}

// Bytes sent while unplugged are lost, not kept for later.
std::vector<SSimAnswer> CSimFixture::Receive(const uint8_t* bytes, std::size_t count) {
    std::lock_guard lock(mutex_);
    std::vector<SSimAnswer> out;
    if (unplugged_)
        return out;
    input_.insert(input_.end(), bytes, bytes + count);
    Frame(out);
    return out;
}

// Cuts complete requests off the input. A request with a bad checksum is dropped whole, and
// anything before a start character is skipped; both are protocol errors.
void CSimFixture::Frame(std::vector<SSimAnswer>& out) {
    std::size_t pos = 0;
    // Tested in each round because Dispatch can unplug the fixture in mid-input. The requests
    // behind that one are not handled, and PlugIn clears them.
    while (!unplugged_) {
        const std::size_t junkFrom = pos;
        while (pos < input_.size() && !simwire::IsRequestStart(input_[pos]))
            ++pos;
        if (pos > junkFrom)
            ProtocolError(std::to_string(pos - junkFrom) + " byte(s) before a start character");
        // An incomplete header, like an incomplete body below, stays in input_ until the next call
        // brings more.
        if (input_.size() - pos < STelegram::kHeaderSize)
            break;
        const std::size_t size = input_[pos + 2] + STelegram::kOverhead;
        if (input_.size() - pos < size)
            break;
        STelegram request;
        std::copy_n(input_.begin() + pos, size, request.bytes.begin());
        pos += size;
        // The sum runs over the checksum too and must end in 0x00: if the other bytes add up to
        // 0x1A5, the checksum has to be 0x5B, giving 0x200.
        unsigned sum = 0;
        for (std::size_t i = 0; i < size; ++i)
            sum += request.bytes[i];
        if ((sum & 0xFF) != 0) {
            ProtocolError(request, "bad checksum");
            // pos is already past the request, so it gets no answer. It is not recorded either,
            // and does not count towards unplugAfterTelegrams.
            continue;
        }
        pending_.clear();
        Dispatch(request);
        ApplyAnswerFaults(request);
        ApplyFaults(out);
    }
    input_.erase(input_.begin(), input_.begin() + std::min(pos, input_.size()));
}

// Applies the checks in a fixed order: unplugging, node address, form of the request, start-up
// time, and only then the handler. A request stopped on the way gets no answer, except an unknown
// command to the controller.
void CSimFixture::Dispatch(const STelegram& request) {
    // Recorded before the checks, so ReceivedTelegrams also shows requests that are then refused.
    received_.push_back(request);
    while (received_.size() > keptTelegrams_)
        received_.pop_front();
    ++telegramsSinceFaults_;
    // A negative limit turns this off. With 3, the third telegram since SetFaults or PlugIn pulls
    // the plug and is itself not answered; 0 acts like 1.
    if (faults_.unplugAfterTelegrams >= 0 &&
        telegramsSinceFaults_ >= faults_.unplugAfterTelegrams) {
        unplugged_ = true;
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
    // A default mainReadyAt_ lies in the past and so holds nothing back.
    if (std::chrono::steady_clock::now() < mainReadyAt_) {
        ProtocolError(request, "sent while the main program is still starting");
        return;
    }
    if (node == simwire::kControlPanel) {
        if (scenario_.controlPanelPresent)
            HandleControlPanel(request);
        // Without a panel pending_ is empty here, so the host simply hears nothing.
        for (SSimAnswer& answer : pending_)
            answer.delayMs += faults_.controlPanelDelayMs;
        return;
    }
    if (running_ == simwire::kMainProgram) {
        HandleMain(request);
    } else {
        HandleBootloader(request);
    }
}

// Turns the answers of one request into the pieces on the line, with the faults applied.
void CSimFixture::ApplyFaults(std::vector<SSimAnswer>& out) {
    // The handlers count delays from the request, but the pieces need the wait after the piece
    // before: 10, 30 and 30 ms become 10, 20 and 0.
    int previousDelay = 0;
    for (SSimAnswer& answer : pending_) {
        int delay = std::max(0, answer.delayMs - previousDelay);
        previousDelay = answer.delayMs;
        // A negative faultCount has no end, a positive one is used up by one for each answer, not
        // each request, and 0 means no faults.
        if (faults_.faultCount != 0) {
            if (faults_.faultCount > 0)
                --faults_.faultCount;
            if (faults_.silent)
                continue;
            // One more in a single byte shifts the sum by one modulo 256, so the checksum is wrong
            // even when the byte wraps from 0xFF to 0x00.
            if (faults_.badChecksum)
                ++answer.bytes.back();
            for (int i = 0; i < faults_.noiseBytes; ++i) {
                uint8_t junk = 0;
                do {
                    // A xorshift step: the same seed gives the same noise in every run. The seed
                    // must not be 0, which would stay 0. Bytes that could start an answer are
                    // drawn again, so the noise cannot pass for one.
                    noiseSeed_ ^= noiseSeed_ << 13;
                    noiseSeed_ ^= noiseSeed_ >> 17;
                    noiseSeed_ ^= noiseSeed_ << 5;
                    junk = static_cast<uint8_t>(noiseSeed_);
                } while (simwire::IsAnswerStart(junk));
                // Without an interval the noise forms one piece. With 3 bytes and an interval of 5
                // ms, the first waits the answer's own delay, the next two 5 ms each, and the
                // answer another 5 ms plus answerDelayMs.
                if (faults_.noiseIntervalMs > 0 || out.empty() || i == 0) {
                    out.push_back({{junk}, i == 0 ? delay : faults_.noiseIntervalMs});
                } else {
                    out.back().bytes.push_back(junk);
                }
                delay = faults_.noiseIntervalMs;
            }
            delay += faults_.answerDelayMs;
        }
        answer.delayMs = delay;
        out.push_back(std::move(answer));
    }
    pending_.clear();
}

// Queues one telegram in pending_, with delayMs counted from the request. The length is a single
// byte, so data beyond 255 bytes is cut off. Seal comes last because it closes the telegram over
// the fields set before it.
void CSimFixture::Answer(uint8_t start, uint8_t command, uint8_t address,
                         const std::vector<uint8_t>& data, int delayMs) {
    STelegram t;
    t.Start() = start;
    t.Command() = command;
    t.Length() = static_cast<uint8_t>(std::min<std::size_t>(data.size(), 255));
    t.Address() = address;
    std::copy_n(data.begin(), t.Length(), t.Data());
    t.Seal();
    pending_.push_back(
        {std::vector<uint8_t>(t.bytes.begin(), t.bytes.begin() + t.Size()), delayMs});
}

void CSimFixture::AnswerUnknown(const STelegram& request) {
    const uint8_t start =
        running_ == simwire::kMainProgram ? simwire::kAnswerMain : simwire::kAnswerBoot;
    Answer(start, simwire::kUnknown, request.Address(), {});
}

void CSimFixture::ProtocolError(const STelegram& request, const std::string& problem) {
    ProtocolError(DescribeSimRequest(request) + ": " + problem);
}

// The count goes on after the list of descriptions is full, so ProtocolErrorCount can be larger
// than the number of texts kept.
void CSimFixture::ProtocolError(const std::string& problem) {
    const std::string text = scenario_.ftdiSerial + ": " + problem;
    ++protocolErrorCount_;
    if (protocolErrors_.size() < simprotocol::kKeptDescriptions)
        protocolErrors_.push_back(text);
    simprotocol::Report(text);
}

void CSimFixture::AnswerBoot(uint8_t start, uint8_t address, const std::vector<uint8_t>& data,
                             int delayMs) {
    Answer(start, simwire::kBootAnswer, address, data, delayMs);
}

// The program's id goes out low byte first: 0x1234 is sent as 34 12.
void CSimFixture::AnswerRunning(uint8_t start, uint8_t address, uint16_t pgmId, int delayMs) {
    AnswerBoot(
        start, address,
        {simwire::kSubRunning, 0, static_cast<uint8_t>(pgmId), static_cast<uint8_t>(pgmId >> 8)},
        delayMs);
}

// at() throws if there is no entry for the main program; the constructor always makes one.
bool CSimFixture::MainAtLeast(uint16_t major, uint16_t minor, uint16_t build) const {
    return SimVersionAtLeast(SimVersionOf(blocks_.at(simwire::kMainProgram)), major, minor, build);
}

// An entry in blocks_ is not enough: the block must also carry the id it is filed under.
bool CSimFixture::Installed(uint16_t pgmId) const {
    auto it = blocks_.find(pgmId);
    return it != blocks_.end() && SimPgmIdOf(it->second) == pgmId;
}

// Drops what a restart interrupts: a request cut short, programming, the start-up wait and
// identify. Memory, installed blocks, settings and faults stay, and an unplugged fixture stays
// unplugged until PlugIn.
void CSimFixture::Restart() {
    std::lock_guard lock(mutex_);
    ++restarts_;
    input_.clear();
    programming_ = {};
    versionChunkNext_ = -1;
    mainReadyAt_ = {};
    identifyOn_ = false;
    running_ = scenario_.startProgram;
    if (!Installed(running_))
        running_ = simwire::kPrimaryBootloader;
}

uint16_t CSimFixture::RunningProgram() const {
    std::lock_guard lock(mutex_);
    return running_;
}

// An id without an entry gives a default block, not an error.
SVersionInfoBlock CSimFixture::InstalledBlock(uint16_t pgmId) const {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(pgmId);
    return it == blocks_.end() ? SVersionInfoBlock{} : it->second;
}

std::vector<uint8_t> CSimFixture::ReceivedImage(uint16_t pgmId) const {
    std::lock_guard lock(mutex_);
    auto it = images_.find(pgmId);
    return it == images_.end() ? std::vector<uint8_t>{} : it->second;
}

std::vector<std::string> CSimFixture::FixtureLogEntries() const {
    std::lock_guard lock(mutex_);
    return {fixtureLog_.begin(), fixtureLog_.end()};
}

std::vector<std::string> CSimFixture::ProtocolErrors() const {
    std::lock_guard lock(mutex_);
    return protocolErrors_;
}

std::size_t CSimFixture::ProtocolErrorCount() const {
    std::lock_guard lock(mutex_);
    return protocolErrorCount_;
}

// A smaller count takes effect at once and drops the oldest telegrams; 0 keeps none.
void CSimFixture::KeepTelegrams(std::size_t count) {
    std::lock_guard lock(mutex_);
    keptTelegrams_ = count;
    while (received_.size() > keptTelegrams_)
        received_.pop_front();
}

std::vector<STelegram> CSimFixture::ReceivedTelegrams() const {
    std::lock_guard lock(mutex_);
    return {received_.begin(), received_.end()};
}

// The telegram count starts again, so unplugAfterTelegrams is measured from this call.
void CSimFixture::SetFaults(const SSimFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
    telegramsSinceFaults_ = 0;
}

// Returns the current state: a positive faultCount shows how many are left, not the number first
// set.
SSimFaults CSimFixture::Faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

bool CSimFixture::Unplugged() const {
    std::lock_guard lock(mutex_);
    return unplugged_;
}

// No restart: the running program carries on. The faults stay set as well, so unplugAfterTelegrams
// will pull the plug again after the same number of telegrams.
void CSimFixture::PlugIn() {
    std::lock_guard lock(mutex_);
    unplugged_ = false;
    telegramsSinceFaults_ = 0;
    input_.clear();
}

bool CSimFixture::IdentifyOn() const {
    std::lock_guard lock(mutex_);
    return identifyOn_;
}

// Unlike the identify state itself, this count is not reset by Restart.
int CSimFixture::IdentifyOnCount() const {
    std::lock_guard lock(mutex_);
    return identifyOnCount_;
}

int CSimFixture::FactoryResets() const {
    std::lock_guard lock(mutex_);
    return factoryResets_;
}

int CSimFixture::Restarts() const {
    std::lock_guard lock(mutex_);
    return restarts_;
}

uint16_t CSimFixture::DmxAddress() const {
    std::lock_guard lock(mutex_);
    return dmxAddress_;
}

int CSimFixture::DmxMode() const {
    std::lock_guard lock(mutex_);
    return dmxMode_;
}

int CSimFixture::SignalLossMode() const {
    std::lock_guard lock(mutex_);
    return signalLossMode_;
}

int CSimFixture::FanMode() const {
    std::lock_guard lock(mutex_);
    return fanMode_;
}

std::vector<uint16_t> CSimFixture::ValueArray() const {
    std::lock_guard lock(mutex_);
    return valueArray_;
}
