#pragma once

#include <QStringList>
#include <memory>
#include <mutex>
#include <ostream>

#include "history/CHistoryObserver.h"
#include "history/CHistoryRecorder.h"

class CDeviceFleet;
struct SCliOptions;

// The command line's service history: a recorder on the file the options and the user
// settings name, heard by the session's fleet. What the recorder has to tell (a file that
// cannot be written, one moved aside) is printed once the command's work is done, since
// it comes from the recorder's thread.
class CCliHistoryLink {
  public:
    // Nothing is recorded when the history is switched off.
    CCliHistoryLink(const SCliOptions& options, CDeviceFleet& fleet);
    ~CCliHistoryLink();
    CCliHistoryLink(const CCliHistoryLink&) = delete;
    CCliHistoryLink& operator=(const CCliHistoryLink&) = delete;

    // Writes what was recorded, then prints what the recorder told, one line each.
    void Finish(std::ostream& messages);

  private:
    CDeviceFleet& fleet_;
    std::mutex mutex_;
    QStringList told_;
    std::unique_ptr<CHistoryRecorder> recorder_;
    std::unique_ptr<CHistoryObserver> observer_;
};
