// Where the window stands: the saved place, size and maximised state back at the start, the
// whole frame on the screen after every resize, and the normal place saved at the close.
//
// MainFormXPos and MainFormYPos hold the frame's left and top edges, as ever. Before the
// window is mapped its frame is not known and a window manager may put the client where the
// frame was asked for, so the saved place is taken again once the frame is known.
#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>

#include "app/TfrmMain.h"

namespace {
constexpr Qt::WindowStates kNotNormal =
    Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;

// The screen area the window is placed on: the one holding the point, else the first.
QRect AvailableArea(const QPoint& at) {
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The left or top edge that keeps length inside [low, low + room); a frame larger than the
// screen keeps its left or top edge on it.
int KeptInside(int edge, int length, int low, int room) {
    return std::max(low, std::min(edge, low + room - length));
}
}  // namespace

void TfrmMain::PlaceWindow() {
    int x = settings_.mainFormXPos;
    int y = settings_.mainFormYPos;
    const QRect area = AvailableArea(QPoint(std::max(x, 0), std::max(y, 0)));
    QSize wanted = size();
    if (settings_.mainFormWidth > 0 && settings_.mainFormHeight > 0)
        wanted = QSize(settings_.mainFormWidth, settings_.mainFormHeight);
    resize(wanted.boundedTo(area.size()));
    normalSize_ = size();
    if (x < 0 && y < 0) {
        move(area.center() - QPoint(width() / 2, height() / 2));
    } else {
        x = std::max(x, 0);
        y = std::max(y, 0);
        // Until the frame is known the window's own size stands for it.
        move(KeptInside(x, width(), area.left(), area.width()),
             KeptInside(y, height(), area.top(), area.height()));
        savedFrame_ = pos();
    }
    normalFrame_ = pos();
}

void TfrmMain::SavePlacement() {
    settingsFile_->WriteInteger(userkey::kMainFormXPos, normalFrame_.x());
    settingsFile_->WriteInteger(userkey::kMainFormYPos, normalFrame_.y());
    settingsFile_->WriteInteger(userkey::kMainFormWidth, normalSize_.width());
    settingsFile_->WriteInteger(userkey::kMainFormHeight, normalSize_.height());
    settingsFile_->WriteBool(userkey::kMainFormMaximized,
                             (windowState() & Qt::WindowMaximized) != 0);
}

void TfrmMain::RememberNormalPlacement() {
    if (!isVisible() || (windowState() & kNotNormal))
        return;
    normalFrame_ = frameGeometry().topLeft();
    normalSize_ = size();
}

void TfrmMain::RestoreSavedFrame() {
    if (savedFrame_ && !(windowState() & kNotNormal) && frameGeometry().topLeft() != *savedFrame_)
        move(*savedFrame_);  // move() places the frame's corner once the frame is known
    KeepFrameOnScreen();
}

void TfrmMain::KeepFrameOnScreen() {
    if (!isVisible() || (windowState() & kNotNormal))
        return;
    QRect frame = frameGeometry();
    const QRect area = AvailableArea(frame.center());
    const QSize border = frame.size() - size();
    // A scaled frame may be a pixel larger than the area it was fitted to.
    constexpr int kRounding = 1;
    if (frame.width() > area.width() + kRounding || frame.height() > area.height() + kRounding) {
        resize(std::min(width(), area.width() - border.width()),
               std::min(height(), area.height() - border.height()));
        frame.setSize(size() + border);
    }
    const QPoint kept(KeptInside(frame.x(), frame.width(), area.left(), area.width()),
                      KeptInside(frame.y(), frame.height(), area.top(), area.height()));
    if (kept != frame.topLeft())
        move(kept);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (frameKept_ || event->spontaneous())
        return;
    frameKept_ = true;
    if (settings_.mainFormSplitter >= 0) {
        splitterChosen_ = true;
        WidenTree(settings_.mainFormSplitter);
    }
    FitTreeToNames();
    // The window system gives the frame its size when it maps the window; a window manager
    // may tell it a little later. From then on the place is the user's.
    QTimer::singleShot(0, this, &TfrmMain::RestoreSavedFrame);
    QTimer::singleShot(kFrameSettleMs, this, [this] {
        RestoreSavedFrame();
        savedFrame_.reset();
        // Maximised once it stood in its normal place, so that leaving the maximised state
        // goes back there: mapped maximised, the window manager knows no other place.
        if (settings_.mainFormMaximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    });
}

void TfrmMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    RememberNormalPlacement();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    RememberNormalPlacement();
    // Whatever made it larger (the tree widening for a name, the user, a larger font) must
    // not take the frame off the screen. Looked at once the resizes settled: leaving the
    // maximised state, the window is told it is normal before it gets its normal size back.
    if (!isVisible())
        return;
    if (!frameTimer_) {
        frameTimer_ = new QTimer(this);
        frameTimer_->setSingleShot(true);
        connect(frameTimer_, &QTimer::timeout, this, &TfrmMain::KeepFrameOnScreen);
    }
    frameTimer_->start(kFrameSettleMs / 5);
}
