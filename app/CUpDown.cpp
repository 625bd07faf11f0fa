#include "CUpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

CUpDown::CUpDown(QLineEdit* buddy, QWidget* parent) : QWidget(parent), buddy_(buddy) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto arrow = [&](const char* name, Qt::ArrowType type, int direction) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setArrowType(type);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        button->setFixedWidth(18);
        connect(button, &QToolButton::clicked, this, [this, direction] { Step(direction); });
        layout->addWidget(button);
        return button;
    };
    up_ = arrow("up", Qt::UpArrow, +1);
    down_ = arrow("down", Qt::DownArrow, -1);
    setFixedHeight(buddy_->sizeHint().height());
    buddy_->installEventFilter(this);
}

void CUpDown::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
}

void CUpDown::Step(int direction) {
    bool number = false;
    int value = buddy_->text().toInt(&number);
    if (!number)
        value = minimum_;
    value += direction;
    if (value > maximum_)
        value = minimum_;
    else if (value < minimum_)
        value = maximum_;
    buddy_->setText(QString::number(value));
}

bool CUpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
