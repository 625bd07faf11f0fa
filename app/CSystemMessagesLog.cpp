#include "CSystemMessagesLog.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "app/CRELog.h"
#include "app/PathCreation.h"

CSystemMessagesLog::CSystemMessagesLog(CRELog& log, QDateTime startTime,
                                       std::function<bool()> suppressed, QWidget* boxParent)
    : log_(log),
      startTime_(std::move(startTime)),
      suppressed_(std::move(suppressed)),
      boxParent_(boxParent) {}

QString CSystemMessagesLog::FileName() const {
    return QString::fromStdString(folder_) + startTime_.toString("yyyy-MM-dd_HH-mm-ss") +
           "_SysMsg.log";
}

qint64 CSystemMessagesLog::LogLength() const {
    // The document always ends in one empty block, which is not text.
    return log_.Edit() ? log_.Edit()->document()->characterCount() - 1 : 0;
}

void CSystemMessagesLog::StartFromBeginning() {
    Start(0);
}

void CSystemMessagesLog::StartFromNow() {
    Start(LogLength());
}

void CSystemMessagesLog::Start(qint64 written) {
    written_ = written;
    on_ = true;
    log_.Add(
        QCoreApplication::translate("CSystemMessagesLog", "Start System Messages file logging."));
}

void CSystemMessagesLog::Stop() {
    log_.Add(
        QCoreApplication::translate("CSystemMessagesLog", "Stop System Messages file logging."));
    on_ = false;
    file_.close();
}

bool CSystemMessagesLog::OpenFile() {
    if (!CreatePath(folder_, &log_, boxParent_))
        return false;
    file_.setFileName(FileName());
    return file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

void CSystemMessagesLog::LogChanged() {
    if (copying_ || !on_ || (suppressed_ && suppressed_()) || !log_.Edit())
        return;
    copying_ = true;
    if (!file_.isOpen()) {
        if (!OpenFile()) {
            on_ = false;
            copying_ = false;
            return;
        }
        log_.Add(QCoreApplication::translate("CSystemMessagesLog", "Log System Messages to %1")
                     .arg(FileName()));
    }
    const qint64 length = LogLength();
    if (length > written_) {
        QTextCursor cursor(log_.Edit()->document());
        cursor.setPosition(static_cast<int>(written_));
        cursor.setPosition(static_cast<int>(length), QTextCursor::KeepAnchor);
        QString text = cursor.selectedText();
        text.replace(QChar::ParagraphSeparator, '\n');
        file_.write(text.toUtf8());
        file_.flush();
        written_ = length;
    }
    copying_ = false;
}
