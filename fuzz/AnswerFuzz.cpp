// Feeds random bytes to the port's receive path, to every command's answer handling, and to
// every answer decoder directly. Each exchange gets one answer of the input (AnswerChunks.h).
//   fuzz_answers --check-corpus FOLDER   fails unless the inputs there reach every command
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "comm/AnswerDecoders.h"
#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "fuzz/AnswerChunks.h"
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

// The commands the input's answers go to, in this order; each exchange takes the next answer.
using answerchunks::SStep;

const SStep kSteps[] = {
    {"manufacturer",
     [](CKVComm& c, answerchunks::SLine&) {
         std::string text;
         return c.ReadManufacturer(text);
     }},
    {"versions",
     [](CKVComm& c, answerchunks::SLine&) {
         SVersionAnswer versions;
         return c.ReadVersions(telegram::kNodeController, versions);
     }},
    {"version record",
     [](CKVComm& c, answerchunks::SLine&) {
         std::array<uint8_t, 32> record{};
         return c.ReadVersionRecord(telegram::kNodeController, record);
     }},
    {"version block",
     [](CKVComm& c, answerchunks::SLine&) {
         SVersionInfoBlock block;
         return c.ReadVersionInfo(pgm::kMainProgram, block);
     }},
    {"serial number",
     [](CKVComm& c, answerchunks::SLine&) {
         std::string text;
         return c.ReadSerialNumber(ESerial::kFixture, text);
     }},
    {"DMX mode info",
     [](CKVComm& c, answerchunks::SLine&) {
         std::string text;
         int footprint = 0;
         return c.ReadDMXModeInfo(1, text, footprint);
     }},
    {"DMX mode",
     [](CKVComm& c, answerchunks::SLine&) {
         std::string text;
         int footprint = 0;
         uint8_t value = 0;
         return c.ReadDMXMode(value, text, footprint);
     }},
    {"DMX modes version",
     [](CKVComm& c, answerchunks::SLine&) {
         uint16_t word = 0;
         return c.ReadDMXModesVersion(word);
     }},
    {"fan mode name",
     [](CKVComm& c, answerchunks::SLine&) {
         std::string text;
         return c.ReadFanModeName(0, text);
     }},
    {"service log",
     [](CKVComm& c, answerchunks::SLine&) {
         std::string text;
         return c.ReadServiceLog(0, text);
     }},
    {"error log",
     [](CKVComm& c, answerchunks::SLine&) {
         std::string text;
         return c.ReadErrorLog(text);
     }},
    {"old error log",
     [](CKVComm& c, answerchunks::SLine&) {
         std::string text;
         return c.ReadOldErrorLog(text);
     }},
    {"running program", answerchunks::ReadRunningProgram},
    {"version block through the bootloader", answerchunks::ReadVersionBlockThroughTheBootloader},
    {"programming status",
     [](CKVComm& c, answerchunks::SLine& line) {
         line.GiveNext();  // no request: the answer the bootloader sends by itself
         EProgrammingStep step;
         uint8_t value = 0;
         return c.PollProgrammingStatus(step, value);
     }},
    {"value array",
     [](CKVComm& c, answerchunks::SLine&) {
         std::vector<double> values;
         return c.ReadValueArray(values);
     }},
};

void RunInput(const uint8_t* data, std::size_t size, answerchunks::Reached* reached) {
    DecodeAll(TelegramFrom(data, size));
    // The commands with the input's answers, as if a fixture had sent them.
    answerchunks::RunSteps(kSteps, data, size, reached);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    answerchunks::CheckStepsIfAsked(argc, argv, kSteps, RunInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    RunInput(data, size, nullptr);
    return 0;
}
