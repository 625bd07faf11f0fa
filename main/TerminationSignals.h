#pragma once

#include <QObject>
#include <QString>
#include <string>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP as a Qt signal on the main thread. The handler only writes the
// signal's number into a socket pair; a socket notifier reads it in the event loop.
class CTerminationSignals : public QObject {
    Q_OBJECT

  public:
    explicit CTerminationSignals(QObject* parent = nullptr);
    ~CTerminationSignals() override;
    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

    // Installs the handlers; one object at a time. False with the reason when it cannot.
    bool Install(std::string& error);

  signals:
    // "SIGTERM", "SIGINT" or "SIGHUP".
    void Received(const QString& name);

  private:
    void Read();
    void Uninstall();

    int sockets_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};
