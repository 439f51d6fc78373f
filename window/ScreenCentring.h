#pragma once

#include <QBasicTimer>
#include <QMargins>
#include <QPoint>
#include <QObject>
#include <QRect>

class QWidget;

// Centres a window's frame on its screen when it is first shown, and
// again when the window manager's frame turns out other than it was
// placed with, which on X11 is known only once the window is mapped.
class ScreenCentring : public QObject
{
public:
    explicit ScreenCentring(QWidget *window);

    // Centres the frame as far as it is known now.
    void centre();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    // The frame as the platform reports it, and a move of it, which places
    // the inside by what it reports; a test stands in for them here.
    virtual QRect frame() const;
    virtual void moveFrame(QPoint to);

private:
    QMargins frameMargins() const;
    void centreForNewFrame();

    // Ten seconds, for a window manager under load.
    static constexpr int FrameLookInterval = 20;
    static constexpr int FrameLooks = 500;

    QWidget *window_;
    QMargins placedWith_;
    bool shown_ = false;
    QBasicTimer frameWatch_;
    int looks_ = 0;
};
