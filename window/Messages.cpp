#include "Messages.h"

#include "ScreenCentring.h"
#include "Title.h"

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

namespace {

// The text broken into lines of at most `width` pixels: between words
// where it can be, inside a word only where that alone is wider. The
// spaces stay at the ends of the lines, so that the lines joined give
// the text back.
QString BrokenToWidth(const QString &text, const QFont &font, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines.join(u'\n');
}

// Centred on the screen, not over its parent, with the text wrapped only
// where it would pass half the screen's width (Qt's own box wraps at 500
// pixels, and cuts off a word longer than a line). A text too tall for the
// screen scrolls, whole, as KDE's boxes do: elided or moved to the details,
// the part that tells what failed would be out of sight.
class ScreenBox : public QMessageBox
{
public:
    ScreenBox(Icon icon, const QString &text, QWidget *parent)
        : QMessageBox(icon, ProgramTitle(), text, QMessageBox::Ok, parent), centring_(new ScreenCentring(this))
    {
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        fitTextToHalfTheScreen();
    }

    // The box sizes itself again on every layout request, by its own
    // label, which wraps at 500 pixels: ours then holds the size.
    bool event(QEvent *event) override
    {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && shown_)
            fitToLayout();
        return handled;
    }

private:
    // The box's own label keeps the text whole, for text() and copying;
    // a label of ours shows it, broken into lines where it must be.
    void fitTextToHalfTheScreen()
    {
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label || shown_)
            return;
        const int limit = screen()->geometry().width() / 2;
        shown_ = new QLabel(BrokenToWidth(label->text(), label->font(), limit), this);
        shown_->setObjectName(QStringLiteral("boxText"));
        shown_->setTextFormat(Qt::PlainText);
        shown_->setTextInteractionFlags(label->textInteractionFlags());
        shown_->setAlignment(label->alignment());
        shown_->setFixedSize(shown_->sizeHint());
        delete layout()->replaceWidget(label, shown_);
        label->hide();
        shown_->show(); // made after the box was shown
        fitToLayout();
        scrollWhatPassesTheScreen();
    }

    // The box may take three quarters of the screen's height, which leaves
    // room for any window manager's frame.
    void scrollWhatPassesTheScreen()
    {
        const int tooTall = height() - screen()->availableGeometry().height() * 3 / 4;
        if (tooTall <= 0)
            return;
        auto *area = new QScrollArea(this);
        area->setObjectName(QStringLiteral("boxTextArea"));
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        delete layout()->replaceWidget(shown_, area);
        area->setWidget(shown_);
        area->setFixedSize(shown_->width() + area->verticalScrollBar()->sizeHint().width(),
                           shown_->height() - tooTall);
        area->show();
        fitToLayout();
    }

    void fitToLayout()
    {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        setFixedSize(layout()->totalMinimumSize());
        // Scaled by 1.5, Qt asks the window manager for sizes in steps of
        // 2 screen pixels from the base size, 0 unless set: openbox made a
        // box of an odd width a pixel narrower, the box laid itself out
        // again for it, and that resize took it back to where it was first
        // mapped, off the centre. Its own size as the base is a size that
        // any step allows.
        setBaseSize(size());
        centring_->centre();
    }

    ScreenCentring *centring_;
    QLabel *shown_ = nullptr;
};

void ShowBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    ScreenBox box(icon, text, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

QString WithClosingPeriod(const QString &text)
{
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + u'.';
    return text;
}

void ShowMessageBox(QWidget *parent, const QString &text)
{
    ShowBox(parent, QMessageBox::NoIcon, text);
}

void ShowErrorBox(QWidget *parent, const QString &text)
{
    ShowBox(parent, QMessageBox::Critical, WithClosingPeriod(text));
}
