#include "Unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("typonaut"));
    QApplication::setApplicationDisplayName(QStringLiteral("Typonaut"));

    TForm1 form;
    form.show();
    return app.exec();
}
