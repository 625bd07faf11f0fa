/*
 * Takes history events from its callers and writes them on a thread of its own. Record queues an
 * event, Run takes the whole queue as one batch, and Write opens the file if need be, drops
 * repeated sightings and appends the rest. The mutex guards the queue, the two counts and the stop
 * flag; changed_ wakes both the worker and a waiting Flush. report_ and written_ are called on the
 * worker thread, so they must not assume the caller's.
 */
#include "history/CHistoryRecorder.h"

#include <pthread.h>
#include <signal.h>

#include "comm/ErrorSpace.h"
#include "history/CHistoryDatabase.h"
#include "history/HistoryErrors.h"
#include "history/HistoryFacts.h"

namespace {
// A fault of the file itself: writing again in this run will not mend it.
bool IsLasting(int code) {
    return code == history::kNotAFile || code == history::kReadOnly ||
           code == history::kNewerSchema || code == history::kOpenFailed;
}
}  // namespace

// The thread starts inside the initializer list, and members are initialized in the order of their
// declaration, so thread_ must be declared after the members Run uses.
CHistoryRecorder::CHistoryRecorder(QString path, Report report, Written written)
    : path_(std::move(path)),
      report_(std::move(report)),
      written_(std::move(written)),
      thread_([this] { Run(); }) {}

CHistoryRecorder::~CHistoryRecorder() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Run returns only once the queue is empty, so this waits until the events still queued have
    // been dealt with.
    thread_.join();
}

void CHistoryRecorder::Record(SHistoryEvent event) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(event));
        ++recorded_;
    }
    changed_.notify_all();
}

// Waits for the events recorded up to now, not for later ones. done_ also counts events that were
// dropped or could not be written, so a failing file does not block the caller for good.
void CHistoryRecorder::Flush() {
    std::unique_lock lock(mutex_);
    const quint64 target = recorded_;
    changed_.wait(lock, [&] { return done_ >= target; });
}

void CHistoryRecorder::Tell(int code, const QString& line) {
    if (code == toldCode_)
        return;
    toldCode_ = code;
    if (report_)
        report_(line);
}

int CHistoryRecorder::DropRepeatedSightings(std::vector<SHistoryEvent>& batch,
                                            CHistoryDatabase& db) {
    std::vector<SHistoryEvent> kept;
    for (SHistoryEvent& event : batch) {
        if (event.kind != history::kind::kSeen) {
            kept.push_back(std::move(event));
            continue;
        }
        // The newest sighting: one kept from this batch, else the file's.
        const SHistoryEvent* last = nullptr;
        // The batch is searched first, from its end, because its events are not in the file yet.
        for (auto it = kept.rbegin(); it != kept.rend() && !last; ++it)
            if (it->kind == history::kind::kSeen && it->fixtureSerial == event.fixtureSerial &&
                it->ftdiSerial == event.ftdiSerial)
                last = &*it;
        SHistoryEvent stored;
        bool found = false;
        if (!last) {
            if (const int rc =
                    db.LastOfKind(event.fixtureSerial, event.ftdiSerial, event.kind, stored, found);
                rc != history::kOk)
                return rc;
            if (found)
                last = &stored;
        }
        // last may point into kept, so it is read before push_back, which can move the elements.
        if (SeenWorthRecording(last, event.data,
                               QDateTime::fromString(event.time, Qt::ISODateWithMs)))
            kept.push_back(std::move(event));
    }
    batch = std::move(kept);
    return history::kOk;
}

void CHistoryRecorder::Write(std::vector<SHistoryEvent>& batch, CHistoryDatabase& db) {
    if (givenUp_)
        return;
    int code = db.IsOpen() ? history::kOk : db.Open(path_);
    if (code == history::kOk)
        code = DropRepeatedSightings(batch, db);
    if (code == history::kOk)
        code = db.Append(batch);
    if (code == history::kDamaged) {
        QString movedTo;
        code = db.MoveAsideAndStartNew(movedTo);
        if (code == history::kOk) {
            if (report_)
                report_(QStringLiteral("The history file %1 was damaged: it was moved to %2 "
                                       "and a new one was started.")
                            .arg(path_, movedTo));
            code = db.Append(batch);
        }
    }
    if (code == history::kOk) {
        // Lets Tell report the same fault again if it comes back after this success.
        toldCode_ = 0;
        if (written_ && !batch.empty())
            written_();
        return;
    }
    const QString text = QString::fromStdString(GetErrorText(code));
    Tell(code, QStringLiteral("%1: %2 (%3). The work on the fixtures goes on; %4")
                   .arg(text, path_, db.Detail(),
                        IsLasting(code) ? QStringLiteral("nothing more is recorded in this run.")
                                        : QStringLiteral("these events are not recorded.")));
    if (IsLasting(code)) {
        givenUp_ = true;
        db.Close();
    }
}

void CHistoryRecorder::Run() {
    // The front ends take these signals on threads of their own; made before them, this
    // thread must not end the program with their default action.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        sigaddset(&blocked, number);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    CHistoryDatabase db;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return;  // stopping, and everything written
        std::vector<SHistoryEvent> batch(std::make_move_iterator(queue_.begin()),
                                         std::make_move_iterator(queue_.end()));
        queue_.clear();
        // Counted before Write, which may shrink the batch: of 5 events with 2 dropped, done_ must
        // still grow by 5, or Flush could wait for the other 2 without end.
        const std::size_t taken = batch.size();
        // The file work runs without the lock, so Record can go on queueing while a write waits up
        // to 10 seconds for another program's transaction.
        lock.unlock();
        Write(batch, db);
        lock.lock();
        done_ += taken;
        changed_.notify_all();
    }
}
