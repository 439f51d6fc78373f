#include "ScreenCentring.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

ScreenCentring::ScreenCentring(QWidget *window) : QObject(window), window_(window)
{
    window->installEventFilter(this);
}

void ScreenCentring::centre()
{
    const QRect desktop = window_->screen()->geometry();
    placedWith_ = frameMargins();
    const QSize outer = window_->size().grownBy(placedWith_);
    moveFrame(QPoint(desktop.x() + std::max(0, (desktop.width() - outer.width()) / 2),
                     desktop.y() + std::max(0, (desktop.height() - outer.height()) / 2)));
}

bool ScreenCentring::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window_ || looks_ > FrameLooks)
        return false;
    // The frame may come with a move, a resize or only an activation,
    // depending on the window manager, or with no event that reaches the
    // window at all: then it is looked for a while. Until the window
    // manager has framed the window, Qt measures the frame against a size
    // the window had before, and may report one that is wrong; so it is
    // looked for all that while, even once the window was placed for one.
    if (event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        centre();
        frameWatch_.start(FrameLookInterval, this);
    } else if (shown_) {
        centreForNewFrame();
    }
    return false;
}

// A window with no frame by then will get none (no window manager).
void ScreenCentring::timerEvent(QTimerEvent *)
{
    if (++looks_ > FrameLooks) {
        frameWatch_.stop();
        return;
    }
    centreForNewFrame();
}

// Placed for its frame, the window is the user's to move: shown again
// after a minimize, it stays put. Only a new frame places it again.
void ScreenCentring::centreForNewFrame()
{
    if (window_->isVisible() && frameMargins() != placedWith_)
        centre();
}

QMargins ScreenCentring::frameMargins() const
{
    const QRect inner = window_->geometry();
    const QRect outer = frame();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QRect ScreenCentring::frame() const
{
    return window_->frameGeometry();
}

void ScreenCentring::moveFrame(QPoint to)
{
    window_->move(to);
}
