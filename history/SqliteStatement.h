#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <memory>

// Thin owners of SQLite's connection and statement handles. Values are bound by position,
// never pasted into the SQL text.
struct SSqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SSqliteClose>;

class CSqliteStatement {
  public:
    CSqliteStatement(sqlite3* db, const char* sql);
    ~CSqliteStatement();
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;

    // SQLITE_OK when the statement was prepared.
    int Prepared() const { return prepareResult_; }

    void Bind(int index, const QString& text);
    void Bind(int index, const QByteArray& blob);
    void Bind(int index, qint64 value);
    void BindNull(int index);
    // By name (":name"); a name the statement does not hold is left alone.
    void Bind(const char* name, const QString& text);
    void Bind(const char* name, qint64 value);

    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step();
    void Reset();

    QString Text(int column) const;
    QByteArray Blob(int column) const;
    qint64 Integer(int column) const;

  private:
    sqlite3_stmt* statement_ = nullptr;
    int prepareResult_ = SQLITE_ERROR;
};

// Runs sql (no parameters, no rows wanted); the SQLite result code.
int SqliteExecute(sqlite3* db, const char* sql);

// The history error code for a failed SQLite call.
int HistoryCodeOf(int sqliteResult);
