/*
 * Brings termination signals out of the signal handler, where hardly any call is allowed, into the
 * Qt event loop. The handler and the object share writeSocket, the sending end of a socket pair.
 * As it is one variable for the whole process, it also shows whether an object holds the signals
 * already. Install opens the pair before it sets the handlers, and Uninstall takes the handlers
 * away before it closes the pair.
 */
#include "main/TerminationSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t writeSocket = -1;

// Only async-signal-safe calls here.
void Handler(int number) {
    // The handler may interrupt code between a failed call and its look at errno, so a changed
    // errno must not be left behind.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    if (writeSocket >= 0)
        (void)!::write(writeSocket, &byte, 1);
    errno = saved;
}

QString SignalName(int number) {
    switch (number) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return QString("signal %1").arg(number);
    }
}
}  // namespace

CTerminationSignals::CTerminationSignals(QObject* parent) : QObject(parent) {}

CTerminationSignals::~CTerminationSignals() {
    Uninstall();
}

bool CTerminationSignals::Install(std::string& error) {
    if (installed_)
        return true;
    if (writeSocket >= 0) {
        error = tr("The termination signals are taken already.").toStdString();
        return false;
    }
    // Non-blocking at both ends: the handler cannot hang on a full socket, where the byte is
    // dropped, and Read can empty its end until nothing is left.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets_) != 0) {
        error = tr("Cannot create the socket pair for signals: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)))
                    .toStdString();
        return false;
    }
    // Set before the first handler is installed, so that a signal arriving at once already finds
    // the socket.
    writeSocket = sockets_[1];
    notifier_ = new QSocketNotifier(sockets_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CTerminationSignals::Read);
    struct sigaction action {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are restarted where possible instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        if (::sigaction(number, &action, nullptr) != 0) {
            error = tr("Cannot install the handler of %1: %2")
                        .arg(SignalName(number), QString::fromLocal8Bit(std::strerror(errno)))
                        .toStdString();
            // Uninstall does nothing unless this is set. The error text is made before it, while
            // errno still belongs to the failed call.
            installed_ = true;  // undone in full
            Uninstall();
            return false;
        }
    installed_ = true;
    return true;
}

// Puts back the default action of each signal, not a handler set before Install. The notifier is
// deleted before its socket is closed, so it never watches a closed descriptor.
void CTerminationSignals::Uninstall() {
    if (!installed_)
        return;
    installed_ = false;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
    writeSocket = -1;
    delete notifier_;
    notifier_ = nullptr;
    for (int& socket : sockets_) {
        if (socket >= 0)
            ::close(socket);
        socket = -1;
    }
}

// Reads until the socket is empty, which shows as -1, and emits once per byte: two quick SIGINT
// give two Received.
void CTerminationSignals::Read() {
    unsigned char bytes[16];
    for (;;) {
        const ssize_t got = ::read(sockets_[0], bytes, sizeof bytes);
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i)
            emit Received(SignalName(bytes[i]));
    }
}
