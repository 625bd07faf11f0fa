// The window's event loop when a fixture is unplugged while it identifies itself: the real
// window offscreen, one simulated fixture over the paced line (115200 baud, the bridge's
// 16 ms latency timer), the identify started from the tree's menu as a user does, with its
// real 3500 ms, and the fixture unplugged a moment later. A 1 ms timer on the main thread
// records the gaps between its runs, from the unplug until the device is out of the window;
// the longest is the longest stall. Several rounds, one fixture each. Prints only; it never
// fails. Aim: under 100 ms.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/CMessageBox.h"
#include "app/TfrmMain.h"
#include "bench/WindowBenchSupport.h"
#include "bridge/CSimBridgeDriver.h"
#include "tests/comm/TestScenarios.h"

namespace {
constexpr int kRounds = 5;
constexpr int kIdentifyBeforeUnplugMs = 300;
}  // namespace

int main(int argc, char** argv) {
    UseOffscreenUnlessChosen();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto driver = std::make_shared<CSimBridgeDriver>();
    // Gone after 400 ms unseen instead of 4 s: the stall, not the monitor's patience, counts.
    const SWindowOptions options = PacedWindowOptions(dir, driver, {100, 100, 400});
    TfrmMain window(options);
    window.resize(1100, 720);
    window.show();
    CMessageBox::SetAnswerByDefault(true);
    auto* tree = window.findChild<QTreeWidget*>("tvMain");
    auto* identify = window.findChild<QAction*>("mnuIdentifyDevice");

    std::vector<double> gapsMs;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    bool measuring = false;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring && last != 0)
            gapsMs.push_back((now - last) / 1e6);
        last = now;
    });
    probe.start();

    double longestRemoveMs = 0;
    int rounds = 0;
    for (int round = 0; round < kRounds; ++round) {
        SSimScenario s = CurrentFixture();
        s.ftdiSerial = "QUNPLUG" + std::to_string(round);
        s.serials[0] = "F-40" + std::to_string(round);
        auto fixture = driver->Plug(s);
        const bool read = RunEventsUntil(
            5,
            [&] {
                return tree->topLevelItemCount() == 2 && window.Devices().size() == 1 &&
                       !window.Devices()[0]->IsBusy();
            },
            60000);
        if (!read) {
            std::printf("the fixture was not read in time\n");
            return 1;
        }
        tree->setCurrentItem(tree->topLevelItem(0));
        identify->trigger();
        if (!RunEventsUntil(
                5, [&] { return fixture->IdentifyOn(); }, 10000)) {
            std::printf("the fixture did not identify\n");
            return 1;
        }
        RunEventsUntil(
            5, [] { return false; }, kIdentifyBeforeUnplugMs);

        last = 0;
        measuring = true;
        const qint64 unplugged = clock.nsecsElapsed();
        driver->Unplug(s.ftdiSerial);
        const bool removed = RunEventsUntil(
            5,
            [&] {
                return window.Devices().empty() && tree->topLevelItemCount() == 1 &&
                       std::none_of(window.RemovedDevices().begin(), window.RemovedDevices().end(),
                                    [](const auto& d) { return d->JobRunning(); });
            },
            30000);
        measuring = false;
        if (!removed) {
            std::printf("the fixture was not removed in time\n");
            return 1;
        }
        longestRemoveMs = std::max(longestRemoveMs, (clock.nsecsElapsed() - unplugged) / 1e6);
        ++rounds;
        // Let the clean-up timer delete it before the next round.
        RunEventsUntil(
            5, [&] { return window.RemovedDevices().empty(); }, 10000);
    }
    probe.stop();

    const double longest = gapsMs.empty() ? 0 : *std::max_element(gapsMs.begin(), gapsMs.end());
    std::printf(
        "window event loop, a fixture unplugged %d ms into its %d ms identify (paced line, "
        "16 ms latency), %d rounds\n",
        kIdentifyBeforeUnplugMs, SDeviceTimings{}.newIdentifyMs, rounds);
    std::printf(
        "1 ms probe from unplug to removal: %zu runs, longest stall %.1f ms (aim: under "
        "100 ms), %.3f of the identify's wait; unplug to removal at most %.0f ms (the "
        "monitor's 400 ms age included)\n",
        gapsMs.size(), longest, longest / SDeviceTimings{}.newIdentifyMs, longestRemoveMs);
    return 0;
}
