#include "history/HistorySync.h"

#include <QDateTime>
#include <vector>

#include "history/CHistoryDatabase.h"
#include "history/CHistoryServer.h"
#include "history/HistoryErrors.h"

namespace {
constexpr int kPullBatch = 5000;

QString NowUtc() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// What another bench wrote is outside input: a row that is no event of ours (no UUID or
// time, an unknown kind, a log packed in an unknown way, larger than any event, read without
// its fields) stays out of the local history.
bool IsWellFormed(const SStoredEvent& stored) {
    const SHistoryEvent& event = stored.event;
    return !event.uuid.isEmpty() && !event.time.isEmpty() && IsHistoryKind(event.kind) &&
           (stored.logPacking == 0 || stored.logPacking == 1);
}

// Reads the server's events after the mark into the local history, a batch per
// transaction, the mark moving with each.
int PullAll(CHistoryDatabase& local, CHistoryServer& server, SSyncMark& mark,
            SHistorySyncReport& report) {
    std::vector<SStoredEvent> events;
    for (;;) {
        if (const int rc = server.Pull(mark.pulledId, kPullBatch, events); rc != history::kOk) {
            report.detail = server.Detail();
            return rc;
        }
        if (events.empty())
            return history::kOk;
        SSyncMark next = mark;
        next.pulledId = events.back().seq;
        std::erase_if(events, [](const SStoredEvent& stored) { return !IsWellFormed(stored); });
        if (const int rc = local.AppendFromServer(events, next); rc != history::kOk) {
            report.detail = local.Detail();
            return rc;
        }
        mark = next;
        report.received += static_cast<qint64>(events.size());
    }
}

int PushAll(CHistoryDatabase& local, CHistoryServer& server, SSyncMark& mark,
            SHistorySyncReport& report) {
    std::vector<SStoredEvent> events;
    for (;;) {
        if (const int rc = local.Unsent(CHistoryServer::kPushBatch, events); rc != history::kOk) {
            report.detail = local.Detail();
            return rc;
        }
        if (events.empty())
            return history::kOk;
        SSyncMark next = mark;
        int inserted = 0;
        if (const int rc = server.Push(events, next.pulledId, inserted); rc != history::kOk) {
            report.detail = server.Detail();
            return rc;
        }
        if (const int rc = local.MarkSent(events.front().seq, events.back().seq, next);
            rc != history::kOk) {
            report.detail = local.Detail();
            return rc;
        }
        mark = next;
        report.sent += inserted;
    }
}

int Sync(CHistoryDatabase& local, CHistoryServer& server, const QString& url,
         SHistorySyncReport& report) {
    // A connection kept from the sync before may have been closed by the server meanwhile
    // (a restart, an idle time-out): its first request fails, and one new connection is
    // tried before that counts as a failure.
    QString serverId;
    int rc = server.IsConnected() ? server.CheckSchema(serverId) : history::kServerUnreachable;
    if (rc == history::kServerFailed || rc == history::kServerUnreachable) {
        server.Disconnect();
        rc = server.Connect(url);
        if (rc == history::kOk)
            rc = server.CheckSchema(serverId);
    }
    if (rc != history::kOk) {
        report.detail = server.Detail();
        return rc;
    }
    SSyncMark mark;
    if (const int rc = local.ReadSyncMark(mark); rc != history::kOk) {
        report.detail = local.Detail();
        return rc;
    }
    if (mark.serverId != serverId) {
        if (const int rc = local.StartWithServer(serverId); rc != history::kOk) {
            report.detail = local.Detail();
            return rc;
        }
        mark = SSyncMark{serverId, 0, {}};
    }
    // Others' events first, so that this bench's own sends can move the mark past theirs.
    if (const int rc = PullAll(local, server, mark, report); rc != history::kOk)
        return rc;
    if (const int rc = PushAll(local, server, mark, report); rc != history::kOk)
        return rc;
    if (const int rc = PullAll(local, server, mark, report); rc != history::kOk)
        return rc;
    mark.lastSync = NowUtc();
    if (const int rc = local.WriteSyncMark(mark); rc != history::kOk) {
        report.detail = local.Detail();
        return rc;
    }
    return history::kOk;
}
}  // namespace

SHistorySyncReport SyncHistory(CHistoryDatabase& local, CHistoryServer& server,
                               const QString& url) {
    SHistorySyncReport report;
    report.code = Sync(local, server, url, report);
    SSyncMark mark;
    if (local.ReadSyncMark(mark) == history::kOk)
        report.lastSync = mark.lastSync;
    local.UnsentCount(report.waiting);
    return report;
}

SHistorySyncReport SyncHistoryFile(const QString& path, const QString& url) {
    CHistoryDatabase local;
    if (const int rc = local.Open(path); rc != history::kOk) {
        SHistorySyncReport report;
        report.code = rc;
        report.detail = local.Detail();
        return report;
    }
    CHistoryServer server;
    return SyncHistory(local, server, url);
}
