#include "CLinkLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>

CLinkLabel::CLinkLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    // Link blue while it can be clicked; disabled it keeps the disabled text colour.
    QPalette colours = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        colours.setColor(group, QPalette::WindowText, colours.color(group, QPalette::Link));
    setPalette(colours);
}

void CLinkLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (!isEnabled())
            SetUnderline(false);
    }
    QLabel::changeEvent(event);
}

void CLinkLabel::SetLink(const QString& text, const QUrl& url) {
    setText(text);
    url_ = url;
}

void CLinkLabel::SetUnderline(bool on) {
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void CLinkLabel::enterEvent(QEnterEvent* event) {
    SetUnderline(true);
    QLabel::enterEvent(event);
}

void CLinkLabel::leaveEvent(QEvent* event) {
    SetUnderline(false);
    QLabel::leaveEvent(event);
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked();
        if (url_.isValid())
            QDesktopServices::openUrl(url_);
    }
    QLabel::mouseReleaseEvent(event);
}
