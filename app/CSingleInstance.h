#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

// One running window per user. The first start holds a lock file and listens on a local
// socket in the user's runtime folder (only the user can enter it); a later start finds the
// lock taken, asks the first one over the socket to come to the front, and ends.
class CSingleInstance : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kInstanceName = "Velkor_Quantar_Manager";

    // folder: where the lock and the socket live; empty: the user's runtime folder.
    explicit CSingleInstance(QString folder = {}, QObject* parent = nullptr);
    ~CSingleInstance() override;

    // True when this is the first instance, which then listens; false when another runs,
    // after it was asked to come to the front.
    bool Acquire();
    // "Velkor_Quantar_Manager_<user>" in the folder.
    QString SocketPath() const;
    QString Error() const { return error_; }

  signals:
    void ActivateRequested();

  private:
    bool ActivateRunning();
    void Accept();

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    QString error_;
};
