#pragma once

// What the window's test programs share: the window shown with the parts
// they drive, and the boxes and the save dialog closed as a user would.

#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// A window manager starved by a loaded machine may take many seconds to
// show and frame a window.
constexpr int FrameWait = 30000;

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onlyOk = false;
    bool okIsDefaultAndEscape = false;
    bool button1Enabled = false;
    bool busyCursor = false;
};

// Waits, in whatever event loop runs, for a modal dialog of type T and
// hands it to `handle`, once. A handler that returns with the dialog still
// open failed a check on the way: the dialog is closed, so that the test
// goes on to report it instead of hanging.
template <typename T>
class WhenModal : public QObject
{
public:
    explicit WhenModal(std::function<void(T *)> handle) : handle_(std::move(handle))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (T *widget = qobject_cast<T *>(QApplication::activeModalWidget())) {
                timer_.stop();
                done_ = true;
                handle_(widget);
                if (widget->isVisible()) {
                    QTest::qFail("the handler left its dialog open", __FILE__, __LINE__);
                    widget->reject();
                }
            }
        });
        timer_.start(5);
    }
    bool done() const { return done_; }

private:
    std::function<void(T *)> handle_;
    QTimer timer_;
    bool done_ = false;
};

// Closes the next message box with its OK button, recording what it showed.
class BoxCloser
{
public:
    explicit BoxCloser(QPushButton *button1 = nullptr);
    const std::optional<SeenBox> &seen() const { return seen_; }

private:
    std::optional<SeenBox> seen_;
    WhenModal<QMessageBox> watch_;
};

// The frame of a shown window as the X server has it: the window manager's
// window that holds it, whatever Qt or the window manager report. The
// window itself before it is framed; Qt's frame off X11.
QRect ShownFrame(const QWidget *window);

// The size of a window itself as the X server has it, in the screen's
// pixels; Qt's size in them off X11.
QSize ShownPixels(const QWidget *window);

// Sets the frame's sides on a window as an X11 window manager does, in
// the screen's pixels, and nothing else; false off X11.
bool SetFrameExtents(const QWidget *window, const QMargins &sides);

QByteArray ReadAll(const QString &path);
bool WriteAll(const QString &path, const QByteArray &bytes);
// The bytes a saved list of `word` holds.
QByteArray ExpectedFile(const std::u32string &word);

// Clicks Generate and closes the box that follows; returns what it showed.
std::optional<SeenBox> Generate(TForm1 &form, const QString &word);

// File > Save with `name` typed into the real dialog and Enter pressed;
// returns the error box it led to, if any.
std::optional<SeenBox> SaveAs(TForm1 &form, const QString &name, QString *offered = nullptr);

// The base of a test class: a window of its own, opened by the class's
// init() or initTestCase(). Slots belong to the test classes only, for
// QtTest runs the slots of base classes too.
class WindowFixture : public QObject
{
protected:
    // Shows a new window and finds its parts; fails the test if it cannot.
    void openWindow();
    void closeWindow() { form_.reset(); }

    std::optional<SeenBox> generate(const QString &word) { return Generate(*form_, word); }
    std::optional<SeenBox> saveAs(const QString &name, QString *offered = nullptr)
    {
        return SaveAs(*form_, name, offered);
    }

    std::unique_ptr<TForm1> form_;
    QLineEdit *edit_ = nullptr;
    QPushButton *button_ = nullptr;
    QPlainTextEdit *view_ = nullptr;
    QAction *save_ = nullptr;
};

// Runs the test class `Test`. Whatever Qt would write to the user's
// configuration lands in a folder of the run's own, gone when it ends.
template <typename Test>
int RunWindowTests(int argc, char *argv[])
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
