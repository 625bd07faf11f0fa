#include "CSystemMessagesLog.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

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
        // The blocks' own texts: a cursor placed in a block lays it out, and the layout stays
        // with the block for as long as the log holds it.
        QString text;
        const QTextDocument& document = *log_.Edit()->document();
        for (QTextBlock block = document.findBlock(static_cast<int>(written_));
             block.isValid() && block.position() < length; block = block.next()) {
            const qint64 from = std::max<qint64>(written_ - block.position(), 0);
            const qint64 end = std::min<qint64>(length - block.position(), block.length() - 1);
            text += block.text().mid(from, end - from);
            if (block.position() + block.length() - 1 < length)
                text += '\n';
        }
        file_.write(text.toUtf8());
        file_.flush();
        written_ = length;
    }
    copying_ = false;
}
