// Payload throughput of a main program transfer over the paced simulated line, as a ratio to
// the wire limit: the image's bytes over the wire time of every block's request and answer
// at 115200 baud, for the three block sizes at the bridge's 16 ms and at 1 ms latency, with
// the bridge's latency timer as the chip runs it (a short answer waits 0 to the latency) and
// in the worst case (every short answer waits the whole latency). Prints only; it never fails.
#include <QCoreApplication>
#include <cstdio>

#include "bench/UpdateBenchSupport.h"

namespace {
const char* ModelName(simusb::ELatency model) {
    return model == simusb::ELatency::kChipTimer ? "chip" : "worst";
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    WriteUpdateFolder(dir);
    struct Case {
        std::size_t blockSize;
        SSimVersion secondary;
    } cases[] = {
        {128, {true, 3, 8, 2, 1, "Feb 10 2024", "09:10:11"}},
        {55, {true, 3, 6, 0, 1, "Feb 10 2024", "09:10:11"}},
        {6, {true, 2, 1, 0, 1, "Feb 10 2024", "09:10:11"}},
    };
    std::printf(
        "main program image of %zu bytes; timer: chip = as the chip runs it, worst = "
        "every short answer waits the whole latency\n",
        kImageBytes);
    std::printf("%-6s %-8s %-6s %10s %10s %8s %12s\n", "block", "latency", "timer", "wire s",
                "took s", "ratio", "ms/block");
    for (const Case& c : cases) {
        for (int latency : {16, 1}) {
            for (simusb::ELatency model :
                 {simusb::ELatency::kChipTimer, simusb::ELatency::kWholeLatency}) {
                SBenchCore core(latency, model);
                CMainThreadQueue& queue = core.queue;
                CBenchEvents& events = core.events;
                SCoreContext& context = core.context;
                CSimBridgeDriver& driver = *core.driver;
                const SSimScenario s = BenchFixture("QBENCH01", c.secondary);
                driver.Plug(s);
                auto device = BenchDevice(context, s, dir);
                CThreadUpdate::StartOn(*device, {0, 30000});
                queue.WaitUntil([&] { return !events.finished.empty(); }, std::chrono::minutes(10));
                const auto t = events.Times(*device);
                const double took = std::chrono::duration<double>(t.done - t.first).count();
                const std::size_t full = kImageBytes / c.blockSize;
                const std::size_t rest = kImageBytes % c.blockSize;
                const std::size_t blocks = full + (rest > 0 ? 1 : 0) + 1;
                double wire = full * BlockWireSeconds(c.blockSize) + BlockWireSeconds(0);
                if (rest > 0)
                    wire += BlockWireSeconds(rest);
                std::printf("%-6zu %2d ms    %-6s %10.3f %10.3f %8.3f %12.2f\n", c.blockSize,
                            latency, ModelName(model), wire, took, wire / took,
                            took * 1000.0 / static_cast<double>(blocks));
                std::fflush(stdout);
                device->WaitForThreads();
                queue.Shutdown();
            }
        }
    }
    return 0;
}
