#pragma once

// What both update benchmarks share: a quiet front end, an update folder with one main
// program file, and fixtures waiting in their secondary bootloader.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bridge/CSimBridgeDriver.h"
#include "device/CDeviceEx.h"
#include "update/CThreadUpdate.h"
#include "update/UpdateList.h"

class CBenchEvents : public CCoreEvents {
  public:
    using Clock = std::chrono::steady_clock;
    SCoreContext* context = nullptr;
    std::vector<CDeviceEx*> finished;
    // Per device: when its transfer sent the first block and when it reported the end.
    struct STimes {
        Clock::time_point first{}, done{};
    };
    std::vector<std::pair<CDeviceEx*, STimes>> times;

    void DeviceConnected(const SKnownFixture&) override {}
    void DeviceDisconnected(const SKnownFixture&) override {}
    void VersionsChecked(CDeviceEx&, int) override {}
    void RefreshView(CDeviceEx&, int) override {}
    void UpdateProgress(CDeviceEx& device) override {
        const auto now = Clock::now();
        device.WithProgress([&](CDeviceEx::SUpdateProgress& p, std::string& log) {
            STimes& t = Times(device);
            if (p.fileProgress > 0 && t.first == Clock::time_point{})
                t.first = now;
            // The first " done!" after "Transfering" ends the transfer.
            if (t.done == Clock::time_point{} && log.find("Transfering") != std::string::npos &&
                log.ends_with(" done!\r\n"))
                t.done = now;
            p.pendingText.clear();
        });
    }
    void UpdateFinished(CDeviceEx& device, int) override { finished.push_back(&device); }
    void JobDone(const SJobDone&) override {}
    void Log(const SLogLine&) override {}
    EAnswer Ask(const SQuestion&) override { return EAnswer::kOk; }

    STimes& Times(CDeviceEx& device) {
        for (auto& [d, t] : times)
            if (d == &device)
                return t;
        times.push_back({&device, {}});
        return times.back().second;
    }
};

constexpr std::size_t kImageBytes = 16 * 1024;

// An update folder with the model's description and one main program file.
// The core over a paced simulated line whose bridge keeps latencyMs, as a bench needs it.
struct SBenchCore {
    explicit SBenchCore(int latencyMs, simusb::ELatency model = simusb::ELatency::kChipTimer) {
        context.driver = driver;
        context.queue = &queue;
        context.events = &events;
        events.context = &context;
        driver->SetLineTiming({true, latencyMs, true, model});
    }
    CMainThreadQueue queue;
    CBenchEvents events;
    SCoreContext context;
    std::shared_ptr<CSimBridgeDriver> driver = std::make_shared<CSimBridgeDriver>();
};

inline void WriteUpdateFolder(const QTemporaryDir& dir) {
    QFile ini(dir.filePath("Update_Quantar QL.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Update_Quantar QL]\npixMain=$9083\n");
    SVersionInfoBlock block;
    block.SetWord(SVersionInfoBlock::kPgmIdOffset, 0x9083);
    block.SetWord(SVersionInfoBlock::kMajorOffset, 1);
    block.SetWord(SVersionInfoBlock::kPart2Offset, 75);
    block.SetWord(SVersionInfoBlock::kPart4Offset, 1);
    QByteArray bytes(reinterpret_cast<const char*>(block.bytes.data()), 64);
    bytes += bytes;  // the image starts with its block, as the simulated fixture wants
    bytes += QByteArray(static_cast<int>(kImageBytes - 64), '\x5a');
    QFile file(dir.filePath("main.hey"));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

inline SSimScenario BenchFixture(const std::string& serial, const SSimVersion& secondary) {
    SSimScenario s;
    s.ftdiSerial = serial;
    s.startProgram = 0x9082;
    s.primaryBootloader = {true, 3, 6, 0, 1, "Jan  9 2024", "08:00:01"};
    s.secondaryBootloader = secondary;
    s.mainProgram = {true, 1, 74, 2, 1, "Mar 14 2025", "10:22:31"};
    return s;
}

// A device on the plugged fixture with the main program ticked.
inline std::unique_ptr<CDeviceEx> BenchDevice(SCoreContext& context, const SSimScenario& s,
                                              const QTemporaryDir& dir) {
    auto device =
        std::make_unique<CDeviceEx>(SKnownFixture{s.ftdiSerial, s.ftdiDescription, 0}, context);
    device->SetUpdateFolder(dir.path().toStdString());
    UpdateUpdateList(*device, "");
    for (auto& e : device->UpdateList())
        e.selected = true;
    return device;
}

// Wire time in seconds of one block of n data bytes: request and answer at 115200 baud.
inline double BlockWireSeconds(std::size_t n) {
    const double bytes = (n + 2 + 5) + (2 + 5);
    return bytes * 10.0 / 115200.0;
}
