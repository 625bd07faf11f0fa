#pragma once

#include <functional>

class QLineEdit;

// Checks an edit's text on every change: an empty text or an integer passes; anything else
// loses the character just typed, with one beep until the text passes again.
class CIntegerCheck {
  public:
    explicit CIntegerCheck(std::function<void()> beep = {});

    bool Check(QLineEdit* edit);

  private:
    std::function<void()> beep_;
    bool armed_ = true;
    bool removing_ = false;
};
