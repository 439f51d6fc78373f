#include "ListFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <stdexcept>

#include <unistd.h>

namespace {

QString WithoutTrailingBlanksAndPeriods(QString text)
{
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == u'.'))
        text.chop(1);
    return text;
}

[[noreturn]] void ThrowCannotCreate(const QString &fileName, const QString &reason)
{
    const QString text = QStringLiteral("Cannot create file \"%1\". %2")
                             .arg(QFileInfo(fileName).absoluteFilePath(), WithoutTrailingBlanksAndPeriods(reason));
    throw std::runtime_error(text.toStdString());
}

// For a target it may not replace, QSaveFile gives a sentence of its own;
// the system's description is the one that belongs beside the name.
QString OpenFailure(const QString &fileName, const QSaveFile &file)
{
    if (QFileInfo(fileName).isDir())
        return qt_error_string(EISDIR);
    if (QFileInfo::exists(fileName) && ::access(QFile::encodeName(fileName).constData(), W_OK) != 0)
        return qt_error_string(errno);
    return file.errorString();
}

} // namespace

QByteArray ListFileBytes(const QString &rawText)
{
    QString text = rawText;
    // The document keeps a break between lines as a paragraph separator,
    // and one typed with Shift+Enter as a line separator.
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    text.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    return text.toUtf8();
}

void SaveListFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        ThrowCannotCreate(fileName, OpenFailure(fileName, file));
    if (file.write(bytes) == bytes.size() && file.commit())
        return;
    if (file.error() == QFileDevice::RenameError)
        ThrowCannotCreate(fileName, file.errorString());
    throw std::runtime_error("Failed to Save Stream");
}
