// Times telegram round trips over the simulated line with real pacing (115200 baud, 10 bits a
// byte) and prints how much longer they take than the bytes' own wire time, for the bridge's
// default latency timer of 16 ms and for 1 ms. Prints only; it never fails.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <functional>

#include "bridge/CSimBridgeDriver.h"
#include "comm/CKVCommInterfaceFTDI.h"
#include "comm/CKVCommKV1000.h"
#include "sim/SSimScenario.h"
#include "wire/ProgramIds.h"

namespace {
constexpr double kBaud = 115200.0;
constexpr int kRounds = 20;

struct SCase {
    const char* name;
    std::size_t wireBytes;  // request and answer, each with its 5 framing bytes
    std::function<int(CKVComm&)> run;
};

double Measure(int latencyMs, const SSimScenario& scenario, const SCase& c) {
    auto driver = std::make_shared<CSimBridgeDriver>();
    driver->SetLineTiming({true, latencyMs, true});
    driver->Plug(scenario);
    auto port = std::make_unique<CKVCommInterfaceFTDI>(driver);
    port->SetPause(0);  // the protocol's deliberate gap is not the line's cost
    port->SetPortName(scenario.ftdiSerial);
    CKVCommKV1000 comm(std::move(port));
    if (comm.Open() != 0)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        if (c.run(comm) != 0)
            return -1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / kRounds;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SSimScenario scenario;
    std::string error;
    if (!LoadBuiltInSimScenario("current", scenario, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 0;
    }
    const std::size_t manufacturerAnswer = scenario.manufacturer.size() + 1;
    const SCase cases[] = {
        {"DMX address (0x38)", 5 + 5 + 2,
         [](CKVComm& comm) {
             uint16_t address = 0;
             return comm.ReadDMXAddress(address);
         }},
        {"manufacturer (0x33)", 5 + 5 + manufacturerAnswer,
         [](CKVComm& comm) {
             std::string text;
             return comm.ReadManufacturer(text);
         }},
        {"version block (0x85)", 5 + 2 + 5 + 64,
         [](CKVComm& comm) {
             SVersionInfoBlock block;
             return comm.ReadVersionInfo(pgm::kMainProgram, block);
         }},
    };
    std::printf("%-22s %8s %12s %12s %8s\n", "round trip", "latency", "wire ms", "measured ms",
                "ratio");
    for (const int latency : {16, 1}) {
        for (const auto& c : cases) {
            const double wire = static_cast<double>(c.wireBytes) * 10.0 / kBaud;
            const double measured = Measure(latency, scenario, c);
            if (measured < 0) {
                std::printf("%-22s %6d ms  failed\n", c.name, latency);
                continue;
            }
            std::printf("%-22s %6d ms %12.3f %12.3f %8.2f\n", c.name, latency, wire * 1000,
                        measured * 1000, measured / wire);
        }
    }
    return 0;
}
