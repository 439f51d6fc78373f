/*
 * Drives the window under test through its real widgets and hands back what came of it. A watcher
 * for the modal dialog is set up before the click or menu action that opens it, because the result
 * is read as soon as that call returns; the watcher's timer acts meanwhile in the dialog's own
 * event loop. The geometry helpers ask the X server directly and fall back to Qt's values on other
 * platforms. The file helpers work on whole files as bytes, so that line ends and encoding count
 * in a comparison.
 */
#include "WindowHarness.h"

#include "MisspellList.h"

#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

BoxCloser::BoxCloser(QPushButton *button1)
    : watch_([this, button1](QMessageBox *box) {
          // Everything is read before the box is closed, since the state of the button and the
          // cursor is wanted as it is while the box shows. Without a `button1`, button1Enabled is
          // false.
          SeenBox seen;
          seen.title = box->windowTitle();
          seen.text = box->text();
          seen.icon = box->icon();
          QAbstractButton *ok = box->button(QMessageBox::Ok);
          seen.onlyOk = ok && box->buttons().size() == 1;
          seen.okIsDefaultAndEscape = ok && box->defaultButton() == ok && box->escapeButton() == ok;
          seen.button1Enabled = button1 && button1->isEnabled();
          seen.busyCursor = QGuiApplication::overrideCursor() != nullptr;
          seen_ = seen;
          // A box without an OK button is rejected instead, so that its event loop ends and the
          // test can go on to report it.
          if (ok)
              ok->click();
          else
              box->reject();
      })
{
}

namespace {

// Qt's connection to the X server, on X11 only.
xcb_connection_t *X11()
{
    // The offscreen platform may hand out a connection of its own.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

QRect ShownFrame(const QWidget *window)
{
    xcb_connection_t *connection = X11();
    if (!connection || !window->internalWinId())
        return window->frameGeometry();
    const auto free = [](void *reply) { std::free(reply); };
    // Up to the window just below the root.
    auto id = xcb_window_t(window->internalWinId());
    // A window manager may nest a window several levels deep in windows of its own, so the climb
    // goes on until the parent is the root. A window not yet framed stops at once, with its own
    // id.
    for (;;) {
        const std::unique_ptr<xcb_query_tree_reply_t, decltype(free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr), free);
        if (!tree)
            return {};
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            break;
        id = tree->parent;
    }
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), free);
    if (!geometry)
        return {};
    // X gives a window's size without its border, which lies on both sides. At a ratio of 2, a
    // width of 1088 with a border of 1 is (1088 + 2) / 2 = 545 logical pixels.
    const int border = 2 * geometry->border_width;
    const qreal ratio = window->devicePixelRatioF();
    const auto logical = [&](int pixels) { return qRound(pixels / ratio); };
    return QRect(logical(geometry->x), logical(geometry->y), logical(geometry->width + border),
                 logical(geometry->height + border));
}

QSize ShownPixels(const QWidget *window)
{
    xcb_connection_t *connection = X11();
    if (!connection || !window->internalWinId())
        return (QSizeF(window->size()) * window->devicePixelRatioF()).toSize();
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xcb_window_t(window->internalWinId())),
                               nullptr),
        &std::free);
    // A failed request gives an invalid QSize, not a size of zero.
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

bool SetFrameExtents(const QWidget *window, const QMargins &sides)
{
    xcb_connection_t *connection = X11();
    if (!connection || !window->internalWinId())
        return false;
    static constexpr char name[] = "_NET_FRAME_EXTENTS";
    // The length leaves out the terminating NUL, and the 0 has the server create the atom if it
    // does not exist yet.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr), &std::free);
    if (!atom)
        return false;
    // The property's order is left, right, top, bottom, unlike that of QMargins, which is left,
    // top, right, bottom.
    const std::uint32_t values[] = {std::uint32_t(sides.left()), std::uint32_t(sides.right()),
                                    std::uint32_t(sides.top()), std::uint32_t(sides.bottom())};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->internalWinId()), atom->atom,
                        XCB_ATOM_CARDINAL, 32, 4, values);
    // xcb keeps requests in a buffer; unflushed, the change might not reach the server while the
    // test waits for its effect.
    xcb_flush(connection);
    return true;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened from passing for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ExpectedFile(const std::u32string &word)
{
    QByteArray bytes;
    // Each entry ends in CR LF, the last one too, so an empty list gives no bytes at all.
    for (const auto &entry : typonaut::BuildMisspellList(word))
        bytes += QString::fromStdU32String(entry).toUtf8() + "\r\n";
    return bytes;
}

std::optional<SeenBox> Generate(TForm1 &form, const QString &word)
{
    auto *button = form.findChild<QPushButton *>(QStringLiteral("Button1"));
    form.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(word);
    // Must exist before the click, which may not return until the box is closed.
    BoxCloser closer(button);
    QTest::mouseClick(button, Qt::LeftButton);
    return closer.seen();
}

std::optional<SeenBox> SaveAs(TForm1 &form, const QString &name, QString *offered)
{
    BoxCloser errors;
    // Both watchers run side by side: each takes a dialog of its own type alone, so an error box
    // that follows the file dialog goes to `errors`.
    WhenModal<QFileDialog> typist([&](QFileDialog *dialog) {
        auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // Returns from this handler only, not from SaveAs(); the dialog is then still open, and
        // WhenModal closes it and fails the test.
        QVERIFY(nameEdit);
        if (offered)
            *offered = nameEdit->text();
        nameEdit->setText(name);
        QTest::keyClick(nameEdit, Qt::Key_Return);
    });
    form.findChild<QAction *>(QStringLiteral("Save1"))->trigger();
    if (!typist.done())
        QTest::qFail("the save dialog never showed", __FILE__, __LINE__);
    return errors.seen();
}

void WindowFixture::openWindow()
{
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get(), FrameWait));
    // These pointers belong to the window and dangle once closeWindow() has destroyed it.
    edit_ = form_->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    button_ = form_->findChild<QPushButton *>(QStringLiteral("Button1"));
    view_ = form_->findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"));
    save_ = form_->findChild<QAction *>(QStringLiteral("Save1"));
    QVERIFY(edit_ && button_ && view_ && save_);
}
