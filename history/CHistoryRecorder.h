#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "history/HistoryEvent.h"

// Appends events to the history on a thread of its own, so that recording never waits on
// the fixture's threads. A history that cannot be written is told once through report (on
// the recorder's thread) and the events are dropped; a damaged file is moved aside and a
// new one started.
class CHistoryRecorder {
  public:
    using Report = std::function<void(const QString& line)>;
    using Written = std::function<void()>;

    // written, when given, is called on the recorder's thread after events were appended.
    CHistoryRecorder(QString path, Report report, Written written = {});
    // Writes what was recorded so far, then ends the thread.
    ~CHistoryRecorder();
    CHistoryRecorder(const CHistoryRecorder&) = delete;
    CHistoryRecorder& operator=(const CHistoryRecorder&) = delete;

    void Record(SHistoryEvent event);
    // Waits until every event recorded before the call is written or given up.
    void Flush();
    const QString& Path() const { return path_; }

  private:
    void Run();
    void Write(std::vector<SHistoryEvent>& batch, class CHistoryDatabase& db);
    void Tell(int code, const QString& line);
    // Leaves out sightings that tell nothing new (see SeenWorthRecording).
    int DropRepeatedSightings(std::vector<SHistoryEvent>& batch, class CHistoryDatabase& db);

    const QString path_;
    const Report report_;
    const Written written_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<SHistoryEvent> queue_;
    quint64 recorded_ = 0;
    quint64 done_ = 0;
    bool stopping_ = false;
    bool givenUp_ = false;  // a fault that writing again cannot mend
    int toldCode_ = 0;      // the failure told last; told again only after a success
    std::thread thread_;
};
