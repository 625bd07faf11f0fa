#pragma once

#include <QString>

class CHistoryDatabase;
class CHistoryServer;

// What one sync did, and where the local history stands afterwards.
struct SHistorySyncReport {
    int code = 0;         // a history error code
    QString detail;       // with the code: what failed
    qint64 sent = 0;      // events the server did not have yet
    qint64 received = 0;  // events of other benches now in the local history
    qint64 waiting = 0;   // events that still wait for the server
    QString lastSync;     // UTC, ISO 8601, of the last sync that reached the server
};

// Sends the events the server lacks and reads the others' into the local history. The
// server is connected to url when it is not. A cut in the middle leaves every event either
// on the server or waiting: the next sync sends what waits, none twice.
SHistorySyncReport SyncHistory(CHistoryDatabase& local, CHistoryServer& server, const QString& url);

// Opens the history at path and syncs it with the server at url once.
SHistorySyncReport SyncHistoryFile(const QString& path, const QString& url);
