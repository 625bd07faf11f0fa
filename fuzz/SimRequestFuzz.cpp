// Feeds random bytes, in random splits, to the simulated fixture as if the host wrote them:
// its request framer and every handler behind it, in each built-in fixture.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "sim/CSimFixture.h"
#include "sim/SSimScenario.h"
#include "wire/ProgramIds.h"

namespace {
std::vector<SSimScenario> LoadScenarios() {
    std::vector<SSimScenario> scenarios;
    for (const char* name : {"current", "old", "bootloader"}) {
        SSimScenario scenario;
        std::string error;
        if (!LoadBuiltInSimScenario(QString::fromLatin1(name), scenario, error))
            std::abort();  // the built-in scenarios always load
        scenarios.push_back(scenario);
    }
    return scenarios;
}
}  // namespace

// The first byte chooses: bit 0 raw bytes or sealed requests (see LineFrom), bits 1-2 the
// fixture, bits 3-7 how many bytes each write holds. The last byte, when its top bit is set,
// switches faults on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::vector<SSimScenario> scenarios = LoadScenarios();
    if (size == 0)
        return 0;
    CSimFixture fixture(scenarios[(data[0] >> 1 & 3) % scenarios.size()]);
    const std::size_t split = (data[0] >> 3) + 1;
    if (size > 2 && (data[size - 1] & 0x80) != 0) {
        SSimFaults faults;
        faults.noiseBytes = data[size - 1] & 3;
        faults.badChecksum = (data[size - 1] & 4) != 0;
        faults.silent = (data[size - 1] & 0x7F) == 0x78;
        faults.unplugAfterTelegrams = (data[size - 1] & 8) != 0 ? (data[size - 1] >> 4 & 7) : -1;
        faults.faultCount = 3;
        fixture.SetFaults(faults);
    }
    const std::vector<uint8_t> line = fuzzinput::LineFrom(data, size);
    for (std::size_t at = 0; at < line.size(); at += split) {
        (void)fixture.Receive(line.data() + at, std::min(split, line.size() - at));
        if (fixture.Unplugged())
            fixture.PlugIn();
    }
    fixture.Restart();
    (void)fixture.RunningProgram();
    (void)fixture.ReceivedImage(pgm::kMainProgram);
    (void)fixture.InstalledBlock(pgm::kMainProgram);
    return 0;
}
