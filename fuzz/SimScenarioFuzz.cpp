// Feeds random text to the simulated fixture's scenario reader; a scenario it takes must then
// make a fixture that answers every reading request without fault.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/CSimFixture.h"
#include "sim/SSimScenario.h"
#include "tests/support/TelegramBuilder.h"
#include "wire/ByteOrder.h"
#include "wire/CommandCodes.h"
#include "wire/ProgramIds.h"

namespace {
// What the tool reads of a fixture, as requests, with the bootloader's side at the end.
std::vector<uint8_t> ReadingRequests() {
    using telegram::kNodeController;
    using telegram::kNodeControlPanel;
    // Requests to the main program go to the node controller unless a call names another node, as
    // the second kVersions request does. The data may be left empty.
    const auto main = [](uint8_t command, std::vector<uint8_t> data = {},
                         uint8_t node = kNodeController) {
        return WireBytes(MakeTelegram(telegram::kStartMain, command, node, std::move(data)));
    };
    const auto boot = [](std::vector<uint8_t> data) {
        return WireBytes(
            MakeTelegram(telegram::kStartBootloader, cmd::kBootloader, kNodeController, data));
    };
    // The order matters, because one fixture gets all these requests as a single stream and each
    // one meets the state the earlier ones left.
    std::vector<std::vector<uint8_t>> requests = {
        main(cmd::kManufacturer),
        main(cmd::kDescription),
        main(cmd::kVersions),
        main(cmd::kVersions, {}, kNodeControlPanel),
        main(cmd::kVersionRecord),
        main(cmd::kDmxAddress),
        main(cmd::kDmxModes, {0}),
        main(cmd::kDmxModes, {2}),
        main(cmd::kDmxModes, {4}),
        main(cmd::kDmxModes, {5}),
        main(cmd::kDmxModes, {7}),
        main(cmd::kFanModes),
        main(cmd::kFanModes, {2}),
        main(cmd::kReadMemory2, {0x82, 0x00, 4}),
        main(cmd::kReadMemory2, {0x1C, 0x00, 32}),
        main(cmd::kErrorLog, {0, 0}),
        main(cmd::kErrorLog, {1, 0}),
        main(cmd::kErrorLog, {1, 0}),
    };
    for (const uint16_t pgmId : {pgm::kPrimaryBootloader, pgm::kSecondaryBootloader,
                                 pgm::kMainProgram, pgm::kPwmProcessor, pgm::kControlPanel})
        requests.push_back(main(cmd::kVersionInfo, {LowByte(pgmId), HighByte(pgmId)}));
    // The address goes low byte first, then the number of bytes wanted: 0x15EA is sent as 0xEA,
    // 0x15, 32.
    for (const uint16_t address : {0x00BF, 0x005F, 0x007F, 0x009F, 0x15EA})
        requests.push_back(main(cmd::kReadEepromText, {LowByte(address), HighByte(address), 32}));
    // The indexes 0 to 5 are asked for whatever the scenario holds, so a scenario with fewer modes
    // is also asked past the end of its list.
    for (uint8_t index = 0; index < 6; ++index) {
        requests.push_back(main(cmd::kDmxModes, {3, index}));
        requests.push_back(main(cmd::kDmxModes, {8, index}));
        requests.push_back(main(cmd::kFanModes, {3, index}));
    }
    for (uint8_t line = 0; line < 5; ++line) {
        requests.push_back(main(cmd::kServiceLog, {line, 0}));
        requests.push_back(main(cmd::kDebugLog, {line, 0}));
    }
    for (uint8_t entry = 0; entry < 10; ++entry)
        requests.push_back(main(cmd::kOldErrorLog, {entry}));
    // The jump has to follow every main program request, since those after it carry the
    // bootloader's start code. kStartMain comes last for the same reason.
    requests.push_back(main(cmd::kJumpToBootloader));
    requests.push_back(boot({bootcmd::kRunningProgram}));
    requests.push_back(boot({bootcmd::kVersionInfo, 0, 0x83, 0x90}));
    // Chunks 1 to 11 continue the kVersionInfo request just before them, so they must stay behind
    // it.
    for (uint8_t chunk = 1; chunk < 12; ++chunk)
        requests.push_back(boot({bootcmd::kVersionInfoNext, chunk}));
    requests.push_back(boot({bootcmd::kStartMain}));

    // Joining the requests drops their boundaries, so the fixture has to find each telegram's end
    // by itself in one long write.
    std::vector<uint8_t> line;
    for (const auto& request : requests)
        line.insert(line.end(), request.begin(), request.end());
    return line;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    SSimScenario scenario;
    std::string error;
    // The size is passed along because the input has no closing NUL and may hold NUL bytes inside.
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A refused text is a normal outcome, so neither the refusal nor its error text is checked.
    if (!LoadSimScenario(json, scenario, error))
        return 0;
    // The requests don't depend on the input, so they are built once, at the first scenario that
    // loads. The fixture is new for each input, so nothing carries over between runs.
    static const std::vector<uint8_t> requests = ReadingRequests();
    CSimFixture fixture(scenario);
    (void)fixture.Receive(requests.data(), requests.size());
    (void)fixture.InstalledBlock(pgm::kMainProgram);
    return 0;
}
