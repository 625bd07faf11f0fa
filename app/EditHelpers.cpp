/*
 * Small helpers that set up line edits and tell which lines of a text view are visible.
 */
#include "EditHelpers.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextBlock>

#include "app/ToolTipText.h"

void SetDigitsOnly(QLineEdit* edit) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
}

namespace {
void TakeWindowColour(QLineEdit* edit) {
    QPalette colours = QApplication::palette(edit);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setBrush(group, QPalette::Base, colours.brush(group, QPalette::Window));
    edit->setPalette(colours);
}

// Takes the window colour again when the desktop's palette changes.
class CReadOnlyLook : public QObject {
  public:
    using QObject::QObject;
    // Returns false so the edit still handles the event. The cast relies on the filter being
    // installed on a QLineEdit, as ShowReadOnly does.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ApplicationPaletteChange)
            TakeWindowColour(static_cast<QLineEdit*>(watched));
        return false;
    }
};
}  // namespace

void ShowReadOnly(QLineEdit* edit) {
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);
    TakeWindowColour(edit);
    // The edit owns the filter, which is deleted with it.
    edit->installEventFilter(new CReadOnlyLook(edit));
}

void SetCentred(QLineEdit* edit) {
    edit->setAlignment(Qt::AlignCenter);
}

void ShowShortenedPath(QLineEdit* edit, const QString& path) {
    // Keeps 8 pixels free, with a floor of 40 for edits not yet laid out: a width of 100 gives 92,
    // a width of 30 gives 40.
    const int room = edit->contentsRect().width() - 8;
    edit->setText(QFontMetrics(edit->font()).elidedText(path, Qt::ElideMiddle, std::max(room, 40)));
    edit->setToolTip(EscapedToolTip(path));
}

int FirstVisibleLine(const QPlainTextEdit* edit) {
    return edit->cursorForPosition(QPoint(0, 0)).blockNumber();
}

int LastVisibleLine(const QPlainTextEdit* edit) {
    const QRect view = edit->viewport()->rect();
    // Below a short text the nearest position is in its last line, so that line is returned.
    return edit->cursorForPosition(QPoint(0, view.bottom())).blockNumber();
}
