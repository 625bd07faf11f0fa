// Time of 8 fixtures updated at once (8 simulated bridges on one sim driver, one update
// thread each) as a ratio to one fixture alone, over the paced line at 1 ms latency.
// Prints only; it never fails.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

#include "bench/UpdateBenchSupport.h"

namespace {
double UpdateAtOnce(int fixtures, const QTemporaryDir& dir) {
    SBenchCore core(1);
    CMainThreadQueue& queue = core.queue;
    CBenchEvents& events = core.events;
    SCoreContext& context = core.context;
    CSimBridgeDriver& driver = *core.driver;
    std::vector<std::unique_ptr<CDeviceEx>> devices;
    for (int i = 0; i < fixtures; ++i) {
        const SSimScenario s = BenchFixture("QPAR000" + std::to_string(i),
                                            {true, 3, 8, 2, 1, "Feb 10 2024", "09:10:11"});
        driver.Plug(s);
        devices.push_back(BenchDevice(context, s, dir));
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto& device : devices)
        CThreadUpdate::StartOn(*device, {0, 30000});
    queue.WaitUntil([&] { return events.finished.size() == devices.size(); },
                    std::chrono::minutes(10));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& device : devices)
        device->WaitForThreads();
    queue.Shutdown();
    return took;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    WriteUpdateFolder(dir);
    const double one = UpdateAtOnce(1, dir);
    const double eight = UpdateAtOnce(8, dir);
    std::printf("whole update of a %zu-byte main program, 128-byte blocks, 1 ms latency\n",
                kImageBytes);
    std::printf("1 fixture: %.3f s, 8 fixtures at once: %.3f s, ratio %.3f\n", one, eight,
                eight / one);
    return 0;
}
