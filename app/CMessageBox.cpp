#include "CMessageBox.h"

#include <QMessageBox>
#include <QPushButton>

std::deque<EAnswer> CMessageBox::nextAnswers_;
std::vector<SQuestion> CMessageBox::answered_;
bool CMessageBox::byDefault_ = false;

namespace {
std::vector<EAnswer> Buttons(SQuestion::EButtons buttons) {
    switch (buttons) {
        case SQuestion::kYesNo:
            return {EAnswer::kYes, EAnswer::kNo};
        case SQuestion::kYesNoCancel:
            return {EAnswer::kYes, EAnswer::kNo, EAnswer::kCancel};
        case SQuestion::kOkCancel:
            return {EAnswer::kOk, EAnswer::kCancel};
        case SQuestion::kOk:
            break;
    }
    return {EAnswer::kOk};
}

QMessageBox::StandardButton StandardButton(EAnswer answer) {
    switch (answer) {
        case EAnswer::kYes:
            return QMessageBox::Yes;
        case EAnswer::kNo:
            return QMessageBox::No;
        case EAnswer::kCancel:
            return QMessageBox::Cancel;
        case EAnswer::kOk:
            break;
    }
    return QMessageBox::Ok;
}

// A named button's role places it as the platform places the standard one: the last one
// is the way out, as Escape is.
QMessageBox::ButtonRole ButtonRole(EAnswer answer, bool last) {
    if (last)
        return QMessageBox::RejectRole;
    return answer == EAnswer::kNo ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole;
}

QMessageBox::Icon BoxIcon(SQuestion::EIcon icon) {
    switch (icon) {
        case SQuestion::kWarning:
            return QMessageBox::Warning;
        case SQuestion::kError:
            return QMessageBox::Critical;
        case SQuestion::kQuestion:
            return QMessageBox::Question;
        case SQuestion::kInformation:
            break;
    }
    return QMessageBox::Information;
}
}  // namespace

EAnswer CMessageBox::Show(QWidget* parent, const SQuestion& question) {
    const std::vector<EAnswer> buttons = Buttons(question.buttons);
    const std::size_t defaultIndex =
        question.defaultButton >= 0 && question.defaultButton < static_cast<int>(buttons.size())
            ? static_cast<std::size_t>(question.defaultButton)
            : 0;
    if (!nextAnswers_.empty() || byDefault_) {
        answered_.push_back(question);
        if (nextAnswers_.empty())
            return buttons[defaultIndex];
        const EAnswer answer = nextAnswers_.front();
        nextAnswers_.pop_front();
        return answer;
    }
    QMessageBox box(BoxIcon(question.icon), QString::fromStdString(question.caption),
                    QString::fromStdString(question.text), QMessageBox::NoButton, parent);
    // The texts may hold what a fixture reported: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton*> shown;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (i < question.buttonTexts.size() && !question.buttonTexts[i].empty())
            shown.push_back(box.addButton(QString::fromStdString(question.buttonTexts[i]),
                                          ButtonRole(buttons[i], i + 1 == buttons.size())));
        else
            shown.push_back(box.addButton(StandardButton(buttons[i])));
    }
    if (auto* button = qobject_cast<QPushButton*>(shown[defaultIndex]))
        box.setDefaultButton(button);
    box.setEscapeButton(shown.back());
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == shown[i])
            return buttons[i];
    return buttons.back();
}

EAnswer CMessageBox::Show(QWidget* parent, const std::string& text, SQuestion::EIcon icon,
                          const std::string& caption) {
    SQuestion question;
    question.text = text;
    question.caption = caption;
    question.icon = icon;
    return Show(parent, question);
}

void CMessageBox::SetNextAnswer(EAnswer answer) {
    nextAnswers_.push_back(answer);
}

void CMessageBox::SetAnswerByDefault(bool on) {
    byDefault_ = on;
}

const std::vector<SQuestion>& CMessageBox::Answered() {
    return answered_;
}

void CMessageBox::ClearAnswered() {
    answered_.clear();
    nextAnswers_.clear();
}
