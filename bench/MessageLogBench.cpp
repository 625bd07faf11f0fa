// Appends 100,000 lines to the message log and prints the time per line of the first and
// the last thousand: the log must not slow down as it grows. BENCH_HIDDEN=1 keeps the edit
// hidden, which leaves out its layout and scrolling. The event loop runs after every burst of
// 100 lines, as the window's does between notifications: without it Qt's own queued scroll-bar
// calls pile up by the ten thousand and the bench measures them instead of the log.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <cstdio>

#include "app/CRELog.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QPlainTextEdit edit;
    edit.setReadOnly(true);
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setUndoRedoEnabled(false);
    edit.resize(800, 600);
    if (qgetenv("BENCH_HIDDEN").isEmpty())
        edit.show();
    CRELog log(&edit);
    constexpr int kLines = 100000;
    constexpr int kWindow = 1000;
    constexpr int kBurst = 100;
    double firstUs = 0, lastUs = 0;
    QElapsedTimer timer;
    for (int i = 0; i < kLines; ++i) {
        if (i == 0 || i == kLines - kWindow) {
            QApplication::processEvents();
            timer.start();
        }
        if (i % 3 == 0)
            log.Add("DeviceMonitor: Quantar QL-Wash found. FTDI serial 'QW2503000" +
                        std::to_string(i) + "'.",
                    logcolour::kNavy);
        else
            log.Add("Connected: QL-Wash (QLW-250314-" + std::to_string(i) + ").");
        if (i % kBurst == kBurst - 1)
            QApplication::processEvents();
        if (i == kWindow - 1) {
            QApplication::processEvents();
            firstUs = timer.nsecsElapsed() / 1000.0 / kWindow;
        }
    }
    QApplication::processEvents();
    lastUs = timer.nsecsElapsed() / 1000.0 / kWindow;
    std::printf(
        "message log, %d lines: first %d %.1f us/line, last %d %.1f us/line, "
        "ratio last/first %.2f\n",
        kLines, kWindow, firstUs, kWindow, lastUs, lastUs / firstUs);
    return 0;
}
