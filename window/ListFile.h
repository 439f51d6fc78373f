#pragma once

#include <QByteArray>
#include <QString>

// The file's bytes for the view's raw document text: UTF-8 without BOM,
// every line break as CR LF.
QByteArray ListFileBytes(const QString &rawText);

// Replaces the file whole, or leaves it exactly as it was: the bytes go to
// a temporary file beside it that is moved over it only once all is
// written. Throws std::runtime_error with the text for the error box.
void SaveListFile(const QString &fileName, const QByteArray &bytes);
