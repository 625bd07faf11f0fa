#include "CMessageBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <memory>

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

// Each button carries its answer.
constexpr const char* kAnswerProperty = "answer";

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
std::size_t DefaultIndex(const SQuestion& question, std::size_t buttons) {
    return question.defaultButton >= 0 && question.defaultButton < static_cast<int>(buttons)
               ? static_cast<std::size_t>(question.defaultButton)
               : 0;
}
}  // namespace

EAnswer CMessageBox::Show(QWidget* parent, const SQuestion& question) {
    const std::vector<EAnswer> buttons = Buttons(question.buttons);
    const std::size_t defaultIndex = DefaultIndex(question, buttons.size());
    if (!nextAnswers_.empty() || byDefault_) {
        answered_.push_back(question);
        if (nextAnswers_.empty())
            return buttons[defaultIndex];
        const EAnswer answer = nextAnswers_.front();
        nextAnswers_.pop_front();
        return answer;
    }
    std::unique_ptr<QMessageBox> box(Build(parent, question));
    box->exec();
    if (const QAbstractButton* clicked = box->clickedButton())
        return static_cast<EAnswer>(clicked->property(kAnswerProperty).toInt());
    return buttons.back();
}

QMessageBox* CMessageBox::Build(QWidget* parent, const SQuestion& question) {
    const std::vector<EAnswer> buttons = Buttons(question.buttons);
    const std::size_t defaultIndex = DefaultIndex(question, buttons.size());
    auto* box =
        new QMessageBox(BoxIcon(question.icon), QString::fromStdString(question.caption),
                        QString::fromStdString(question.text), QMessageBox::NoButton, parent);
    // The texts may hold what a fixture reported: never read them as markup.
    box->setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton*> shown;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QAbstractButton* button =
            i < question.buttonTexts.size() && !question.buttonTexts[i].empty()
                ? box->addButton(QString::fromStdString(question.buttonTexts[i]),
                                 ButtonRole(buttons[i], i + 1 == buttons.size()))
                : box->addButton(StandardButton(buttons[i]));
        button->setProperty(kAnswerProperty, static_cast<int>(buttons[i]));
        shown.push_back(button);
    }
    if (auto* button = qobject_cast<QPushButton*>(shown[defaultIndex]))
        box->setDefaultButton(button);
    box->setEscapeButton(shown.back());
    return box;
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
