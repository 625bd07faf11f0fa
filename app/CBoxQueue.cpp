/*
 * Shows notices one box at a time. Show counts a repeat into the open box or the waiting entry, or
 * else queues it; ShowNext moves the front entry into open_ and opens it; Closed lets go of the
 * box and comes back to ShowNext through a zero timer. open_ describes a box only while box_ is
 * set.
 */
#include "CBoxQueue.h"

#include <QMessageBox>
#include <QTimer>
#include <algorithm>

#include "app/CMessageBox.h"

CBoxQueue::CBoxQueue(QWidget* parent) : QObject(parent), parent_(parent) {}

CBoxQueue::~CBoxQueue() {
    if (box_)
        delete box_.data();
}

bool CBoxQueue::SameKind(const SQuestion& a, const SQuestion& b) {
    return a.text == b.text && a.caption == b.caption && a.icon == b.icon;
}

QString CBoxQueue::Text(const SNotice& notice) {
    const QString text = QString::fromStdString(notice.question.text);
    return notice.count == 1 ? text : tr("%1\n\n(Reported %2 times.)").arg(text).arg(notice.count);
}

void CBoxQueue::Show(const SQuestion& notice) {
    if (box_ && SameKind(open_.question, notice)) {
        ++open_.count;
        box_->setText(Text(open_));
        return;
    }
    const auto waiting = std::find_if(waiting_.begin(), waiting_.end(), [&](const SNotice& w) {
        return SameKind(w.question, notice);
    });
    if (waiting != waiting_.end()) {
        ++waiting->count;
        return;
    }
    waiting_.push_back({notice, 1});
    // Between a close and its timer box_ is null too. If others still wait, the new notice stays
    // behind them for the timer; with an empty queue it opens now, and the timer then finds box_
    // set.
    if (!box_ && waiting_.size() == 1)
        ShowNext();
}

void CBoxQueue::ShowNext() {
    // Answered ahead (tests), a box is answered as it comes.
    while (!waiting_.empty() && CMessageBox::AnswersAhead()) {
        SNotice next = std::move(waiting_.front());
        waiting_.pop_front();
        next.question.text = Text(next).toStdString();
        CMessageBox::Show(parent_, next.question);
    }
    if (waiting_.empty())
        return;
    open_ = std::move(waiting_.front());
    waiting_.pop_front();
    box_ = CMessageBox::Build(parent_, open_.question);
    // Repeats may have been counted while the notice waited.
    box_->setText(Text(open_));
    connect(box_, &QDialog::finished, this, &CBoxQueue::Closed);
    box_->open();  // window-modal, and returns at once: no event loop of its own
}

void CBoxQueue::Closed() {
    // Deleted later because the box is still emitting finished here.
    if (box_)
        box_->deleteLater();
    box_ = nullptr;
    // The next one after the closed box has gone, not from inside its closing.
    QTimer::singleShot(0, this, [this] {
        if (!box_)
            ShowNext();
    });
}
