// The real window under a window manager: an X server of the run's own with openbox on it,
// its screen as --screen=WIDTHxHEIGHT tells (1366x768), the window at --scale=FACTOR (1).
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <iostream>

#include "app/CApplication.h"
#include "tests/app/X11WindowManager.h"
#include "tests/app/XvfbServer.h"

namespace {
// Set by main before the tests run and only read afterwards.
QString missingReason;

// True once a window manager has taken the root window (it names its check window there).
bool WindowManagerRuns() {
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
    // With the property set, xprop prints a "window id"; without it, only that the property was
    // not found.
    return xprop.waitForFinished(5000) &&
           QString::fromUtf8(xprop.readAllStandardOutput()).contains("window id");
}
}  // namespace

const QString& WindowManagerMissing() {
    return missingReason;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QString screen = "1366x768";
    // Google Test has already taken its own flags out of argv. The value is all that follows the
    // first equals sign, so "--screen=1920x1080" gives "1920x1080".
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith("--screen="))
            screen = arg.section('=', 1);
        else if (arg.startsWith("--scale="))
            qputenv("QT_SCALE_FACTOR", arg.section('=', 1).toLocal8Bit());
    }
    CXvfbServer server;
    QString error;
    if (!server.Start(error, screen)) {
        std::cerr << "No X server for the real-window tests: " << error.toStdString() << std::endl;
        return 1;
    }
    // Qt reads these when the application object is built, so they must be set before it.
    qputenv("DISPLAY", server.Display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QProcess manager;
    const QString openbox = QStandardPaths::findExecutable("openbox");
    if (openbox.isEmpty()) {
        missingReason = "openbox is not installed (scripts/setup installs the package openbox)";
    } else {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", server.Display());
        manager.setProcessEnvironment(env);
        manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs in the child before openbox starts: the kernel ends openbox if the test program
        // dies without reaching terminate() below.
        manager.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        manager.start(openbox, {"--sm-disable"});
        bool runs = manager.waitForStarted(10000);
        QElapsedTimer waited;
        waited.start();
        // A started process does not yet manage windows. The tests wait until it has claimed the
        // root window, for 20 seconds at most.
        while (runs && !WindowManagerRuns()) {
            if (waited.elapsed() > 20000)
                runs = false;
            QThread::msleep(50);
        }
        // Not fatal: the run goes on, and tests that need a window manager skip themselves with
        // this reason.
        if (!runs)
            missingReason = "openbox did not take the X server";
    }
    CApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Ended while the X server still runs, as the server object is destroyed only when main
    // returns.
    manager.terminate();
    manager.waitForFinished(5000);
    return result;
}
