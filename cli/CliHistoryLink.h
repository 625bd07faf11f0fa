#pragma once

#include <QStringList>
#include <memory>
#include <mutex>
#include <ostream>

#include "history/CHistoryObserver.h"
#include "history/CHistoryRecorder.h"
#include "history/CHistorySyncWorker.h"

class CDeviceFleet;
struct SCliOptions;

// The command line's service history: a recorder on the file the options and the user
// settings name, heard by the session's fleet. What the recorder has to tell (a file that
// cannot be written, one moved aside) is printed once the command's work is done, since
// it comes from the recorder's thread. With a history server, the events recorded are sent
// as they are written; a sync that fails is told once, at the end.
class CCliHistoryLink {
  public:
    // Nothing is recorded when the history is switched off.
    CCliHistoryLink(const SCliOptions& options, CDeviceFleet& fleet);
    ~CCliHistoryLink();
    CCliHistoryLink(const CCliHistoryLink&) = delete;
    CCliHistoryLink& operator=(const CCliHistoryLink&) = delete;

    // Writes what was recorded and syncs it, then prints what the recorder told, one line
    // each, and a sync that did not reach the server.
    void Finish(std::ostream& messages);

  private:
    CDeviceFleet& fleet_;
    std::mutex mutex_;
    QStringList told_;
    std::string server_;
    std::unique_ptr<CHistorySyncWorker> sync_;  // declared first: outlives the recorder
    std::unique_ptr<CHistoryRecorder> recorder_;
    std::unique_ptr<CHistoryObserver> observer_;
};
