#include "Messages.h"

#include "ScreenCentring.h"
#include "Title.h"

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace {

// Centred on the screen, not over its parent, with the text wrapped only
// where it would pass half the screen's width (Qt's own box wraps at 500
// pixels).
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
        centring_->centre();
    }

private:
    void fitTextToHalfTheScreen()
    {
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label)
            return;
        const int limit = screen()->geometry().width() / 2;
        const int natural = label->fontMetrics().size(0, label->text()).width();
        label->setWordWrap(natural > limit);
        label->setFixedWidth(std::min(natural, limit));
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        const int width = layout()->totalMinimumSize().width();
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : layout()->totalMinimumSize().height();
        setFixedSize(width, height);
    }

    ScreenCentring *centring_;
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
