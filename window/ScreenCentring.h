#pragma once

#include <QAbstractNativeEventFilter>
#include <QBasicTimer>
#include <QMargins>
#include <QPoint>
#include <QObject>
#include <QRect>

#include <cstdint>
#include <optional>

class QWidget;

// Centres a window's frame on its screen when it is first shown, and
// again when the window manager's frame turns out other than it was
// placed with, which on X11 is known only once the window is mapped.
class ScreenCentring : public QObject, private QAbstractNativeEventFilter
{
public:
    explicit ScreenCentring(QWidget *window);

    // Centres the frame as far as it is known now.
    void centre();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    // The frame as the window manager reports it, and a move of it; a test
    // stands in for them here.
    virtual QRect frame() const;
    virtual void moveFrame(QPoint to);

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    // The frame's sides that an X11 window manager sets on the window
    // (_NET_FRAME_EXTENTS), in the window's pixels; none elsewhere, or
    // before it framed the window.
    std::optional<QMargins> netFrameExtents() const;
    QMargins frameMargins() const;
    void centreForNewFrame();

    // Ten seconds, for a window manager under load.
    static constexpr int FrameLookInterval = 20;
    static constexpr int FrameLooks = 500;

    QWidget *window_;
    QMargins placedWith_;
    bool shown_ = false;
    bool framed_ = false;
    QBasicTimer frameWatch_;
    int looks_ = 0;
    mutable std::uint32_t extentsAtom_ = 0;
};
