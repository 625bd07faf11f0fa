/*
 * Runs a private Xvfb for window tests, prepares the environment for programs that draw on it, and
 * looks up windows by title. The display name is usable only after Start has returned true. The
 * two functions at the end take no server object: they work on whatever DISPLAY this process has,
 * so the caller sets it first.
 */
#include "tests/app/XvfbServer.h"

#include <sys/prctl.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <csignal>

namespace {
constexpr int kStartTimeoutMs = 20000;
}

CXvfbServer::~CXvfbServer() {
    // SIGTERM first, so the server can clean up after itself; SIGKILL only after 5 seconds without
    // an exit.
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

bool CXvfbServer::Start(QString& error, const QString& size) {
    const QString program = QStandardPaths::findExecutable("Xvfb");
    if (program.isEmpty()) {
        error = "Xvfb is not installed (scripts/setup installs the package xvfb)";
        return false;
    }
    // Standard output carries the display number, so error text must not mix into it.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // A test that crashes takes its server along.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The server writes its display number to the given descriptor once it takes clients.
    process_.start(program, {"-displayfd", "1", "-screen", "0", size + "x24", "-nolisten", "tcp"});
    if (!process_.waitForStarted(kStartTimeoutMs)) {
        error = "Xvfb did not start: " + process_.errorString();
        return false;
    }
    QByteArray number;
    // The number may arrive in pieces, and only the newline shows it is complete: "1" could be the
    // start of "12". The timeout applies to each wait, not to the whole loop.
    while (!number.contains('\n')) {
        if (!process_.waitForReadyRead(kStartTimeoutMs)) {
            error = "Xvfb gave no display number: " +
                    QString::fromLocal8Bit(process_.readAllStandardError()).trimmed();
            return false;
        }
        number += process_.readAllStandardOutput();
    }
    display_ = ":" + QString::fromLatin1(number).trimmed();
    return true;
}

QProcessEnvironment WindowProgramEnvironment(const QString& home) {
    const QString runtime = home + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_STATE_HOME", home + "/state");  // the system messages files
    env.insert("XDG_DATA_HOME", home + "/data");    // the service history
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

bool XServerShowsWindow(const QString& titleStart) {
    QProcess tree;
    tree.start("xwininfo", {"-root", "-tree"});
    if (!tree.waitForFinished(10000))
        return false;
    // xwininfo prints titles in quotes, so the leading quote ties the match to the beginning of a
    // title.
    return QString::fromUtf8(tree.readAllStandardOutput()).contains("\"" + titleStart);
}
