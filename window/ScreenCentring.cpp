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
    window_->move(desktop.x() + std::max(0, (desktop.width() - outer.width()) / 2),
                  desktop.y() + std::max(0, (desktop.height() - outer.height()) / 2));
}

bool ScreenCentring::eventFilter(QObject *watched, QEvent *event)
{
    // The new frame may come with a move, a resize or only an activation,
    // depending on the window manager.
    if (watched == window_
        && (event->type() == QEvent::Show || (window_->isVisible() && frameMargins() != placedWith_)))
        centre();
    return false;
}

QMargins ScreenCentring::frameMargins() const
{
    const QRect inner = window_->geometry();
    const QRect outer = window_->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}
