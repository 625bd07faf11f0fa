#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// Two arrows beside an edit that step the number in it between the limits, wrapping at either
// end; the Up and Down keys in the edit do the same. The step goes through the edit's text, so
// the edit's own change handling sees it as any other change.
class CUpDown : public QWidget {
    Q_OBJECT

  public:
    CUpDown(QLineEdit* buddy, QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    // +1 steps up, -1 down, from the number in the edit.
    void Step(int direction);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* buddy_;
    QToolButton* up_;
    QToolButton* down_;
    int minimum_ = 0;
    int maximum_ = 100;
};
