#pragma once

#include <QString>
#include <vector>

#include "history/CHistoryDatabase.h"
#include "history/PgHandles.h"

// One connection to the PostgreSQL server that several benches share. Plain tables only:
// history_schema (its version and identity) and history_events (every bench's events; the
// UUID is the key, so sending an event twice stores it once).
class CHistoryServer {
  public:
    // The schema version this build makes; a server with a newer one is refused.
    static constexpr int kSchemaVersion = 1;
    // Events sent in one statement and one transaction.
    static constexpr int kPushBatch = 1000;

    // Connects to url (checked first: no password in it). A history error code; Detail()
    // says more, never with a password.
    int Connect(const QString& url);
    void Disconnect() { conn_.reset(); }
    bool IsConnected() const;
    const QString& Detail() const { return detail_; }

    // Makes the tables or brings them up to date; refuses newer ones.
    int InitSchema();
    // The server's identity when its tables are of this version.
    int CheckSchema(QString& serverId);

    // Sends events in one transaction. Pushes are taken one at a time, so the server's ids
    // grow in the order they become visible. When no other bench wrote since the event
    // with id pulledId, pulledId moves past the ids given to these events.
    int Push(const std::vector<SStoredEvent>& events, qint64& pulledId, int& inserted);
    // An event whose fields hold more than this is no event of ours (a fixture's longest log
    // is a small part of it): it is read without them, and so left out.
    static constexpr qint64 kMaxEventBytes = qint64{4} << 20;
    // What one pull reads at most, beyond its last event, so that other benches' rows
    // cannot make it large.
    static constexpr qint64 kPullBytes = qint64{64} << 20;

    // The events after id afterId, in the server's order, at most limit and about
    // kPullBytes; their seq is the server's id. Fewer than limit does not mean the last.
    int Pull(qint64 afterId, int limit, std::vector<SStoredEvent>& events);

  private:
    int Exec(const char* sql);
    int Failed(const PGresult* result);

    PgConnection conn_;
    QString detail_;
};
