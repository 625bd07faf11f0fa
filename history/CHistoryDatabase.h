#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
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

    // Closes, moves the file and its journal aside as <path>.damaged-<UTC time> and starts
    // a new one. movedTo names where the old one went.
    int MoveAsideAndStartNew(QString& movedTo);

  private:
    int Fail(int sqliteResult);
    int Configure();

    SqliteConnection db_;
    QString path_;
    QString detail_;
};
