// Times a fixture from "plugged in" to "init done" over the paced simulated line, at the
// bridge's default latency of 16 ms and at 1 ms, and prints each as a ratio to the floor the
// protocol itself sets: the pause after every telegram, the bytes' wire time and the
// monitor's wait before it reports a new fixture. Then the CPU an idle monitor costs.
// Prints only; it never fails.
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bridge/CSimBridgeDriver.h"
#include "device/CDeviceEx.h"
#include "device/CThreadDeviceMonitor.h"
#include "sim/SSimScenario.h"

namespace {
// Stands in for the front end in both timings. A connected fixture gets a device and its init job
// at once, and the job's end sets done, which TimeInit waits for. The context is kept by reference
// and must outlive this object.
class CInitEvents : public CCoreEvents {
  public:
    explicit CInitEvents(SCoreContext& context) : context_(context) {}
    void DeviceConnected(const SKnownFixture& entry) override {
        device = std::make_unique<CDeviceEx>(entry, context_);
        device->StartJob(EJobKind::kInit, EReplyKind::kConnect);
    }
    void DeviceDisconnected(const SKnownFixture&) override {}
    void VersionsChecked(CDeviceEx&, int) override {}
    void RefreshView(CDeviceEx&, int) override {}
    void UpdateProgress(CDeviceEx&) override {}
    void UpdateFinished(CDeviceEx&, int) override {}
    // The wait tests done alone, so the result is stored before it.
    void JobDone(const SJobDone& job) override {
        result = job.result;
        done = true;
    }
    void Log(const SLogLine&) override {}
    // Nobody is there to answer, so each question gets OK at once and cannot hold up the timing.
    EAnswer Ask(const SQuestion&) override { return EAnswer::kOk; }

    std::unique_ptr<CDeviceEx> device;
    bool done = false;
    int result = 0;

  private:
    SCoreContext& context_;
};

// Telegrams and their bytes, counted from the trace lines ("L: xx" gives each one's size).
void CountTrace(const std::string& path, int& telegrams, long& bytes) {
    std::ifstream in(path);
    std::string line;
    // Zeroed before reading, so a trace that cannot be opened counts as no telegrams and no bytes.
    telegrams = 0;
    bytes = 0;
    while (std::getline(in, line)) {
        const auto at = line.find(" L: ");
        if (at == std::string::npos)
            continue;
        // The two hex digits after the marker are the size without the 5 framing bytes: "0A" adds
        // 10 + 5 = 15.
        bytes += std::stol(line.substr(at + 4, 2), nullptr, 16) + 5;
        // Bytes add up for both directions, but only sent lines count as telegrams, so the floor
        // charges one pause per request.
        if (line.find("Snd:") != std::string::npos)
            ++telegrams;
    }
}

// CPU time of the whole process, so the work of the monitor's thread is included while time spent
// asleep is not.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void TimeInit(const SSimScenario& scenario, int latencyMs) {
    const std::string trace =
        QDir::temp().filePath(QString("quantar-init-bench-%1.txt").arg(latencyMs)).toStdString();
    // Lines left by an earlier run must not get into the count.
    std::remove(trace.c_str());
    CMainThreadQueue queue;
    SCoreContext context;
    auto driver = std::make_shared<CSimBridgeDriver>();
    driver->SetLineTiming({true, latencyMs, true});
    context.driver = driver;
    context.queue = &queue;
    context.traceFileName = trace;
    CInitEvents events(context);
    context.events = &events;
    CThreadDeviceMonitor monitor(context, {scenario.ftdiDescription});
    // Plugged in before the monitor starts, so the measured time includes the monitor's own wait
    // before it reports the fixture.
    driver->Plug(scenario);
    const auto start = std::chrono::steady_clock::now();
    monitor.Start();
    queue.WaitUntil([&] { return events.done; }, std::chrono::seconds(120));
    // Taken before the teardown, which is not part of the init time.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The monitor stops first, as its reports are what create the device; then the device goes,
    // and last the queue that the context points to.
    monitor.Stop();
    events.device.reset();
    queue.Shutdown();

    int telegrams = 0;
    long bytes = 0;
    CountTrace(trace, telegrams, bytes);
    std::remove(trace.c_str());
    // Ten bits a byte at 115200 baud: 1,152 bytes take 0.1 s.
    const double wire = static_cast<double>(bytes) * 10.0 / 115200.0;
    // 30 ms for each sent telegram, the wire time and 1 s for the monitor: 100 telegrams with
    // 1,152 bytes give 3 + 0.1 + 1 = 4.1 s.
    const double floor = telegrams * 0.030 + wire + 1.0;
    std::printf("%8d ms %10d %10.3f %10.3f %10.3f %8.2f%s\n", latencyMs, telegrams, wire, floor,
                elapsed.count(), elapsed.count() / floor,
                events.result == 0 ? "" : "  (init failed)");
}

void TimeIdleMonitor() {
    CMainThreadQueue queue;
    SCoreContext context;
    context.driver = std::make_shared<CSimBridgeDriver>();
    context.queue = &queue;
    CInitEvents events(context);
    context.events = &events;
    CThreadDeviceMonitor monitor(context, {"Quantar QL-Wash"});
    const double cpuBefore = CpuSeconds();
    monitor.Start();
    // The condition is never true, so the wait runs its full 10 s and the queue is served
    // meanwhile.
    queue.WaitUntil([] { return false; }, std::chrono::seconds(10));
    monitor.Stop();
    std::printf("idle monitor: %.4f s of CPU in 10 s of polling with no fixture\n",
                CpuSeconds() - cpuBefore);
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
    std::printf("plugged in to init done, current fixture, paced line\n");
    std::printf("%11s %10s %10s %10s %10s %8s\n", "latency", "telegrams", "wire s", "floor s",
                "measured s", "ratio");
    for (const int latency : {16, 1})
        TimeInit(scenario, latency);
    TimeIdleMonitor();
    return 0;
}
