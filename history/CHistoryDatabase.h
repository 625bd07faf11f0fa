#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "history/HistoryEvent.h"
#include "history/SqliteStatement.h"

// Which events a read returns, newest first. Empty fields do not filter.
struct SHistoryFilter {
    QString ftdiSerial;
    QString fixtureSerial;
    QString since;      // ISO 8601 UTC; events at or after it
    QStringList kinds;  // any of these kinds
    int limit = 0;      // 0: all
};

// One fixture ever seen: its last "seen" event and its last update.
struct SFleetRow {
    QString fixtureSerial;
    QString ftdiSerial;
    QString lastSeenTime;
    QString lastSeenBench;
    QJsonObject lastSeen;  // the data of that "seen" event
    QString lastUpdateTime;
    QJsonObject lastUpdate;  // the data of the last "update" event; empty when none
    // Filled by a caller that compared an update folder: the components older than it.
    QStringList olderThanFolder;
};

// An event as stored, for copying between histories without unpacking its log.
struct SStoredEvent {
    qint64 seq = 0;       // the local order; the server's id for an event read from it
    SHistoryEvent event;  // its logText is left empty: see log
    QByteArray dataJson;
    QByteArray log;  // null when the event has none
    int logPacking = 0;
};

// Where a history stands with its server.
struct SSyncMark {
    QString serverId;     // the server's identity; another one means nothing is on it yet
    qint64 pulledId = 0;  // the server's events up to this id are in the history
    QString lastSync;     // UTC, ISO 8601, of the last sync that reached the server
};

// One connection to a history file. Each thread uses its own.
class CHistoryDatabase {
  public:
    // How long a write waits for another program's transaction before it gives up.
    static constexpr int kBusyTimeoutMs = 10000;

    // Opens the history at path, making it and its folder when missing, and brings its
    // schema up to date. A history error code; Detail() says more.
    int Open(const QString& path);
    // Opens an existing history for reading only; a missing file is no error (no events).
    int OpenForReading(const QString& path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const QString& Path() const { return path_; }
    const QString& Detail() const { return detail_; }

    // Appends the events in one transaction. An event whose UUID is there already is kept
    // as it was: appending twice is appending once.
    int Append(const std::vector<SHistoryEvent>& events);

    int Events(const SHistoryFilter& filter, std::vector<SHistoryEvent>& events);
    int Fleet(std::vector<SFleetRow>& rows);
    // The newest event of kind for the fixture on that bridge (any fixture serial when it
    // has none); found false when there is none.
    int LastOfKind(const QString& fixtureSerial, const QString& ftdiSerial, const QString& kind,
                   SHistoryEvent& event, bool& found);

    // The server's side (see HistorySyncQueries.cpp). Unsent: the events the server lacks,
    // in local order, at most limit.
    int Unsent(int limit, std::vector<SStoredEvent>& events);
    // How many events wait for the server; every event of a file not yet brought up to
    // date does.
    int UnsentCount(qint64& count);
    // Marks the unsent events of seq firstSeq..lastSeq as on the server, with the mark.
    int MarkSent(qint64 firstSeq, qint64 lastSeq, const SSyncMark& mark);
    // Adds events read from the server (one there already is kept, marked as on it), with
    // the mark, in one transaction.
    int AppendFromServer(const std::vector<SStoredEvent>& events, const SSyncMark& mark);
    // An empty mark when none was written.
    int ReadSyncMark(SSyncMark& mark);
    int WriteSyncMark(const SSyncMark& mark);
    // Another server: every event waits for it, and none of its events was read.
    int StartWithServer(const QString& serverId);

    // Closes, moves the file and its journal aside as <path>.damaged-<UTC time> and starts
    // a new one. movedTo names where the old one went.
    int MoveAsideAndStartNew(QString& movedTo);

  private:
    int Fail(int sqliteResult);
    int Configure();

    // Runs work (SQLite result codes) in one write transaction; a history error code.
    int WriteTransaction(const std::function<int()>& work);
    int WriteMark(const SSyncMark& mark);

    SqliteConnection db_;
    int version_ = 0;  // the schema version of the open file
    QString path_;
    QString detail_;
};
