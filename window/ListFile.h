#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// The file's bytes for the view's text: UTF-8 without BOM, every line
// break as CR LF.
QByteArray ListFileBytes(const QTextDocument &document);

// Creates the file or replaces its content. The way is decided once, on
// the file itself once it is open: a new file is written whole before it
// gets its name (or, where names can only be made by replacing, takes it
// first); a plain file with one name, whose owner, group, mode and
// extended attributes a new file can take on, is replaced whole by one,
// so that a failure leaves it as it was; any other file (a FIFO, a
// device, a file with other links, in a folder that takes no new file or
// on FUSE, which may show other owners and modes than it stores) is
// truncated and written. Links are followed as the kernel would, but
// never one planted in a sticky folder by another user. Throws
// std::runtime_error with the text for the error box.
void SaveListFile(const QString &fileName, const QTextDocument &document);
