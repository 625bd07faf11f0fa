#include "CSingleInstance.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {
constexpr const char kActivate[] = "activate\n";
constexpr int kConnectTimeoutMs = 3000;

QString UserName() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QString::number(getuid());
    return user;
}
}  // namespace

CSingleInstance::CSingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
    if (folder_.isEmpty())
        folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    connect(&server_, &QLocalServer::newConnection, this, &CSingleInstance::Accept);
}

CSingleInstance::~CSingleInstance() {
    server_.close();
}

QString CSingleInstance::SocketPath() const {
    return QDir(folder_).filePath(QString("%1_%2").arg(kInstanceName, UserName()));
}

bool CSingleInstance::Acquire() {
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(SocketPath() + ".lock");
    // A lock left by a process that no longer runs is taken over at once.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        ActivateRunning();
        return false;
    }
    // A socket file left by a crash would make listen fail.
    QLocalServer::removeServer(SocketPath());
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(SocketPath()))
        error_ = server_.errorString();
    return true;
}

bool CSingleInstance::ActivateRunning() {
    // The first instance may hold the lock but not listen yet.
    const QDeadlineTimer deadline(kConnectTimeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        if (socket.waitForConnected(500)) {
            socket.write(kActivate);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(50);
    }
    error_ = tr("The running instance did not answer.");
    return false;
}

void CSingleInstance::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto read = [this, socket] {
            if (socket->readAll().contains("activate"))
                emit ActivateRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0)
            read();
    }
}
