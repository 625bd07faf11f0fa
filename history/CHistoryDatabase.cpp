#include "history/CHistoryDatabase.h"

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

#include "history/HistoryErrors.h"
#include "history/HistoryEventColumns.h"
#include "history/HistorySchema.h"

namespace {
// Logs larger than this are stored compressed.
constexpr int kPackLogAbove = 4096;
enum ELogPacking { kPlain = 0, kZlib = 1 };

int CheckPath(const QString& path, QString& detail) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        detail = info.isDir() ? QStringLiteral("%1 is a folder").arg(path)
                              : QStringLiteral("%1 is no regular file").arg(path);
        return history::kNotAFile;
    }
    return history::kOk;
}
}  // namespace

int CHistoryDatabase::Fail(int sqliteResult) {
    detail_ = db_ ? QString::fromUtf8(sqlite3_errmsg(db_.get()))
                  : QString::fromUtf8(sqlite3_errstr(sqliteResult));
    return HistoryCodeOf(sqliteResult);
}

int CHistoryDatabase::Configure() {
    sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_.get(), 1);
    // WAL lets the window and a command write at once; NORMAL keeps every committed event
    // through a crash of the program (a power cut may lose the last ones, never the file).
    // The mode is kept in the file, so only a new file is switched. The switch does not wait
    // on the busy handler when another program opens the new file at the same moment: it is
    // tried again for as long as a write would wait.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        int rc;
        QString current;
        {
            // Finished before the switch: an unfinished read holds a transaction open.
            CSqliteStatement mode(db_.get(), "PRAGMA journal_mode");
            rc = mode.Step();
            current = mode.Text(0);
        }
        if (rc == SQLITE_ROW && current.compare("wal", Qt::CaseInsensitive) == 0)
            break;
        if (rc == SQLITE_ROW) {
            CSqliteStatement wal(db_.get(), "PRAGMA journal_mode=WAL");
            rc = wal.Step();
            if (rc == SQLITE_ROW && wal.Text(0).compare("wal", Qt::CaseInsensitive) == 0)
                break;
            if (rc == SQLITE_ROW)
                rc = SQLITE_BUSY;  // still the old mode: another connection held it
        }
        if ((rc & 0xff) != SQLITE_BUSY || waited.elapsed() >= kBusyTimeoutMs)
            return Fail(rc);
        QThread::msleep(20);
    }
    if (const int rc = SqliteExecute(db_.get(), "PRAGMA synchronous=NORMAL"); rc != SQLITE_OK)
        return Fail(rc);
    return history::kOk;
}

int CHistoryDatabase::Open(const QString& path) {
    Close();
    path_ = path;
    detail_.clear();
    if (const int rc = CheckPath(path, detail_); rc != history::kOk)
        return rc;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        detail_ = QStringLiteral("cannot make the folder %1").arg(info.absolutePath());
        return history::kOpenFailed;
    }
    const QByteArray file = QFile::encodeName(path);
    if (info.exists() && ::access(file.constData(), W_OK) != 0) {
        detail_ = QStringLiteral("%1 is read-only").arg(path);
        return history::kReadOnly;
    }
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(file.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(db);
    if (rc != SQLITE_OK) {
        const int code = Fail(rc);
        Close();
        return code;
    }
    if (const int code = Configure(); code != history::kOk) {
        Close();
        return code;
    }
    if (const int code = MigrateHistorySchema(db_.get(), detail_); code != history::kOk) {
        Close();
        return code;
    }
    version_ = kHistorySchemaVersion;
    return history::kOk;
}

int CHistoryDatabase::OpenForReading(const QString& path) {
    Close();
    path_ = path;
    detail_.clear();
    if (const int rc = CheckPath(path, detail_); rc != history::kOk)
        return rc;
    if (!QFileInfo::exists(path))
        return history::kOk;
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        db = nullptr;
        rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    }
    db_.reset(db);
    if (rc != SQLITE_OK) {
        const int code = Fail(rc);
        Close();
        return code;
    }
    sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
    CSqliteStatement version(db_.get(), "PRAGMA user_version");
    if (const int step = version.Step(); step != SQLITE_ROW) {
        const int code = Fail(step);
        Close();
        return code;
    }
    if (version.Integer(0) > kHistorySchemaVersion) {
        detail_ = QStringLiteral("schema version %1; this version reads up to %2")
                      .arg(version.Integer(0))
                      .arg(kHistorySchemaVersion);
        Close();
        return history::kNewerSchema;
    }
    version_ = static_cast<int>(version.Integer(0));
    if (version_ < kHistoryReadableSchemaVersion) {
        // Not made yet: a reader sees no events. Newer files are brought up to date by the
        // next write; the reads understand them as they are.
        Close();
    }
    return history::kOk;
}

void CHistoryDatabase::Close() {
    db_.reset();
}

int CHistoryDatabase::Append(const std::vector<SHistoryEvent>& events) {
    if (!db_)
        return history::kSwitchedOff;
    if (const int rc = SqliteExecute(db_.get(), "BEGIN IMMEDIATE"); rc != SQLITE_OK)
        return Fail(rc);
    CSqliteStatement insert(db_.get(),
                            "INSERT OR IGNORE INTO events(uuid, time, bench, os_user, "
                            "tool_version, front_end, ftdi_serial, fixture_serial, kind, data, "
                            "log, log_packing) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                            "?11, ?12)");
    const auto rollback = [&](int rc) {
        const int code = Fail(rc);
        SqliteExecute(db_.get(), "ROLLBACK");
        return code;
    };
    if (insert.Prepared() != SQLITE_OK)
        return rollback(insert.Prepared());
    for (const SHistoryEvent& event : events) {
        BindEventColumns(insert, event);
        insert.Bind(10,
                    QString::fromUtf8(QJsonDocument(event.data).toJson(QJsonDocument::Compact)));
        const QByteArray log = event.logText.toUtf8();
        if (event.logText.isNull()) {
            insert.BindNull(11);
            insert.Bind(12, qint64{kPlain});
        } else if (log.size() > kPackLogAbove) {
            insert.Bind(11, qCompress(log));
            insert.Bind(12, qint64{kZlib});
        } else {
            insert.Bind(11, log);
            insert.Bind(12, qint64{kPlain});
        }
        if (const int rc = insert.Step(); rc != SQLITE_DONE)
            return rollback(rc);
        insert.Reset();
    }
    if (const int rc = SqliteExecute(db_.get(), "COMMIT"); rc != SQLITE_OK)
        return rollback(rc);
    return history::kOk;
}

int CHistoryDatabase::MoveAsideAndStartNew(QString& movedTo) {
    Close();
    const QString stamp = QDateTime::currentDateTimeUtc().toString("yyyyMMdd'T'HHmmss'Z'");
    movedTo = path_ + ".damaged-" + stamp;
    for (int n = 2; QFileInfo::exists(movedTo); ++n)
        movedTo = path_ + ".damaged-" + stamp + "-" + QString::number(n);
    if (!QFile::rename(path_, movedTo)) {
        detail_ = QStringLiteral("cannot move %1 aside").arg(path_);
        return history::kWriteFailed;
    }
    // The journal belongs to the old file; a new file must not replay it.
    for (const char* suffix : {"-wal", "-shm"}) {
        if (QFileInfo::exists(path_ + suffix))
            QFile::rename(path_ + suffix, movedTo + suffix);
    }
    return Open(path_);
}
