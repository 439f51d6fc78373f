#pragma once

#include <QString>

// The program's title: the main window's caption and every message box's.
inline QString ProgramTitle()
{
    return QStringLiteral("Typonaut");
}
