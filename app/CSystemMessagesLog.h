#pragma once

#include <QDateTime>
#include <QFile>
#include <functional>
#include <string>

class CRELog;
class QWidget;

// Copies the message log into "<folder><start time>_SysMsg.log" while it is on. The name
// holds the program's start time, so one run writes one file per folder, and stopping and
// starting again appends to it.
class CSystemMessagesLog {
  public:
    // suppressed: while it holds, changes of the log are not copied yet.
    CSystemMessagesLog(CRELog& log, QDateTime startTime, std::function<bool()> suppressed,
                       QWidget* boxParent);

    void SetFolder(const std::string& folder) { folder_ = folder; }
    const std::string& Folder() const { return folder_; }
    bool On() const { return on_; }
    QString FileName() const;

    // Copies the whole log so far (at start-up), or only what follows (when switched on).
    void StartFromBeginning();
    void StartFromNow();
    void Stop();
    // Closes the file; logging stays as it is.
    void Close() { file_.close(); }
    // The log changed: copy what is new.
    void LogChanged();

  private:
    void Start(qint64 written);
    bool OpenFile();
    qint64 LogLength() const;

    CRELog& log_;
    QDateTime startTime_;
    std::function<bool()> suppressed_;
    QWidget* boxParent_;
    std::string folder_;
    QFile file_;
    bool on_ = false;
    bool copying_ = false;
    qint64 written_ = 0;  // characters of the log already in the file
};
