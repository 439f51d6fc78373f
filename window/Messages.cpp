#include "Messages.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace {

void ShowBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QStringLiteral("Typonaut"), text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);

    // A busy cursor would tell the user the box is not ready for input.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    box.exec();
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

} // namespace

QString WithClosingPeriod(const QString &text)
{
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + u'.';
    return text;
}

void ShowMessage(QWidget *parent, const QString &text)
{
    ShowBox(parent, QMessageBox::NoIcon, text);
}

void ShowError(QWidget *parent, const QString &text)
{
    ShowBox(parent, QMessageBox::Critical, WithClosingPeriod(text));
}
