// The history server on a PostgreSQL server of the bench's own (127.0.0.1): 100,000 waiting
// events of 10,000 fixtures pushed by one bench, read into a second, and `fleet` over the
// second (synced) history against the first (written locally).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "history/CHistoryDatabase.h"
#include "history/CHistoryServer.h"
#include "history/HistoryErrors.h"
#include "history/HistorySync.h"
#include "tests/support/CPostgresServer.h"

namespace {
// Together these make 10,000 × 10 = 100,000 events, written as ten batches with one event per
// fixture in each.
constexpr int kFixtures = 10000;
constexpr int kEventsPerFixture = 10;

int Generate(const QString& path) {
    CHistoryDatabase db;
    if (const int rc = db.Open(path); rc != history::kOk)
        return rc;
    const SHistoryOrigin origin{"bench-a", "tech", "0.1.0", "quantar"};
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    // Steps are the outer loop, so a fixture's ten events are spread over ten Append calls instead
    // of lying side by side. The first failing Append ends the run with its code.
    for (int step = 0; step < kEventsPerFixture; ++step) {
        std::vector<SHistoryEvent> batch;
        for (int fixture = 0; fixture < kFixtures; ++fixture) {
            // Steps 0 and 5 give kSeen and the other eight kAction, so the file holds 20,000 of
            // the one and 80,000 of the other.
            SHistoryEvent event = MakeHistoryEvent(
                origin, step % 5 == 0 ? history::kind::kSeen : history::kind::kAction,
                QString("FT%1").arg(fixture), QString("QLW-%1").arg(fixture));
            // A fixture's events are an hour apart, but batches overlap in time: fixture 9999 at
            // step 0 falls at 10:46:39, while step 1 starts at 09:00. Append order is therefore
            // not time order.
            event.time = start.addSecs(qint64{step} * 3600 + fixture).toString(Qt::ISODateWithMs);
            event.data = QJsonObject{{"type", "Quantar QL-Wash 250"}, {"step", step}};
            batch.push_back(std::move(event));
        }
        if (const int rc = db.Append(batch); rc != history::kOk)
            return rc;
    }
    return history::kOk;
}

// Times opening the file as well as the query, in milliseconds. On failure it returns -1 and
// leaves fixtures as the caller set it.
double FleetMs(const QString& path, std::size_t& fixtures) {
    QElapsedTimer timer;
    timer.start();
    CHistoryDatabase reader;
    std::vector<SFleetRow> rows;
    if (reader.OpenForReading(path) != history::kOk || reader.Fleet(rows) != history::kOk)
        return -1;
    fixtures = rows.size();
    return timer.nsecsElapsed() / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CPostgresServer server;
    QString url;
    if (!server.Start() || !server.AddBench("bench", "bench-password", "history", url)) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(server.Error()));
        return 1;
    }
    // PostgreSQL's client library finds the password file through this variable, so it must be set
    // before the first connection.
    qputenv("PGPASSFILE", server.PassFile().toUtf8());
    CHistoryServer setUp;
    if (setUp.Connect(url) != history::kOk || setUp.InitSchema() != history::kOk) {
        std::fprintf(stderr, "cannot set the server up: %s\n", qPrintable(setUp.Detail()));
        return 1;
    }
    QTemporaryDir folder;
    const QString written = folder.filePath("a.sqlite");
    const QString synced = folder.filePath("b.sqlite");
    // Done before the clock starts, so making the events does not count as push time.
    if (Generate(written) != history::kOk)
        return 1;

    QElapsedTimer timer;
    timer.start();
    // The push must come first: the second sync, on a file this program has put nothing in,
    // receives what this one left on the server.
    const SHistorySyncReport push = SyncHistoryFile(written, url);
    const double pushS = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const SHistorySyncReport pull = SyncHistoryFile(synced, url);
    const double pullS = timer.nsecsElapsed() / 1e9;
    if (push.code != history::kOk || pull.code != history::kOk) {
        std::fprintf(stderr, "sync failed: %s%s\n", qPrintable(push.detail),
                     qPrintable(pull.detail));
        return 1;
    }
    std::size_t writtenFixtures = 0;
    std::size_t syncedFixtures = 0;
    const double writtenMs = FleetMs(written, writtenFixtures);
    const double syncedMs = FleetMs(synced, syncedFixtures);

    std::printf("push: %lld events in %.2f s (aim < 30 s)\n", push.sent, pushS);
    std::printf("pull into a second bench: %lld events in %.2f s\n", pull.received, pullS);
    // A ratio above 1 means the synced history is the slower one: 30 ms against 20 ms gives 1.50.
    std::printf("fleet: %zu fixtures synced / %zu written locally: %.1f / %.1f ms, ratio %.2f\n",
                syncedFixtures, writtenFixtures, syncedMs, writtenMs, syncedMs / writtenMs);
    return 0;
}
