#pragma once

#include <deque>
#include <vector>

#include "device/CoreEvents.h"

class QMessageBox;
class QWidget;

// Every box of the window goes through here: caption, icon, buttons and default button as
// the question states them. Tests answer ahead of time, so no test sits in a modal loop.
class CMessageBox {
  public:
    static EAnswer Show(QWidget* parent, const SQuestion& question);
    static EAnswer Show(QWidget* parent, const std::string& text, SQuestion::EIcon icon,
                        const std::string& caption = "Quantar Manager");

    // The answer to the next box; answers are used in the order given.
    static void SetNextAnswer(EAnswer answer);
    // With no answer given, every box takes its default button instead of opening.
    static void SetAnswerByDefault(bool on);
    // The boxes answered ahead of time or by default, oldest first.
    static const std::vector<SQuestion>& Answered();
    static void ClearAnswered();
    // True while boxes are answered ahead or by default instead of opening.
    static bool AnswersAhead() { return !nextAnswers_.empty() || byDefault_; }

    // The box as Show opens it, not yet shown, for a caller that opens it without waiting.
    static QMessageBox* Build(QWidget* parent, const SQuestion& question);

  private:
    static std::deque<EAnswer> nextAnswers_;
    static std::vector<SQuestion> answered_;
    static bool byDefault_;
};
