#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "history/HistorySync.h"

// Syncs the local history with the server on a thread of its own: when told that events
// were written, and every period. The fixtures' work never waits on it. Each sync's report
// goes to changed, on the worker's thread, when it differs from the one before in what a
// user is shown (its code, the number waiting, the time of the last sync).
class CHistorySyncWorker {
  public:
    using Changed = std::function<void(const SHistorySyncReport&)>;

    CHistorySyncWorker(QString historyPath, QString url, Changed changed,
                       std::chrono::milliseconds period = std::chrono::minutes(1));
    // Ends the thread after the sync under way, if any.
    ~CHistorySyncWorker();
    CHistorySyncWorker(const CHistorySyncWorker&) = delete;
    CHistorySyncWorker& operator=(const CHistorySyncWorker&) = delete;

    // Events were written: sync soon.
    void Poke();
    // Syncs now (after one under way) and returns its report.
    SHistorySyncReport SyncNow();

  private:
    void Run();

    const QString historyPath_;
    const QString url_;
    const Changed changed_;
    const std::chrono::milliseconds period_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    quint64 asked_ = 0;     // syncs asked for
    quint64 finished_ = 0;  // the number of the last ask that a sync began after
    SHistorySyncReport last_;
    bool stopping_ = false;
    std::thread thread_;
};
