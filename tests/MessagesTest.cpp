#include "Messages.h"
#include "WindowHarness.h"

#include <QLabel>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>

namespace {

// An error about a long path, in sentences that wrap between words.
QString LongPathError()
{
    return QStringLiteral("Cannot create file \"%1\". No such file or directory.")
        .arg(QStringLiteral("/home/user/lists/") + QString(40, u'x') + QStringLiteral("/") + QString(60, u'y')
             + QStringLiteral(".txt"));
}

// A path of `length` characters, of folders of 40.
QString PathOfLength(int length)
{
    QString path;
    while (path.size() < length)
        path += u'/' + QString(39, QChar(char16_t(u'a' + path.size() / 40 % 26)));
    return path.left(length);
}

// The box as large as it laid itself out, in Qt and on the X server. As
// it is shown it passes through other sizes (Qt's own box, then ours
// before a long text scrolls), which the window manager and Qt may still
// report after it took its own; at scale 1.5 the window manager sized
// boxes in steps of 2 pixels and kept one a pixel short.
bool AtItsOwnSize(const QMessageBox *box)
{
    const QSize own = box->maximumSize();
    return box->size() == own && ShownPixels(box) == (QSizeF(own) * box->devicePixelRatioF()).toSize();
}

QString SizesOf(const QMessageBox *box)
{
    return QStringLiteral("laid out at %1, in Qt %2, on the server %3 pixels")
        .arg(QDebug::toString(box->maximumSize()), QDebug::toString(box->size()), QDebug::toString(ShownPixels(box)));
}

} // namespace

class MessagesTest : public WindowFixture
{
    Q_OBJECT

private slots:
    // One window shows all the boxes, as a user's runs of Generate show one
    // after another. The closing period is a matter of the text alone.
    void init()
    {
        if (!form_ && QTest::currentTestFunction() != QLatin1String("closingPeriod"))
            openWindow();
    }
    void cleanupTestCase() { closeWindow(); }

    void closingPeriod_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("letter") << "Failed to Save Stream" << "Failed to Save Stream.";
        QTest::newRow("period") << "Done." << "Done.";
        QTest::newRow("bang") << "Stop!" << "Stop!";
        QTest::newRow("comma") << "a," << "a,";
        QTest::newRow("space") << "a " << "a ";
        QTest::newRow("slash") << "a/" << "a/.";
        QTest::newRow("digit") << "error 5" << "error 5.";
        QTest::newRow("quote") << "file \"x\"" << "file \"x\"";
        QTest::newRow("accent") << QString::fromUtf8("caf\xC3\xA9") << QString::fromUtf8("caf\xC3\xA9.");
    }

    void closingPeriod()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(WithClosingPeriod(text), shown);
    }

    void errorTextIsReadableWithinHalfTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << "Failed to Save Stream.";
        QTest::newRow("sentences") << LongPathError();
        QTest::newRow("a word longer than a line")
            << QStringLiteral("Cannot create file \"/home/user/%1.txt\". Permission denied.").arg(QString(300, u'z'));
        QTest::newRow("a line break in the name")
            << QStringLiteral("Cannot create file \"/tmp/two\n%1.txt\". Permission denied.").arg(QString(200, u'w'));
        QTest::newRow("a path of 3,446 characters")
            << QStringLiteral("Cannot create file \"%1\". File name too long.").arg(PathOfLength(3446));
    }

    // The box fits on the screen, each line shown fits in half the screen,
    // nothing is cut off (a text taller than the screen may scroll), and
    // the lines hold the whole text in order.
    void errorTextIsReadableWithinHalfTheScreen()
    {
        QFETCH(QString, text);
        QString seenText, shown;
        QStringList tooWide;
        QString cutOff;
        WhenModal<QMessageBox> measure([&](QMessageBox *box) {
            seenText = box->text();
            // A window manager may frame the box at a size it had before.
            const QRect screen = box->screen()->availableGeometry();
            QTRY_VERIFY2_WITH_TIMEOUT(AtItsOwnSize(box) && screen.contains(ShownFrame(box)),
                                      qPrintable(QStringLiteral("%1 on %2, %3")
                                                     .arg(QDebug::toString(ShownFrame(box)), QDebug::toString(screen),
                                                          SizesOf(box))),
                                      FrameWait);
            const int half = box->screen()->geometry().width() / 2;
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                shown += label->text();
                const QFontMetrics metrics = label->fontMetrics();
                const int width = std::min(label->contentsRect().width(), half);
                const QStringList lines = label->text().split(u'\n');
                for (const QString &line : lines) {
                    if (metrics.horizontalAdvance(line) > width)
                        tooWide << line.left(20) + QStringLiteral("… %1 > %2 (half %3)").arg(metrics.horizontalAdvance(line)).arg(width).arg(half);
                }
                // What holds the label in the box: the label, or an area
                // that scrolls it.
                const QWidget *holder = label;
                for (const QScrollArea *area : box->findChildren<QScrollArea *>()) {
                    if (area->widget() == label)
                        holder = area;
                }
                if (label->contentsRect().height() < metrics.size(0, label->text()).height()
                    || !box->rect().contains(QRect(holder->mapTo(box, QPoint(0, 0)), holder->size())))
                    cutOff = QStringLiteral("%1 lines, %2 in %3").arg(lines.size()).arg(QDebug::toString(label->geometry()), QDebug::toString(box->rect()));
            }
            box->accept();
        });
        ShowErrorBox(form_.get(), text);
        QVERIFY(measure.done());
        QCOMPARE(seenText, text);
        QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(u' ')));
        QVERIFY2(cutOff.isEmpty(), qPrintable(cutOff));
        // The breaks that were added, and only they, go.
        QString lines = shown;
        for (qsizetype at = 0, in = 0; at < lines.size(); ++at, ++in) {
            if (lines[at] == u'\n' && (in >= text.size() || text[in] != u'\n'))
                lines.remove(at--, 1), --in;
        }
        QCOMPARE(lines, text);
    }

    void boxesOpenCentredOnTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << "I found 188 misspells!";
        QTest::newRow("long") << LongPathError();
        // Wider than the 500 pixels where Qt's own box wraps, narrower than
        // half the screen: made to measure below.
        QTest::newRow("between Qt's width and half the screen") << QString();
    }

    void boxesOpenCentredOnTheScreen()
    {
        QFETCH(QString, text);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a window manager's frame: runs under X11");
        const QRect desktop = form_->screen()->geometry();
        if (text.isEmpty()) {
            if (desktop.width() / 2 < 540)
                QSKIP("half the screen is no wider than Qt's own box");
            const QFontMetrics metrics(QApplication::font("QMessageBox"));
            while (metrics.horizontalAdvance(text) < (500 + desktop.width() / 2) / 2)
                text += QStringLiteral("word ");
            text += QStringLiteral("end");
        }
        QTRY_VERIFY_WITH_TIMEOUT(ShownFrame(form_.get()).size() != form_->size(), FrameWait);
        form_->move(0, 0); // the box must not follow its parent
        QRect frame;
        int textWidth = 0;
        int naturalWidth = 0;
        int longestWord = 0;
        WhenModal<QMessageBox> measure([&](QMessageBox *box) {
            // The frame and the place that goes with it come from the
            // window manager some time after the box is shown.
            const QPoint centre = box->screen()->geometry().center();
            // A box a pixel short laid itself out again at once, and the
            // resize took it back to where it was first mapped.
            QTRY_VERIFY2_WITH_TIMEOUT(AtItsOwnSize(box) && ShownFrame(box).size() != box->size()
                                          && (ShownFrame(box).center() - centre).manhattanLength() <= 2,
                                      qPrintable(QStringLiteral("frame %1, reported %2, inside %3, screen centre %4, %5")
                                                     .arg(QDebug::toString(ShownFrame(box)),
                                                          QDebug::toString(box->frameGeometry()),
                                                          QDebug::toString(box->geometry()), QDebug::toString(centre),
                                                          SizesOf(box))),
                                      FrameWait);
            frame = ShownFrame(box);
            const auto *label = box->findChild<QLabel *>(QStringLiteral("boxText"));
            QVERIFY(label && label->isVisible());
            textWidth = label->width();
            naturalWidth = label->fontMetrics().horizontalAdvance(box->text());
            for (const QString &word : box->text().split(u' '))
                longestWord = std::max(longestWord, label->fontMetrics().horizontalAdvance(word + u' '));
            box->accept();
        });
        ShowErrorBox(form_.get(), text);
        QVERIFY(measure.done());
        QVERIFY2((frame.center() - desktop.center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("box centre %1,%2").arg(frame.center().x()).arg(frame.center().y())));
        QVERIFY(textWidth <= desktop.width() / 2);
        // Wrapped at half the screen, not sooner: a line ends short of it
        // by less than the word that did not fit.
        QVERIFY2(textWidth > std::min(naturalWidth, desktop.width() / 2) - longestWord,
                 qPrintable(QStringLiteral("%1 wide of %2").arg(textWidth).arg(naturalWidth)));
    }
};

int main(int argc, char *argv[])
{
    return RunWindowTests<MessagesTest>(argc, argv);
}

#include "MessagesTest.moc"
