/*
 * Wraps one prepared SQLite statement from binding to reading its columns, and translates SQLite's
 * result codes into history codes. A failed prepare is remembered and comes back from Step, so a
 * caller may bind and step without asking first. To run a statement again, the order is Step,
 * Reset, then Bind.
 */
#include "history/SqliteStatement.h"

#include "history/HistoryErrors.h"

CSqliteStatement::CSqliteStatement(sqlite3* db, const char* sql) {
    prepareResult_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
}

CSqliteStatement::~CSqliteStatement() {
    sqlite3_finalize(statement_);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call. They would otherwise be gone when
// utf8 ends with this function, before Step runs.
void CSqliteStatement::Bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement_, index, utf8.constData(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
}

void CSqliteStatement::Bind(int index, const QByteArray& blob) {
    sqlite3_bind_blob(statement_, index, blob.constData(), static_cast<int>(blob.size()),
                      SQLITE_TRANSIENT);
}

void CSqliteStatement::Bind(int index, qint64 value) {
    sqlite3_bind_int64(statement_, index, value);
}

void CSqliteStatement::BindNull(int index) {
    sqlite3_bind_null(statement_, index);
}

void CSqliteStatement::Bind(const char* name, const QString& text) {
    if (const int index = sqlite3_bind_parameter_index(statement_, name); index > 0)
        Bind(index, text);
}

void CSqliteStatement::Bind(const char* name, qint64 value) {
    if (const int index = sqlite3_bind_parameter_index(statement_, name); index > 0)
        Bind(index, value);
}

int CSqliteStatement::Step() {
    return prepareResult_ == SQLITE_OK ? sqlite3_step(statement_) : prepareResult_;
}

// A plain reset keeps the bound values. Clearing them makes a parameter that is not bound again
// NULL instead of the previous row's value.
void CSqliteStatement::Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

// The text is fetched before its length, because that call may convert the value to UTF-8 and the
// length must be that of the result. SQL NULL gives a null QString.
QString CSqliteStatement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement_, column)) : QString();
}

// SQLite gives a null pointer for NULL and for a blob of length zero, so both come back as a null
// array.
QByteArray CSqliteStatement::Blob(int column) const {
    const void* data = sqlite3_column_blob(statement_, column);
    return data ? QByteArray(static_cast<const char*>(data),
                             sqlite3_column_bytes(statement_, column))
                : QByteArray();
}

qint64 CSqliteStatement::Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

int SqliteExecute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The low byte holds the primary code, the rest the extended one: SQLITE_BUSY_SNAPSHOT, 517 or
// 0x205, becomes 5, SQLITE_BUSY, and so kBusy. Codes without a case give kWriteFailed, even when
// the failed call was a read.
int HistoryCodeOf(int sqliteResult) {
    switch (sqliteResult & 0xff) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW:
            return history::kOk;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return history::kDamaged;
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return history::kReadOnly;
        case SQLITE_CANTOPEN:
            return history::kOpenFailed;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return history::kBusy;
        case SQLITE_FULL:
            return history::kDiskFull;
        default:
            return history::kWriteFailed;
    }
}
