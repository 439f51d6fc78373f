/*
 * Tests the window as a user meets it: its layout, keyboard, clipboard, list, messages, save
 * dialog, place on the screen and exit. QtTest calls init() and cleanup() around each test and
 * each data row, so every one starts with a new window and leaves no state to the next. Tests that
 * need a process of their own start this same binary again with TYPONAUT_TEST_CHILD set; main()
 * then runs RunChild() in place of the tests, and the parent judges the child by its output, its
 * exit status and the files it left.
 */
#include "ListFile.h"
#include "MisspellList.h"
#include "RichEditLines.h"
#include "ScreenCentring.h"
#include "WindowHarness.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTextDocument>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Follows Qt's circular focus chain past widgets that Tab does not stop at, such as labels. Comes
// back to `from` itself if there is no other stop, so the loop ends in any case.
QWidget *NextTabStop(QWidget *from)
{
    QWidget *next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// A window manager's frame as Qt reports it, `margins`, set by the test;
// on X11 Qt places the inside of a window by them.
class ReportedFrame : public ScreenCentring
{
public:
    explicit ReportedFrame(QWidget *window) : ScreenCentring(window), window_(window) {}

    // Counts its calls, by which a test can tell that the centring still looks at the frame after
    // it has stopped moving the window.
    QRect frame() const override
    {
        ++looks;
        return window_->geometry().marginsAdded(margins);
    }
    // Takes the frame's top left corner, so the window goes further in by the left and top
    // margins: with margins of 1 and 20, a frame at 100,100 puts the window at 101,120, and
    // frame() gives 100,100 again.
    void moveFrame(QPoint to) override { window_->move(to + QPoint(margins.left(), margins.top())); }

    QMargins margins;
    // Mutable because frame() is const in the interface it overrides.
    mutable int looks = 0;

private:
    QWidget *window_;
};

// Tells whether anyone opened a file, and lets the opener go on at once.
// A plain file is held with a write lease, so that an open of it waits
// on us; a FIFO's reader waits for a writer, which we then become.
class OpenWatch
{
public:
    // Creates the file or FIFO itself, so the path must not be in use yet: mkfifo() fails on an
    // existing name. A failure leaves armed() false and starts no thread, and the test is to skip.
    OpenWatch(const QString &path, bool fifo) : fifo_(fifo), path_(QFile::encodeName(path))
    {
        if (fifo_) {
            armed_ = mkfifo(path_.constData(), 0600) == 0;
        } else {
            // The lease holder is told of an open by SIGIO, whose default
            // action ends the process; the lease's state is polled instead.
            oldSigio_ = std::signal(SIGIO, SIG_IGN);
            // The descriptor stays open as long as the watch does, for the lease ends when it is
            // closed.
            fd_ = ::open(path_.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
            armed_ = fd_ >= 0 && fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
        }
        // Started last, when the lease or the FIFO that the thread polls is in place.
        if (armed_)
            watcher_ = std::thread([this] { watch(); });
    }
    // The order matters: the thread is joined before the descriptor it polls is closed, and SIGIO
    // gets its old handler back only after the lease is gone, as a late signal could otherwise end
    // the process.
    ~OpenWatch()
    {
        stop_ = true;
        if (watcher_.joinable())
            watcher_.join();
        if (fd_ >= 0)
            ::close(fd_);
        if (!fifo_)
            std::signal(SIGIO, oldSigio_);
    }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool armed() const { return armed_; }
    bool opened() const { return opened_; }

private:
    // Runs on the watcher's thread, polling every 2 ms until the first open or until the
    // destructor sets stop_. It ends after that first open, so later ones go unnoticed.
    void watch()
    {
        while (!stop_) {
            if (fifo_) {
                // Opening a FIFO for writing without blocking fails as long as nobody has it open
                // for reading. Success thus proves a reader, and also releases one that was
                // blocked in its own open; closing at once gives it end of file.
                const int writer = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) {
                    opened_ = true;
                    ::close(writer);
                    return;
                }
            } else if (fcntl(fd_, F_GETLEASE) != F_WRLCK) {
                opened_ = true;
                // Giving up the lease lets the waiting open go on. The flag is set before that, so
                // the opener cannot get ahead of it.
                fcntl(fd_, F_SETLEASE, F_UNLCK);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    bool fifo_;
    QByteArray path_;
    // Stays -1 for a FIFO, which takes no lease.
    int fd_ = -1;
    bool armed_ = false;
    void (*oldSigio_)(int) = SIG_DFL;
    // Atomic, as the test's thread and the watcher's thread both use these two flags while
    // running.
    std::atomic<bool> stop_ = false;
    std::atomic<bool> opened_ = false;
    std::thread watcher_;
};

} // namespace

// Private slots are the tests; one named like another with `_data` added fills the table of rows
// that the other fetches.
class WindowTest : public WindowFixture
{
    Q_OBJECT

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void startsAsDescribed()
    {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Typonaut"));
        QCOMPARE(form_->centralWidget()->size(), QSize(543, 285));
        // Equal minimum and maximum sizes are what makes the window one that cannot be resized.
        QCOMPARE(form_->minimumSize(), form_->maximumSize());
        QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
        const QRect desktop = form_->screen()->geometry();
        // Centred to within the frame that the platform adds once shown.
        const QPoint offCentre = form_->frameGeometry().center() - desktop.center();
        QVERIFY(std::abs(offCentre.x()) <= 8 && std::abs(offCentre.y()) <= 8);

        QVERIFY(edit_->text().isEmpty());
        QVERIFY(view_->document()->isEmpty());
        QVERIFY(button_->isEnabled());
        // Asked of the window, not of the application, so that it holds even if the window is not
        // active.
        QCOMPARE(form_->focusWidget(), edit_);
        // The three stops form a closed ring: word box, button, list, and back to the word box.
        QCOMPARE(NextTabStop(edit_), button_);
        QCOMPARE(NextTabStop(button_), view_);
        QCOMPARE(NextTabStop(view_), edit_);
        QCOMPARE(view_->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(!view_->isReadOnly());
        QCOMPARE(button_->text(), QStringLiteral("Generate !"));
        QVERIFY(button_->font().bold());
        QVERIFY(!button_->isDefault() && !button_->autoDefault());

        const auto *menu = form_->findChild<QMenu *>(QStringLiteral("File1"));
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("&File"));
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("&Save"));
        QCOMPARE(menu->actions()[1]->text(), QStringLiteral("&Exit"));
        for (const QAction *action : menu->actions())
            QVERIFY(action->shortcut().isEmpty());
    }

    // A tap of Alt takes the keyboard nowhere: what is typed next goes to
    // the word box. Alt+F still opens the menu.
    void tappingAltLeavesTheKeyboardWithTheWordBox()
    {
        // An inactive application has no focus widget, so QApplication::focusWidget() below
        // depends on this.
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        edit_->setFocus();
        QTest::keyPress(edit_, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(edit_, Qt::Key_Alt, Qt::AltModifier);
        // Typed into whatever has the focus. Sent to edit_ directly, the letters would arrive
        // there even if Alt had moved the focus to the menu bar.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cat"));
        QCOMPARE(QApplication::focusWidget(), edit_);
        QCOMPARE(edit_->text(), QStringLiteral("cat"));

        auto *menu = form_->findChild<QMenu *>(QStringLiteral("File1"));
        QTest::keyClick(edit_, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        menu->close();
        // Waits, since the focus may come back to the word box only after the menu has closed.
        QTRY_COMPARE(QApplication::focusWidget(), edit_);
    }

    void captionsFitTheirControls()
    {
        for (const char *name : {"Label1", "Label2"}) {
            const auto *label = form_->findChild<QLabel *>(QLatin1String(name));
            QVERIFY(label);
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), name);
            // Allows the font two pixels more than the label's height.
            QVERIFY2(label->fontMetrics().height() <= label->height() + 2, name);
        }
        QVERIFY(button_->fontMetrics().horizontalAdvance(button_->text()) < button_->width() - 8);
        QCOMPARE(form_->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Initial word: "));
        QCOMPARE(form_->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("Misspells:"));
    }

    void generateShowsListAndCount_data()
    {
        // The counts are written out rather than computed, so that a change in BuildMisspellList()
        // shows here; the comparison of the list's content uses that function and would follow
        // such a change.
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("message");
        QTest::newRow("a") << "a" << "I found 79 misspells!";
        QTest::newRow("cat") << "cat" << "I found 188 misspells!";
        QTest::newRow("a b") << "a b" << "I found 321 misspells!";
        QTest::newRow("space") << " " << "I found 105 misspells!";
        QTest::newRow("leading space") << " cat" << "I found 432 misspells!";
        // Two characters but three UTF-16 units, as the first needs a surrogate pair: the count
        // must go by whole characters.
        QTest::newRow("astral") << QString::fromUcs4(U"\U0001F600\u00E9") << "I found 133 misspells!";
    }

    void generateShowsListAndCount()
    {
        QFETCH(QString, word);
        QFETCH(QString, message);
        bool busyWhileFilling = false;
        // Samples the cursor at each change of the list; the last change of a run decides the
        // value checked below.
        const auto watch = connect(view_, &QPlainTextEdit::textChanged, this,
                                   [&] { busyWhileFilling = QGuiApplication::overrideCursor() != nullptr; });
        // A failed check returns early, while view_ lives on until cleanup(). Without the guard, a
        // later change would write to a local variable that is gone.
        const auto unwatch = qScopeGuard([&] { disconnect(watch); });
        for (int press = 0; press < 2; ++press) {
            const auto box = generate(word);
            QVERIFY(box);
            QCOMPARE(box->text, message);
            QCOMPARE(box->title, QStringLiteral("Typonaut"));
            QCOMPARE(box->icon, QMessageBox::NoIcon);
            QVERIFY(box->onlyOk && box->okIsDefaultAndEscape);
            // With the box open the button is still disabled but the busy cursor already gone;
            // after the box both are back to normal.
            QVERIFY(!box->button1Enabled);
            QVERIFY(!box->busyCursor);
            QVERIFY(busyWhileFilling);
            QVERIFY(button_->isEnabled());
            QVERIFY(!QGuiApplication::overrideCursor());
            // A second press replaces the list.
            QCOMPARE(ListFileBytes(*view_->document()), ExpectedFile(word.toStdU32String()));
        }
    }

    void focusStaysOnTheButtonAfterARun()
    {
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        button_->setFocus();
        QVERIFY(button_->hasFocus());
        generate(QStringLiteral("cat"));
        // The focus the window gets back once the count message is gone.
        QCOMPARE(form_->focusWidget(), button_);
    }

    void emptyWordKeepsTheList()
    {
        generate(QStringLiteral("cat"));
        const QString before = view_->toPlainText();
        const auto box = generate(QString());
        QVERIFY(box);
        QCOMPARE(box->text, QStringLiteral("You must enter word"));
        // The refused run must not have cleared the list before it found the word empty.
        QCOMPARE(view_->toPlainText(), before);
        QVERIFY(button_->isEnabled());
    }

    void enterInEdit1StartsNothing()
    {
        edit_->setText(QStringLiteral("cat"));
        // Closes a box that should not appear, so that a failure is reported instead of blocking
        // the test.
        BoxCloser closer;
        QTest::keyClick(edit_, Qt::Key_Return);
        QTest::keyClick(edit_, Qt::Key_Enter);
        // Gives the closer's 5 ms timer several turns to find a box that shows late.
        QTest::qWait(50);
        QVERIFY(!closer.seen());
        QVERIFY(view_->document()->isEmpty());
    }

    void userEditsStayUntilTheNextRun()
    {
        generate(QStringLiteral("a"));
        view_->appendPlainText(QStringLiteral("typed"));
        QVERIFY(view_->toPlainText().endsWith(QStringLiteral("\ntyped")));
        generate(QStringLiteral("a"));
        QVERIFY(!view_->toPlainText().contains(QStringLiteral("typed")));
    }

    void refusedLineShowsTheErrorAndKeepsWhatWasAdded()
    {
        // Every entry of a 32,767-character word is about 32 K long, so the
        // view fills after about 2,000 of its 536 million entries.
        const QString word(32767, u'q');
        const auto box = generate(word);
        QVERIFY(box);
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->title, QStringLiteral("Typonaut"));
        QVERIFY(box->onlyOk);
        QVERIFY(!box->busyCursor);
        QCOMPARE(box->text,
                 QStringLiteral("The list is too long for the view, which holds at most 67,108,864 characters."));
        QVERIFY(button_->isEnabled());
        const QString text = view_->toPlainText();
        const qsizetype lines = text.count(u'\n');
        // Each line takes 32,766 letters and a line break, 32,767 in all. With the capacity the
        // message names, 67,108,864 / 32,767 gives 2048 whole lines, and the rest is too short for
        // one more.
        QCOMPARE(lines, RichEditLines::Capacity / 32767);
        QCOMPARE(text.size(), lines * 32767);
        // The first entry is the word with one letter less.
        QVERIFY(text.startsWith(QString(32766, u'q') + u'\n'));

        // The window goes on working.
        const auto next = generate(QStringLiteral("cat"));
        QVERIFY(next);
        QCOMPARE(next->text, QStringLiteral("I found 188 misspells!"));
    }

    void aLongPasteIsKeptWholeAndReachesTheViewsCapacity()
    {
        // Longer than the 32,767 characters a QLineEdit takes by default, beyond which a paste
        // would be cut short.
        const QString word(40000, u'q');
        QApplication::clipboard()->setText(word);
        edit_->setFocus();
        QTest::keySequence(edit_, QKeySequence::Paste);
        QCOMPARE(edit_->text().size(), word.size());
        BoxCloser closer(button_);
        QTest::mouseClick(button_, Qt::LeftButton);
        QVERIFY(closer.seen());
        QCOMPARE(closer.seen()->text,
                 QStringLiteral("The list is too long for the view, which holds at most 67,108,864 characters."));
        // Entries of 39,999 letters and a line break: 67,108,864 / 40,000 gives 1677 whole lines.
        QCOMPARE(view_->toPlainText().count(u'\n'), RichEditLines::Capacity / 40000);
    }

    void enterOnTheFocusedButtonGenerates_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    void enterOnTheFocusedButtonGenerates()
    {
        QFETCH(int, key);
        edit_->setText(QStringLiteral("cat"));
        button_->setFocus();
        BoxCloser closer(button_);
        QTest::keyClick(button_, Qt::Key(key));
        // Retries, so that a click the button makes some time after the key event counts too.
        QTRY_VERIFY(closer.seen());
        QCOMPARE(closer.seen()->text, QStringLiteral("I found 188 misspells!"));
    }

    void badWordsKeepCountAndViewInStep_data()
    {
        // `pasted` goes through the clipboard, and `kept` is what the word box must hold
        // afterwards: line breaks and frame marks end the word, while control characters and lone
        // surrogates stay in it.
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // Added as a QChar because a string literal converted to QString would end at the NUL.
        const QChar nul(u'\0');
        QTest::newRow("CR LF") << "cat\r\ndog" << "cat";
        QTest::newRow("LF then CR") << "a b\n\rc" << "a b";
        QTest::newRow("NUL and controls") << QString(nul) + "a\x01\x1b\x7f\t b" << QString(nul) + "a\x01\x1b\x7f\t b";
        QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) + "ab" << QString(QChar(0xD800)) + "ab";
        QTest::newRow("lone low surrogate") << "x" + QString(QChar(0xDC00)) << "x" + QString(QChar(0xDC00));
        QTest::newRow("spaces only") << "   " << "   ";
        // QTextDocument uses U+FDD0 internally to mark the start of a frame, so it cannot stand in
        // the list as ordinary text.
        QTest::newRow("frame marks") << QString::fromUcs4(U"a\uFDD0b") << "a";
        QTest::newRow("line separator") << QString::fromUcs4(U"a\u2028b") << "a";
        // toPlainText() turns a no-break space into a plain one; the comparison by bytes at the
        // end shows whether the list kept it.
        QTest::newRow("no-break space") << QString::fromUcs4(U"a\u00A0b") << QString::fromUcs4(U"a\u00A0b");
    }

    void badWordsKeepCountAndViewInStep()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        edit_->clear();
        edit_->setFocus();
        QApplication::clipboard()->setText(pasted);
        QTest::keySequence(edit_, QKeySequence::Paste);
        QCOMPARE(edit_->text(), kept);

        BoxCloser closer(button_);
        QTest::mouseClick(button_, Qt::LeftButton);
        QVERIFY(closer.seen());
        const std::u32string word = kept.toStdU32String();
        const std::size_t entries = typonaut::BuildMisspellList(word).size();
        QCOMPARE(closer.seen()->text, QStringLiteral("I found %1 misspells!").arg(entries));
        // Every entry ends with a line break, which leaves one empty block at the end: 3 entries
        // make 4 blocks.
        QCOMPARE(std::size_t(view_->document()->blockCount() - 1), entries);
        QCOMPARE(ListFileBytes(*view_->document()), ExpectedFile(word));
    }

    void pasteKeepsOnlyTheFirstLine_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::newRow("LF") << "" << 0 << "cat\ndog" << "cat";
        QTest::newRow("CR LF") << "" << 0 << "cat\r\ndog\r\n" << "cat";
        QTest::newRow("CR") << "" << 0 << "cat\rdog" << "cat";
        QTest::newRow("break first") << "" << 0 << "\ncat" << "";
        // The literal is split because `d` is a hexadecimal digit and would otherwise be read as
        // part of the escape before it.
        QTest::newRow("paragraph separator") << "" << 0 << QString::fromUtf8("cat\xE2\x80\xA9" "dog") << "cat";
        // The text behind the cursor survives; just the pasted part is cut at its break, so XY
        // with a, break, b pasted at 1 gives XaY.
        QTest::newRow("into the middle") << "XY" << 1 << "a\nb" << "XaY";
        QTest::newRow("at the end") << "ab" << 2 << "c\r\nd" << "abc";
        QTest::newRow("no break") << "ab" << 1 << "\tc" << "a\tcb";
    }

    void pasteKeepsOnlyTheFirstLine()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        edit_->setText(before);
        // Has to follow setText(), which puts the cursor at the end.
        edit_->setCursorPosition(cursor);
        QApplication::clipboard()->setText(pasted);
        edit_->setFocus();
        QTest::keySequence(edit_, QKeySequence::Paste);
        QCOMPARE(edit_->text(), after);
    }

    // Only a window manager adds a frame: these run under X11 (see
    // tests/CMakeLists.txt) and are skipped on the offscreen platform.
    void opensWithItsFrameCentred()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a window manager's frame: runs under X11");
        const QRect desktop = form_->screen()->geometry();
        // Until the window manager has framed it, ShownFrame() gives the window itself, of the
        // same size as form_. A difference in size therefore means that the frame is there.
        QTRY_VERIFY_WITH_TIMEOUT(ShownFrame(form_.get()).size() != form_->size(), FrameWait);
        const QSize frame = ShownFrame(form_.get()).size();
        const QPoint centred(desktop.x() + (desktop.width() - frame.width()) / 2,
                             desktop.y() + (desktop.height() - frame.height()) / 2);
        // One pixel of tolerance takes up the rounding of odd remainders and of the conversion to
        // logical pixels.
        QTRY_VERIFY2_WITH_TIMEOUT((ShownFrame(form_.get()).topLeft() - centred).manhattanLength() <= 1,
                                  qPrintable(QStringLiteral("frame at %1,%2, centred at %3,%4")
                                                 .arg(ShownFrame(form_.get()).x()).arg(ShownFrame(form_.get()).y())
                                                 .arg(centred.x()).arg(centred.y())),
                                  FrameWait);
    }

    // A window manager may set the frame's sides with no other event that
    // has Qt look at them again, as openbox now and then does under load:
    // the window is centred for them all the same.
    void aFrameSetWithNoOtherEventIsCentredFor()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a window manager's frame: runs under X11");
        QTRY_VERIFY_WITH_TIMEOUT(ShownFrame(form_.get()).size() != form_->size(), FrameWait);
        // Left 30, top 60, right 12, bottom 6: all different, so that mixed up sides would put the
        // window elsewhere.
        const QMargins sides(30, 60, 12, 6);
        QVERIFY(SetFrameExtents(form_.get(), sides));
        const qreal ratio = form_->devicePixelRatioF();
        const QMargins logical(qRound(sides.left() / ratio), qRound(sides.top() / ratio),
                               qRound(sides.right() / ratio), qRound(sides.bottom() / ratio));
        const QRect desktop = form_->screen()->geometry();
        const QSize outer = form_->size().grownBy(logical);
        // Where the window's inside belongs when it is centred together with these sides. At a
        // ratio of 1 that is (30 - 12) / 2 = 9 pixels right of and (60 - 6) / 2 = 27 below the
        // place of an unframed window.
        const QPoint inside(desktop.x() + (desktop.width() - outer.width()) / 2 + logical.left(),
                            desktop.y() + (desktop.height() - outer.height()) / 2 + logical.top());
        QTRY_VERIFY2_WITH_TIMEOUT((form_->geometry().topLeft() - inside).manhattanLength() <= 1,
                                  qPrintable(QStringLiteral("inside at %1,%2, centred at %3,%4")
                                                 .arg(form_->geometry().x()).arg(form_->geometry().y())
                                                 .arg(inside.x()).arg(inside.y())),
                                  5000);
    }

    void aMovedWindowStaysWhereTheUserPutIt()
    {
        const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
        if (x11)
            QTRY_VERIFY_WITH_TIMEOUT(ShownFrame(form_.get()).size() != form_->size(), FrameWait); // placed with its frame
        const QPoint moved = form_->pos() + QPoint(-37, 23);
        form_->move(moved);
        QTRY_COMPARE(form_->pos(), moved);
        // Minimizing and restoring shows the window again, which must not count as a first showing
        // that centres it.
        form_->showMinimized();
        QTRY_VERIFY(form_->isMinimized());
        form_->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QTRY_COMPARE(form_->pos(), moved);
        // Shown again after a hide; a window manager places a window that
        // was withdrawn anew, as it sees fit.
        if (x11)
            return;
        form_->hide();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QCOMPARE(form_->pos(), moved);
    }

    // Until the window manager has framed a window, Qt measures the frame
    // against a size the window had before: under openbox a box now and
    // then stayed centred for such a frame.
    void aFrameReportedWrongAtFirstIsCentredOnceRight_data()
    {
        QTest::addColumn<QMargins>("wrong");
        // For the 400 by 100 box this makes a frame of 700 by 170, whose centring puts the box
        // itself 150 pixels left of and 35 above the middle.
        QTest::newRow("nothing left and above") << QMargins(0, 0, 300, 70);
        QTest::newRow("right and bottom of an older size") << QMargins(1, 20, 201, -1);
    }

    void aFrameReportedWrongAtFirstIsCentredOnceRight()
    {
        QFETCH(QMargins, wrong);
        QWidget box(nullptr, Qt::FramelessWindowHint); // the frame is the test's
        box.resize(400, 100);
        auto *centring = new ReportedFrame(&box);
        const QRect desktop = box.screen()->geometry();
        const auto frameCentred = [&] {
            // Judges the frame by the margins in force at the time of the call, so the same check
            // serves the wrong frame and the right one.
            return (box.geometry().marginsAdded(centring->margins).center() - desktop.center()).manhattanLength() <= 1;
        };
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        centring->margins = wrong;
        // The wrong frame has to be centred first; otherwise the second wait would not show that a
        // correction is followed.
        QTRY_VERIFY(frameCentred());
        centring->margins = QMargins(1, 20, 1, 1);
        QTRY_VERIFY(frameCentred());
        // In place with its frame, it is the user's to move, though the
        // frame is still looked at.
        const QPoint moved = centring->frame().topLeft() + QPoint(-37, 23);
        centring->moveFrame(moved);
        const int looks = centring->looks;
        // More than ten further looks give the centring ample chance to move the window back
        // before its place is compared.
        QTRY_VERIFY(centring->looks > looks + 10);
        QCOMPARE(centring->frame().topLeft(), moved);
    }

    // A file's content can keep a reader waiting for good (/proc/kmsg as
    // root, a FIFO, a stalled network share): the dialog lists a folder
    // by what the folder says of its files, never by opening them.
    void saveDialogNeverOpensTheFilesItLists_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("file whose name tells no type") << false;
        QTest::newRow("FIFO without a writer") << true;
    }

    void saveDialogNeverOpensTheFilesItLists()
    {
        QFETCH(bool, fifo);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // A name without a suffix, so that a type could be found out only from the content.
        const QString path = folder.filePath(QStringLiteral("kmsg"));
        // Declared after the folder and so destroyed before it, which ends the watch before the
        // file is removed.
        OpenWatch watch(path, fifo);
        if (!watch.armed())
            QSKIP("this file system takes no lease on a file");
        QString type;
        WhenModal<QFileDialog> look([&](QFileDialog *dialog) {
            auto *model = dialog->findChild<QFileSystemModel *>();
            QVERIFY(model);
            // Shown, not only listed, though no text file.
            model->setNameFilterDisables(true);
            dialog->setDirectory(folder.path());
            // A type is there once the model has gathered the file's details, which it does in the
            // background; waiting for it keeps the dialog from being closed before the file could
            // have been opened.
            QTRY_VERIFY(!model->type(model->index(path)).isEmpty());
            type = model->type(model->index(path));
            dialog->reject();
        });
        save_->trigger();
        // A check that fails in the handler leaves the handler alone, so the test still has to see
        // for itself that the dialog came.
        QVERIFY(look.done());
        QVERIFY2(!watch.opened(), qPrintable(QStringLiteral("opened to be typed \"%1\"").arg(type)));
    }

    // The window keeps nothing between runs: after the save dialog the
    // user's configuration is as it was.
    void saveDialogWritesNoSettings()
    {
        // Serves the child as both home and configuration folder and starts out empty, so whatever
        // is found in it at the end was written by the child.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TYPONAUT_TEST_CHILD"), QStringLiteral("dialog"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        child.setProcessEnvironment(env);
        // Qt's warnings go to the test's own error output, so that standard output holds the
        // child's line and nothing else.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // Proves that the dialog was shown and closed; without it, a child that never opened one
        // would pass with an empty folder.
        QCOMPARE(child.readAllStandardOutput(), QByteArray("dialog closed\n"));
        QCOMPARE(child.exitCode(), 0);
        // Compared as joined names, so that a failure tells which files were written.
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(u' '),
                 QString());
    }

    void exitEndsAtOnceWithStatusZero_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("File > Exit") << "exit";
        QTest::newRow("window closed") << "close";
    }

    void exitEndsAtOnceWithStatusZero()
    {
        QFETCH(QString, mode);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TYPONAUT_TEST_CHILD"), mode);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // After File > Exit nothing may be printed, as the process ends within the action; closing
        // the window returns from the event loop, and RunChild() then prints its line.
        QCOMPARE(child.readAllStandardOutput(), QByteArray(mode == "close" ? "closed\n" : ""));
    }
};

// Child modes for the exit test: the test binary starts itself.
static int RunChild(const QString &mode)
{
    TForm1 form;
    form.show();
    auto *edit = form.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    edit->setText(QStringLiteral("cat"));
    if (mode == QLatin1String("dialog")) {
        // Set up before the action is triggered, since the dialog may hold that call until it is
        // closed.
        WhenModal<QFileDialog> cancel([](QFileDialog *dialog) { dialog->reject(); });
        form.findChild<QAction *>(QStringLiteral("Save1"))->trigger();
        // Any status but 0 fails the parent's check; here it means that no dialog came up.
        if (!cancel.done())
            return 3;
        std::printf("dialog closed\n");
        return 0;
    }
    if (mode == QLatin1String("exit")) {
        form.findChild<QAction *>(QStringLiteral("Exit1"))->trigger();
        return 3; // not reached when Exit ends the process
    }
    // Put off until the event loop runs: closing the last window ends a running loop, but closed
    // before exec() it would leave the loop with nothing to end it.
    QTimer::singleShot(0, &form, &QWidget::close);
    const int status = QApplication::exec();
    std::printf("closed\n");
    return status;
}

int main(int argc, char *argv[])
{
    const QString child = qEnvironmentVariable("TYPONAUT_TEST_CHILD");
    // Decided before RunWindowTests(), which would replace the configuration folder the parent
    // chose and run all the tests again in the child.
    if (!child.isEmpty()) {
        QApplication app(argc, argv);
        return RunChild(child);
    }
    return RunWindowTests<WindowTest>(argc, argv);
}

#include "WindowTest.moc"
