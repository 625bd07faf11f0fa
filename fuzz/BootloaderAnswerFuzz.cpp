// Feeds random answers to the bootloader level: the jumps between the programs, the start of
// the main program ('t'), the version block read in chunks, and the programming of a
// component with its status answers.
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "fuzz/FuzzInput.h"
#include "tests/support/CFakeBridge.h"
#include "wire/ProgramIds.h"

// The start of the main program waits 600 ms for its answer; here no wait does anything but
// return, so a run tries thousands of inputs a second. Only this program's own sleeps come
// here (libFuzzer keeps time with signals, not sleeps).
extern "C" int nanosleep(const struct timespec*, struct timespec*) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    auto driver = std::make_shared<CFakeBridgeDriver>();
    auto port = std::make_unique<CKVCommInterfaceFTDI>(driver);
    port->SetPause(0);
    CKVCommKV1000 comm(std::move(port));
    if (comm.Open() != 0)
        return 0;
    const std::vector<uint8_t> line = fuzzinput::LineFrom(data, size);
    driver->state->rx.assign(line.begin(), line.end());
    const bool reRead = size > 1 && (data[1] & 1) != 0;

    uint16_t pgmId = 0;
    (void)comm.JumpFromMainToPrimaryBootloader(pgmId, reRead);
    (void)comm.JumpToSecondaryBootloader(pgmId, reRead);
    (void)comm.JumpToPrimaryBootloader(pgmId, !reRead);
    (void)comm.StartMainProgram(pgmId);
    (void)comm.ReadRunningPgmId(telegram::kNodeControlPanel, pgmId);
    SVersionInfoBlock block;
    (void)comm.ReadVersionInfoFromBootloader(pgm::kMainProgram, block);
    (void)block.DateText();
    (void)block.TimeText();

    // Programming as the transfer drives it: prepare, then blocks while the bootloader's
    // answers say it goes on, the token it asks for in each next block.
    (void)comm.PrepareProgramming(0x0100);
    const uint8_t code[] = {0x12, 0x34, 0x56, 0x78};
    for (int polls = 0; polls < 64 && !driver->state->rx.empty(); ++polls) {
        EProgrammingStep step = EProgrammingStep::kEnded;
        uint8_t value = 0;
        if (comm.PollProgrammingStatus(step, value) == 0 && step == EProgrammingStep::kGoesOn)
            (void)comm.SendProgramBlock(value, code, sizeof code);
    }
    (void)comm.SendProgramBlock(0, nullptr, 0);
    return 0;
}
