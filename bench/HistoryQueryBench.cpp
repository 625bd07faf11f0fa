// The service history's reads on a large generated file: the fleet table over 10,000
// fixtures and 1,000,000 events, and one fixture's events among them. The file is made
// once in a scratch folder (or kept at BENCH_HISTORY_FILE, made there when missing).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdio>

#include "comm/ErrorSpace.h"
#include "history/CHistoryDatabase.h"
#include "history/HistoryErrors.h"

namespace {
// These counts shape the file: one step of the generator gives every fixture one event, so 100
// steps of 10,000 fixtures make the 1,000,000 events.
constexpr int kFixtures = 10000;
constexpr int kEventsPerFixture = 100;
constexpr int kSeenPerFixture = 10;  // a "seen" only when something changed or a day passed
constexpr int kUpdatesPerFixture = 5;

// Only the main program version depends on the round, so successive "seen" events of a fixture
// differ in that one value: round 0 gives 1.60.00, round 9 gives 1.69.00.
QJsonObject SeenData(int fixture, int round) {
    return QJsonObject{
        {"type", "Quantar QL-Wash 250"},
        {"serials", QJsonObject{{"fixture", QString("QLW-%1").arg(fixture)},
                                {"controller", QString("C-%1").arg(fixture)},
                                {"controlPanel", QString("P-%1").arg(fixture)},
                                {"powerSupply", QString("S-%1").arg(fixture)},
                                {"ledEngine", QString("L-%1").arg(fixture)},
                                {"fan", QString("F-%1").arg(fixture)}}},
        {"hardwareVersion", 3},
        {"components", QJsonObject{{"mainProgram", QString("1.%1.00").arg(60 + round)},
                                   {"pwmProcessor", "1.02.00"},
                                   {"controlPanel", "2.10.00"}}},
        {"bootloaders", QJsonObject{{"primary", "1.05"}, {"secondary", "1.03"}}},
        {"calibrationDate", "2025-11-03"},
        {"pgmId", 4660},
    };
}

// Events spread over a year, each fixture's in time order, fixtures interleaved as benches
// write them.
int Generate(CHistoryDatabase& db) {
    const SHistoryOrigin origin{"bench-a", "tech", "0.1.0", "quantar"};
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    for (int step = 0; step < kEventsPerFixture; ++step) {
        // One batch per step holds one event of each fixture. This interleaves the fixtures in the
        // file and keeps 10,000 events in memory at a time rather than the whole million.
        std::vector<SHistoryEvent> batch;
        batch.reserve(kFixtures);
        for (int fixture = 0; fixture < kFixtures; ++fixture) {
            // The first match wins. 100 / 10 makes every tenth step a "seen" (0, 10, ... 90), and
            // 100 / 5 makes steps 1, 21, 41, 61 and 81 updates. Of the rest, the multiples of 3
            // are settings (28 steps) and the other 57 are actions.
            const char* kind =
                step % (kEventsPerFixture / kSeenPerFixture) == 0      ? history::kind::kSeen
                : step % (kEventsPerFixture / kUpdatesPerFixture) == 1 ? history::kind::kUpdate
                : step % 3 == 0                                        ? history::kind::kSettings
                                                                       : history::kind::kAction;
            SHistoryEvent event = MakeHistoryEvent(origin, kind, QString("FT%1").arg(fixture),
                                                   QString("QLW-%1").arg(fixture));
            // Steps lie 10,800 s apart and the fixture number adds at most 9,999 s, so a step ends
            // before the next begins and times rise through the whole file. More than 10,800
            // fixtures would make steps overlap.
            event.time =
                start.addSecs(qint64{step} * 3 * 3600 + fixture).toString(Qt::ISODateWithMs);
            // The 10 is the distance between "seen" steps, so step 90 gives round 9. It has to
            // follow kEventsPerFixture / kSeenPerFixture if those change.
            if (event.kind == history::kind::kSeen)
                event.data = SeenData(fixture, step / 10);
            else
                event.data = QJsonObject{{"result", 0}, {"text", "No error"}, {"step", step}};
            batch.push_back(std::move(event));
        }
        if (const int rc = db.Append(batch); rc != history::kOk)
            return rc;
    }
    return history::kOk;
}
}  // namespace

// Makes the file if needed, then times the two reads. A failed open, write or read ends with 1; a
// time over its aim is only printed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString kept = qEnvironmentVariable("BENCH_HISTORY_FILE");
    const QString path = kept.isEmpty() ? folder.filePath("history.sqlite") : kept;
    // Asked before Open, which may create the file; afterwards a new file could not be told from a
    // kept one.
    const bool make = !QFileInfo::exists(path);
    CHistoryDatabase db;
    if (db.Open(path) != history::kOk) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(db.Detail()));
        return 1;
    }
    if (make) {
        QElapsedTimer timer;
        timer.start();
        if (const int rc = Generate(db); rc != history::kOk) {
            std::fprintf(stderr, "cannot write: %s\n", GetErrorText(rc).c_str());
            return 1;
        }
        std::printf("made %d events of %d fixtures in %.1f s, %.0f MB\n",
                    kFixtures * kEventsPerFixture, kFixtures, timer.elapsed() / 1000.0,
                    QFileInfo(path).size() / 1e6);
    }
    db.Close();

    // Each read on a fresh connection, as a command makes one.
    CHistoryDatabase reader;
    QElapsedTimer timer;
    // The time includes opening the file, as a command would pay for it too.
    timer.start();
    std::vector<SFleetRow> rows;
    if (reader.OpenForReading(path) != history::kOk || reader.Fleet(rows) != history::kOk)
        return 1;
    const double fleetMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    CHistoryDatabase one;
    std::vector<SHistoryEvent> events;
    SHistoryFilter filter;
    // One of the serials Generate writes, which run from QLW-0 to QLW-9999; a file made here holds
    // 100 events for it.
    filter.fixtureSerial = "QLW-4711";
    if (one.OpenForReading(path) != history::kOk || one.Events(filter, events) != history::kOk)
        return 1;
    const double fixtureMs = timer.nsecsElapsed() / 1e6;

    std::printf("fleet: %zu fixtures in %.1f ms (aim < 1000 ms)\n", rows.size(), fleetMs);
    std::printf("one fixture's events: %zu in %.1f ms (aim < 100 ms)\n", events.size(), fixtureMs);
    return 0;
}
