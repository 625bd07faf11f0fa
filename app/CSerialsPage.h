#pragma once

#include <QWidget>

// tshChangeSerials: the serial numbers with a Write button each. No tree node leads here and
// writing serials is not offered, so the buttons change nothing.
class CSerialsPage : public QWidget {
    Q_OBJECT

  public:
    explicit CSerialsPage(QWidget* parent = nullptr);

  signals:
    // cmdWriteAllSerials: the window only evaluates its page state again.
    void WriteAllClicked();
};
