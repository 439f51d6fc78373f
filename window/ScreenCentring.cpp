#include "ScreenCentring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace {

// Qt's own connection to the X server, on X11 only.
xcb_connection_t *X11()
{
    // The offscreen platform may hand out a connection of its own.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    if (const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return x11->connection();
    return nullptr;
}

template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

} // namespace

ScreenCentring::ScreenCentring(QWidget *window) : QObject(window), window_(window)
{
    window->installEventFilter(this);
    if (X11())
        qGuiApp->installNativeEventFilter(this);
}

void ScreenCentring::centre()
{
    const QRect desktop = window_->screen()->geometry();
    placedWith_ = frameMargins();
    framed_ = framed_ || netFrameExtents();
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

// The window manager sets the frame's sides when it frames the window,
// however late under load, and Qt may not look at them again: the window
// is centred for them when they come, and within the first seconds when
// they change.
bool ScreenCentring::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !shown_ || !extentsAtom_)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
    if (change->window == window_->internalWinId() && change->atom == extentsAtom_
        && (looks_ <= FrameLooks || !framed_)) {
        // After Qt has seen the event too.
        QMetaObject::invokeMethod(this, &ScreenCentring::centreForNewFrame, Qt::QueuedConnection);
    }
    return false;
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

// Qt reads the frame's sides only now and then, and may keep none or
// those of a frame on its way for good.
QRect ScreenCentring::frame() const
{
    if (const std::optional<QMargins> extents = netFrameExtents())
        return window_->geometry().marginsAdded(*extents);
    return window_->frameGeometry();
}

// Once mapped, the window is sent where its inside goes, by the frame
// known here: Qt would place it by the frame it knows. Before, the widget
// keeps the place, which Qt then gives the window.
void ScreenCentring::moveFrame(QPoint to)
{
    QWindow *handle = window_->windowHandle();
    if (handle && handle->isVisible())
        handle->setPosition(to + QPoint(placedWith_.left(), placedWith_.top()));
    else
        window_->move(to);
}

std::optional<QMargins> ScreenCentring::netFrameExtents() const
{
    xcb_connection_t *x11 = X11();
    const auto id = xcb_window_t(window_->internalWinId());
    if (!x11 || !id)
        return std::nullopt;
    if (!extentsAtom_) {
        static constexpr char name[] = "_NET_FRAME_EXTENTS";
        const XReply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(x11, xcb_intern_atom(x11, 0, sizeof name - 1, name), nullptr), &std::free);
        if (!atom)
            return std::nullopt;
        extentsAtom_ = atom->atom;
    }
    const XReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x11, xcb_get_property(x11, 0, id, extentsAtom_, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32
        || xcb_get_property_value_length(reply.get()) != 4 * 4)
        return std::nullopt;
    // Left, right, top, bottom, in the screen's pixels.
    const auto *sides = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    const qreal ratio = window_->devicePixelRatioF();
    const auto side = [&](int i) { return qRound(sides[i] / ratio); };
    return QMargins(side(0), side(2), side(1), side(3));
}
