#pragma once

#include <QObject>
#include <QPointer>
#include <deque>

#include "device/CoreEvents.h"

class QMessageBox;
class QWidget;

// The window's notices (boxes with only OK) without waiting for them: the caller goes on at
// once, one box is open at a time and the next opens when it is closed, so no box is ever
// opened inside another's event loop. A notice equal to one open or waiting is counted into
// that one instead of queued again.
class CBoxQueue : public QObject {
    Q_OBJECT

  public:
    explicit CBoxQueue(QWidget* parent);
    ~CBoxQueue() override;

    void Show(const SQuestion& notice);

  private:
    struct SNotice {
        SQuestion question;
        int count = 1;
    };

    static bool SameKind(const SQuestion& a, const SQuestion& b);
    static QString Text(const SNotice& notice);
    void ShowNext();
    void Closed();

    QWidget* parent_;
    std::deque<SNotice> waiting_;
    SNotice open_;
    QPointer<QMessageBox> box_;
};
