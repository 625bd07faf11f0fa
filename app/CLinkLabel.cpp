#include "CLinkLabel.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

CLinkLabel::CLinkLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Its own buddy: the label then takes the text's mnemonic and shows it underlined.
    setBuddy(this);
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

bool CLinkLabel::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        if (isEnabled()) {
            setFocus(Qt::ShortcutFocusReason);
            Activate();
        }
        return true;
    }
    return QLabel::event(event);
}

void CLinkLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            Activate();
            return;
        default:
            QLabel::keyPressEvent(event);
    }
}

void CLinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = contentsRect();
    option.backgroundColor = palette().color(QPalette::Window);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
}

void CLinkLabel::Activate() {
    emit Clicked();
    if (url_.isValid())
        QDesktopServices::openUrl(url_);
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Activate();
    QLabel::mouseReleaseEvent(event);
}
