#include "CIntegerCheck.h"

#include "app/Beep.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

CIntegerCheck::CIntegerCheck(std::function<void()> beep)
    : beep_(beep ? std::move(beep) : [] { ::Beep(); }) {}

bool CIntegerCheck::Check(QLineEdit* edit) {
    // The Backspace below changes the text again: that change is no pass of the user's.
    if (removing_)
        return true;
    bool valid = true;
    if (!edit->text().isEmpty())
        edit->text().toInt(&valid);
    if (valid) {
        armed_ = true;
        return true;
    }
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    removing_ = true;
    QApplication::sendEvent(edit, &backspace);
    removing_ = false;
    if (armed_) {
        armed_ = false;
        beep_();
    }
    return false;
}
