// The window's event loop while 64, then eight fixtures update at once: the real window
// offscreen, simulated fixtures over the paced line (115200 baud, the bridge's 16 ms latency
// timer), each update started from its update page as a user does, with the user switching
// between the fixtures' update pages twice a second. A 1 ms timer on the main thread records
// the gaps between its runs; the longest is the longest stall of the loop. With 64 it also
// prints the window's memory per fixture: its resident memory before the fixtures came and
// after all were read and updated, over their count (64 first, so nothing the other case
// freed is reused). Prints only; it never fails. Aims: under 50 ms, at most 1 MB a fixture.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/CMessageBox.h"
#include "app/TfrmMain.h"
#include "bench/UpdateBenchSupport.h"
#include "bench/WindowBenchSupport.h"
#include "tests/comm/TestScenarios.h"

namespace {

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * (values.size() - 1))];
}

// The process's resident memory in KB.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return 0;
}

// One run with kFixtures fixtures; false when they were not read in time.
bool RunCase(const int kFixtures, bool measureMemory) {
    QTemporaryDir dir;
    WriteUpdateFolder(dir);
    auto driver = std::make_shared<CSimBridgeDriver>();
    const SWindowOptions options = PacedWindowOptions(dir, driver, {100, 100, 4000});
    TfrmMain window(options);
    window.resize(1100, 720);
    window.show();
    CMessageBox::SetAnswerByDefault(true);
    // The window settled, its first pages drawn: what it holds before any fixture.
    RunEventsUntil(
        20, [] { return false; }, 1000);
    const long rssBefore = ResidentKb();

    for (int i = 0; i < kFixtures; ++i) {
        SSimScenario s = CurrentFixture();
        s.ftdiSerial = "QSTALL" + std::to_string(100 + i);
        s.serials[0] = "F-3" + std::to_string(100 + i);
        // It keeps few requests, so the memory measured is the window's.
        driver->Plug(s)->KeepTelegrams(256);
    }
    auto* tree = window.findChild<QTreeWidget*>("tvMain");
    auto* start = window.findChild<QPushButton*>("cmdStartUpdate");
    const bool found = RunEventsUntil(
        20,
        [&] {
            if (tree->topLevelItemCount() != kFixtures + 1)
                return false;
            return std::none_of(window.Devices().begin(), window.Devices().end(),
                                [](const auto& d) { return d->IsBusy(); });
        },
        60000);
    if (!found) {
        std::printf("%d fixtures were not read in time\n", kFixtures);
        return false;
    }

    // The probe: gaps between runs of a 1 ms timer.
    std::vector<double> gapsMs;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last != 0)
            gapsMs.push_back((now - last) / 1e6);
        last = now;
    });

    const qint64 started = clock.nsecsElapsed();
    probe.start();
    // Start every update as a user does: its page, the Start button, OK to the warning.
    for (int i = 0; i < kFixtures; ++i) {
        tree->setCurrentItem(tree->topLevelItem(i)->child(3));
        CMessageBox::SetNextAnswer(EAnswer::kOk);
        if (start->isEnabled())
            start->click();
        QApplication::processEvents();
    }
    int shown = 0;
    QTimer switcher;
    QObject::connect(&switcher, &QTimer::timeout, [&] {
        shown = (shown + 1) % kFixtures;
        tree->setCurrentItem(tree->topLevelItem(shown)->child(3));
    });
    switcher.start(500);
    const bool done = RunEventsUntil(
        20,
        [&] {
            return std::none_of(window.Devices().begin(), window.Devices().end(),
                                [](const auto& d) { return d->IsBusy(); });
        },
        240000);
    switcher.stop();
    probe.stop();
    const double seconds = (clock.nsecsElapsed() - started) / 1e9;

    int finished = 0;
    for (const QString& line :
         window.findChild<QPlainTextEdit*>("redtLog")->toPlainText().split('\n'))
        if (line.contains("Firmware update of ") && line.endsWith(" finished."))
            ++finished;
    const double longest = gapsMs.empty() ? 0 : *std::max_element(gapsMs.begin(), gapsMs.end());
    const auto over = std::count_if(gapsMs.begin(), gapsMs.end(), [](double g) { return g > 50; });
    std::printf(
        "window event loop, %d fixtures updating at once (%zu-byte main program, paced "
        "line, 16 ms latency), %.1f s, %d of %d finished%s\n",
        kFixtures, kImageBytes, seconds, finished, kFixtures, done ? "" : " (time-out)");
    std::printf(
        "1 ms probe: %zu runs, median gap %.2f ms, 99th percentile %.2f ms, longest stall "
        "%.1f ms, gaps over 50 ms: %td (aim: longest under 50 ms)\n",
        gapsMs.size(), Percentile(gapsMs, 0.5), Percentile(gapsMs, 0.99), longest, over);
    if (measureMemory) {
        // The fixtures' read after their update ended too.
        RunEventsUntil(
            20, [] { return false; }, 1000);
        const long rssAfter = ResidentKb();
        std::printf(
            "window memory: %ld KB before the fixtures, %ld KB with %d read and updated: %.0f KB "
            "per fixture (aim: at most 1024 KB)\n",
            rssBefore, rssAfter, kFixtures, double(rssAfter - rssBefore) / kFixtures);
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    UseOffscreenUnlessChosen();
    QApplication app(argc, argv);
    const bool ran64 = RunCase(64, true);
    const bool ran8 = RunCase(8, false);
    return ran64 && ran8 ? 0 : 1;
}
