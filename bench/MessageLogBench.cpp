// Appends 100,000 lines to the message log as the window writes it (time stamps on, the
// system-messages file on) and prints the time per line of the last thousand against a warm
// baseline, lines 1000 to 2000: the log must not slow down as it grows. BENCH_HIDDEN=1 keeps
// the edit hidden, which leaves out its layout and scrolling. The event loop runs after every
// burst of 100 lines, as the window's does between notifications: without it Qt's own queued
// scroll-bar calls pile up by the ten thousand and the bench measures them instead of the log.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>

#include "app/CRELog.h"
#include "app/CSystemMessagesLog.h"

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
    log.SetTimeStampMode(CRELog::kTime);
    QTemporaryDir folder;
    CSystemMessagesLog file(
        log, QDateTime::currentDateTime(), [] { return false; }, nullptr);
    file.SetFolder(folder.path().toStdString() + "/");
    QObject::connect(edit.document(), &QTextDocument::contentsChanged,
                     [&file] { file.LogChanged(); });
    file.StartFromBeginning();

    constexpr int kLines = 100000;
    constexpr int kWindow = 1000;
    constexpr int kBaselineStart = 1000;  // after the first thousand: caches and files warm
    constexpr int kBurst = 100;
    double baselineUs = 0, lastUs = 0;
    QElapsedTimer timer;
    for (int i = 0; i < kLines; ++i) {
        if (i == kBaselineStart || i == kLines - kWindow) {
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
        if (i == kBaselineStart + kWindow - 1) {
            QApplication::processEvents();
            baselineUs = timer.nsecsElapsed() / 1000.0 / kWindow;
        }
    }
    QApplication::processEvents();
    lastUs = timer.nsecsElapsed() / 1000.0 / kWindow;
    file.Close();
    std::printf(
        "message log with time stamps and the system-messages file (%lld bytes), %d lines: "
        "lines %d-%d %.1f us/line, last %d %.1f us/line, ratio last/baseline %.2f\n",
        static_cast<long long>(QFileInfo(file.FileName()).size()), kLines, kBaselineStart,
        kBaselineStart + kWindow, baselineUs, kWindow, lastUs, lastUs / baselineUs);
    return 0;
}
