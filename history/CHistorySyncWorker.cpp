/*
 * Runs SyncHistory in a loop on one thread that owns both the local database and the server
 * connection, so neither needs a lock. Callers only raise asked_ and wake the thread; finished_
 * follows once a sync that began after the ask has ended. The mutex guards these counters, last_
 * and stopping_, and is free while a sync or the callback runs.
 */
#include "history/CHistorySyncWorker.h"

#include <csignal>

#include "history/CHistoryDatabase.h"
#include "history/CHistoryServer.h"
#include "history/HistoryErrors.h"

namespace {
bool ShownAlike(const SHistorySyncReport& a, const SHistorySyncReport& b) {
    return a.code == b.code && a.waiting == b.waiting && a.lastSync == b.lastSync;
}
}  // namespace

CHistorySyncWorker::CHistorySyncWorker(QString historyPath, QString url, Changed changed,
                                       std::chrono::milliseconds period)
    : historyPath_(std::move(historyPath)),
      url_(std::move(url)),
      changed_(std::move(changed)),
      period_(period) {
    last_.code = 1;  // no sync yet: the first report is always told
    asked_ = 1;      // a first sync at once
    // Started last, since Run uses the members set above.
    thread_ = std::thread([this] { Run(); });
}

CHistorySyncWorker::~CHistorySyncWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CHistorySyncWorker::Poke() {
    {
        const std::lock_guard lock(mutex_);
        ++asked_;
    }
    wake_.notify_all();
}

SHistorySyncReport CHistorySyncWorker::SyncNow() {
    std::unique_lock lock(mutex_);
    // If a sync for ask 5 is under way, this ask is 6; that sync ends with finished_ at 5, so the
    // wait lasts until the next one. Must not be called from changed_, which would block the
    // thread it waits for.
    const quint64 ticket = ++asked_;
    wake_.notify_all();
    done_.wait(lock, [&] { return finished_ >= ticket || stopping_; });
    return last_;
}

void CHistorySyncWorker::Run() {
    // Stop signals are the front end's to take.
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    CHistoryDatabase local;
    CHistoryServer server;
    std::unique_lock lock(mutex_);
    for (;;) {
        // A time-out also leads to a sync. Several asks during one sync are met together by the
        // next.
        wake_.wait_for(lock, period_, [&] { return stopping_ || asked_ > finished_; });
        if (stopping_)
            break;
        const quint64 ticket = asked_;
        lock.unlock();
        SHistorySyncReport report;
        const int opened = local.IsOpen() ? history::kOk : local.Open(historyPath_);
        if (opened != history::kOk) {
            report.code = opened;
            report.detail = local.Detail();
        } else {
            report = SyncHistory(local, server, url_);
        }
        if (report.code != history::kOk && !history::IsServerCode(report.code))
            local.Close();  // a fault of the local file: opened again, it may have been mended
        lock.lock();
        const bool tell = !ShownAlike(report, last_);
        last_ = report;
        finished_ = ticket;
        done_.notify_all();
        // Called without the lock, so the callback may call Poke.
        if (tell && changed_) {
            lock.unlock();
            changed_(report);
            lock.lock();
        }
    }
    done_.notify_all();
}
