/*
 * Sets the application's identity, then shows the main window and runs the event loop.
 */
#include "Title.h"
#include "Unit1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("typonaut"));
    QApplication::setApplicationDisplayName(ProgramTitle());
    QApplication::setDesktopFileName(QStringLiteral(TYPONAUT_APP_ID));
    // The bundled SVG serves only when the icon theme lacks this name.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(TYPONAUT_APP_ID), QIcon(QStringLiteral(":/icons/typonaut.svg"))));

    // Declared after app, so it is destroyed while QApplication still exists.
    TForm1 form;
    form.show();
    return app.exec();
}
