// Feeds random answers to the bootloader level: the jumps between the programs, the start of
// the main program ('t'), the version block read in chunks, and the programming of a
// component with its status answers. Each exchange gets one answer of the input
// (AnswerChunks.h).
//   fuzz_bootloader_answers --check-corpus FOLDER   fails unless the inputs there reach every
//                                                   command
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "fuzz/AnswerChunks.h"
#include "wire/ProgramIds.h"

// The start of the main program waits 600 ms for its answer; here no wait does anything but
// return, so a run tries thousands of inputs a second. Only this program's own sleeps come
// here (libFuzzer keeps time with signals, not sleeps).
extern "C" int nanosleep(const struct timespec*, struct timespec*) {
    return 0;
}

namespace {
using answerchunks::SStep;

// Programming as the transfer drives it: prepare, then blocks while the bootloader's answers
// say it goes on, with the token it asks for in each next block, then the empty last block.
// Good when the bootloader ended the step with success.
int Program(CKVComm& comm, answerchunks::SLine&) {
    int rc = comm.PrepareProgramming(0x0100);
    if (rc != 0)
        return rc;
    const uint8_t code[] = {0x12, 0x34, 0x56, 0x78};
    for (int polls = 0; polls < 64; ++polls) {
        EProgrammingStep step = EProgrammingStep::kEnded;
        uint8_t value = 0;
        rc = comm.PollProgrammingStatus(step, value);
        if (rc != 0 || step == EProgrammingStep::kEnded)
            break;
        (void)comm.SendProgramBlock(value, code, sizeof code);
    }
    (void)comm.SendProgramBlock(0, nullptr, 0);
    return rc;
}

// In the order an update takes them; each exchange takes the next answer of the input.
const SStep kSteps[] = {
    {"jump from the main program",
     [](CKVComm& c, answerchunks::SLine&) {
         uint16_t pgmId = 0;
         return c.JumpFromMainToPrimaryBootloader(pgmId, true);
     }},
    {"jump to the secondary bootloader",
     [](CKVComm& c, answerchunks::SLine&) {
         uint16_t pgmId = 0;
         return c.JumpToSecondaryBootloader(pgmId, true);
     }},
    {"jump to the primary bootloader",
     [](CKVComm& c, answerchunks::SLine&) {
         uint16_t pgmId = 0;
         return c.JumpToPrimaryBootloader(pgmId, false);
     }},
    {"start of the main program",
     [](CKVComm& c, answerchunks::SLine&) {
         uint16_t pgmId = 0;
         return c.StartMainProgram(pgmId);
     }},
    {"running program", answerchunks::ReadRunningProgram},
    {"version block through the bootloader", answerchunks::ReadVersionBlockThroughTheBootloader},
    {"programming", Program},
};

void RunInput(const uint8_t* data, std::size_t size, answerchunks::Reached* reached) {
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
