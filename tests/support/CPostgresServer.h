#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL server of its own for a test or a benchmark: a scratch cluster in a
// temporary folder, listening on 127.0.0.1 at a free port only, stopped and removed at the
// end. As root, the server runs as the user "postgres" (it refuses to run as root).
class CPostgresServer {
  public:
    CPostgresServer();
    ~CPostgresServer();
    CPostgresServer(const CPostgresServer&) = delete;
    CPostgresServer& operator=(const CPostgresServer&) = delete;

    // Makes the cluster and starts it; false with Error() when it cannot.
    bool Start();
    // Stops it (immediate: as if the server process was killed) and starts it again.
    bool Stop(bool immediate = false);
    bool StartAgain();
    const QString& Error() const { return error_; }
    int Port() const { return port_; }

    // A login role with a password and a database it owns; the URL to reach it over TCP,
    // without the password. The password goes into PassFile().
    bool AddBench(const QString& role, const QString& password, const QString& database,
                  QString& url);
    // A .pgpass (mode 0600) with the password of every role added.
    QString PassFile() const;
    // Runs sql as the administrator in database; false with Error() when it fails.
    bool Sql(const QString& database, const QString& sql);
    // The first column of the first row of a query, as text; empty on failure.
    QString Value(const QString& database, const QString& sql);

  private:
    struct pg_conn* Admin(const QString& database);
    bool Query(const QString& database, const QString& sql, QString* value);
    bool Run(const QString& program, const QStringList& arguments);

    QTemporaryDir dir_;
    QString bin_;
    int port_ = 0;
    bool running_ = false;
    QString error_;
};
