#pragma once

// What the window benches share: the real window offscreen over a simulated, paced line.
#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/TfrmMain.h"
#include "bridge/CSimBridgeDriver.h"

// Offscreen unless the caller chose a platform.
inline void UseOffscreenUnlessChosen() {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Window options over a simulated line with the bridge's 16 ms latency timer, with a program
// settings file that supports the QL-Wash and every folder in dir.
inline SWindowOptions PacedWindowOptions(const QTemporaryDir& dir,
                                         const std::shared_ptr<CSimBridgeDriver>& driver,
                                         const SMonitorTimings& monitorTimings) {
    QFile program(dir.filePath("ZORuviziv.ini"));
    program.open(QIODevice::WriteOnly);
    program.write(
        "[Program Settings]\nSupported_Models_Count=1\nSupported_Model_1=Quantar QL-Wash\n");
    program.close();
    driver->SetLineTiming({true, 16, false});
    SWindowOptions options;
    options.driver = driver;
    options.programSettingsFile = dir.filePath("ZORuviziv.ini").toStdString();
    options.userSettingsFolder = dir.filePath("settings").toStdString();
    options.documentsFolder = dir.path().toStdString();
    options.messagesFolder = dir.path().toStdString();
    options.monitorTimings = monitorTimings;
    return options;
}

// Runs the event loop in steps of stepMs until done() or the time-out; false on the time-out.
inline bool RunEventsUntil(int stepMs, const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
