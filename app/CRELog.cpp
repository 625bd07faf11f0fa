#include "CRELog.h"

#include <QDateTime>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextCursor>

#include "app/ReadableColour.h"
#include "app/RtfWriter.h"

CRELog::CRELog(QPlainTextEdit* edit) {
    Attach(edit);
}

void CRELog::Attach(QPlainTextEdit* edit) {
    edit_ = edit;
    defaultsRead_ = false;
}

QColor CRELog::ToColor(uint32_t colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void CRELog::Add(const std::string& text, int style, uint32_t colour) {
    const QString line = QString::fromStdString(text);
    if (hook_) {
        hook_([this, line, style, colour] { Output(line, style, colour); });
        return;
    }
    Output(line, style, colour);
}

QString CRELog::TimeStamp() const {
    const QDateTime now = QDateTime::currentDateTime();
    QString stamp;
    if (timeStampMode_ & kDate)
        stamp = QLocale::system().toString(now.date(), QLocale::ShortFormat);
    if (timeStampMode_ & kTime) {
        if (!stamp.isEmpty())
            stamp += ' ';
        stamp += now.time().toString("HH:mm:ss");
    }
    return stamp;
}

void CRELog::Output(const QString& text, int style, uint32_t colour) {
    if (!edit_)
        return;
    if (!defaultsRead_) {
        const QTextCharFormat base = edit_->currentCharFormat();
        defaultColour_ = edit_->palette().color(QPalette::Text);
        defaultStyle_ = (base.fontWeight() >= QFont::Bold ? logstyle::kBold : 0) |
                        (base.fontItalic() ? logstyle::kItalic : 0) |
                        (base.fontUnderline() ? logstyle::kUnderline : 0) |
                        (base.fontStrikeOut() ? logstyle::kStrikeOut : 0);
        defaultsRead_ = true;
    }
    // One repaint per line, later: without the bracket every scroll moves the pixels of the
    // whole view at once.
    QWidget* view = edit_->viewport();
    const bool updates = view->updatesEnabled();
    view->setUpdatesEnabled(false);
    QScrollBar* bar = edit_->verticalScrollBar();
    const bool endVisible = bar->value() >= bar->maximum();
    const int firstVisible = bar->value();

    // A cursor of our own: the user's selection in the edit stays as it is.
    QTextCursor cursor(edit_->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    // A colour keeps its meaning (red an error, blue the monitor) but is made readable on the
    // base the log is drawn on, light or dark.
    format.setForeground(colour == logcolour::kDefault
                             ? defaultColour_
                             : ReadableOn(ToColor(colour), edit_->palette().color(QPalette::Base)));
    const int bits = style == logstyle::kNone ? defaultStyle_ : style;
    format.setFontWeight(bits & logstyle::kBold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(bits & logstyle::kItalic);
    format.setFontUnderline(bits & logstyle::kUnderline);
    format.setFontStrikeOut(bits & logstyle::kStrikeOut);
    QString line = text;
    if (!line.isEmpty() && cursor.atBlockStart() && timeStampMode_ != 0)
        line = TimeStamp() + ' ' + line;
    cursor.insertText(line + '\n', format);

    if (endVisible)
        bar->setValue(bar->maximum());
    else if (edit_->hasFocus())
        bar->setValue(firstVisible);
    view->setUpdatesEnabled(updates);
}

bool CRELog::SaveToFile(const QString& fileName, bool plainText) const {
    if (!edit_)
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(plainText ? edit_->toPlainText().toUtf8() : DocumentToRtf(*edit_->document()));
    return file.commit();
}
