#pragma once

#include <QString>

class QWidget;

// An error text gets a closing period unless it is empty or its last
// character's code is not above that of "." (so "." and "!" get none).
QString WithClosingPeriod(const QString &text);

// Modal box with the program's title, no icon and one OK button, centred
// on the screen.
void ShowMessageBox(QWidget *parent, const QString &text);

// The same with a stop icon, for an error that ended a command.
void ShowErrorBox(QWidget *parent, const QString &text);
