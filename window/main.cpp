#include "Unit1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("typonaut"));
    QApplication::setApplicationDisplayName(QStringLiteral("Typonaut"));
    QApplication::setDesktopFileName(QStringLiteral("typonaut"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("typonaut"), QIcon(QStringLiteral(":/icons/typonaut.svg"))));

    TForm1 form;
    form.show();
    return app.exec();
}
