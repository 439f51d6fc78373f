#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// The file's bytes for the view's text: UTF-8 without BOM, every line
// break as CR LF.
QByteArray ListFileBytes(const QTextDocument &document);

// Creates the file or replaces its content. Where a new file can take the
// old one's place unchanged (owner, group, mode, its one name), the bytes
// go to a temporary file that is moved over it once all is written, so a
// failure leaves the old file whole; anywhere else (a FIFO, a device, a
// file with other links, a folder that takes no new file) the file itself
// is truncated and written. Throws std::runtime_error with the text for
// the error box.
void SaveListFile(const QString &fileName, const QTextDocument &document);
