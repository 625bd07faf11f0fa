// Feeds random bytes to the port's receive path, to every command's answer handling, and to
// every answer decoder directly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "comm/AnswerDecoders.h"
#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "fuzz/FuzzInput.h"
#include "tests/support/CFakeBridge.h"
#include "wire/ProgramIds.h"

namespace {
STelegram TelegramFrom(const uint8_t* data, std::size_t size) {
    STelegram t;
    std::memcpy(t.bytes.data(), data, std::min(size, t.bytes.size() - 1));
    // Keep L within what the buffer holds, as the receive path does by its layout.
    if (t.Length() + STelegram::kOverhead > t.bytes.size())
        t.Length() = 255;
    return t;
}

void DecodeAll(const STelegram& t) {
    SVersionAnswer versions;
    (void)DecodeVersions(t, versions);
    std::string text;
    (void)DecodeSerialText(t, text);
    (void)DecodeText(t, t.bytes[0] % 8, kMaxTextChars);
    uint32_t value32 = 0;
    (void)DecodeMemoryValue32(t, value32);
    uint16_t word = 0;
    (void)DecodeWord(t, 0, word);
    uint8_t value = 0;
    (void)DecodeNamedValue(t, t.Data()[0], t.Data()[1], value, text);
    (void)DecodeFootprint(t);
    uint16_t pgmId = 0;
    (void)DecodeRunningProgram(t, pgmId);
    SVersionInfoBlock block;
    std::size_t filled = t.bytes[1] % 65, chunkBytes = 0;
    (void)DecodeVersionChunk(t, t.bytes[2], block, filled, chunkBytes);
    block.Normalise();
    (void)block.DateText();
    (void)block.TimeText();
    EProgrammingStep step;
    (void)DecodeProgrammingStatus(t, step, value);
    (void)StatusToResult(t.Command(), t.Data()[0]);
    (void)DecodeStatus(t, t.Command(), t.bytes[3] % 4);
}

// Runs commands whose answers come from the fuzz input, as if a fixture had sent it.
void RunCommands(const uint8_t* data, std::size_t size) {
    auto driver = std::make_shared<CFakeBridgeDriver>();
    auto port = std::make_unique<CKVCommInterfaceFTDI>(driver);
    port->SetPause(0);
    CKVCommKV1000 comm(std::move(port));
    if (comm.Open() != 0)
        return;
    const std::vector<uint8_t> line = fuzzinput::LineFrom(data, size);
    driver->state->rx.assign(line.begin(), line.end());

    std::string text;
    int footprint = 0;
    uint8_t value = 0;
    uint16_t word = 0;
    SVersionAnswer versions;
    SVersionInfoBlock block;
    std::array<uint8_t, 32> record{};
    EProgrammingStep step;
    std::vector<double> values;
    (void)comm.ReadManufacturer(text);
    (void)comm.ReadVersions(telegram::kNodeController, versions);
    (void)comm.ReadVersionRecord(telegram::kNodeController, record);
    (void)comm.ReadVersionInfo(pgm::kMainProgram, block);
    (void)comm.ReadSerialNumber(ESerial::kFixture, text);
    (void)comm.ReadDMXModeInfo(1, text, footprint);
    (void)comm.ReadDMXMode(value, text, footprint);
    (void)comm.ReadDMXModesVersion(word);
    (void)comm.ReadFanModeName(0, text);
    (void)comm.ReadServiceLog(0, text);
    (void)comm.ReadErrorLog(text);
    (void)comm.ReadOldErrorLog(text);
    (void)comm.ReadRunningPgmId(telegram::kNodeController, word);
    (void)comm.ReadVersionInfoFromBootloader(pgm::kMainProgram, block);
    (void)comm.PollProgrammingStatus(step, value);
    (void)comm.ReadValueArray(values);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    DecodeAll(TelegramFrom(data, size));
    RunCommands(data, size);
    return 0;
}
