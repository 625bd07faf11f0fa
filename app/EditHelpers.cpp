#include "EditHelpers.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextBlock>

#include "app/ToolTipText.h"

void SetDigitsOnly(QLineEdit* edit) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
}

void SetCentred(QLineEdit* edit) {
    edit->setAlignment(Qt::AlignCenter);
}

void ShowShortenedPath(QLineEdit* edit, const QString& path) {
    const int room = edit->contentsRect().width() - 8;
    edit->setText(QFontMetrics(edit->font()).elidedText(path, Qt::ElideMiddle, std::max(room, 40)));
    edit->setToolTip(EscapedToolTip(path));
}

int FirstVisibleLine(const QPlainTextEdit* edit) {
    return edit->cursorForPosition(QPoint(0, 0)).blockNumber();
}

int LastVisibleLine(const QPlainTextEdit* edit) {
    const QRect view = edit->viewport()->rect();
    return edit->cursorForPosition(QPoint(0, view.bottom())).blockNumber();
}
