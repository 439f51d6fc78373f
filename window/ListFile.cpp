#include "ListFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gathers the file's bytes and writes them a megabyte at a time, so that
// the text never stands in memory twice.
class ChunkedWriter
{
public:
    explicit ChunkedWriter(QIODevice &out) : out_(out) { buffer_.reserve(Chunk + 4096); }

    void put(QStringView text)
    {
        buffer_.append(text.toUtf8());
        if (buffer_.size() >= Chunk)
            flush();
    }
    void putLineBreak()
    {
        buffer_.append("\r\n", 2);
    }
    bool ok() const { return ok_; }
    bool flush()
    {
        ok_ = ok_ && out_.write(buffer_) == buffer_.size();
        buffer_.resize(0);
        return ok_;
    }

private:
    static constexpr qsizetype Chunk = 1024 * 1024;
    QIODevice &out_;
    QByteArray buffer_;
    bool ok_ = true;
};

// The document keeps a break between lines as the end of a block, and one
// typed with Shift+Enter as a line separator within it.
void PutWithLineBreaks(ChunkedWriter &writer, QStringView text)
{
    for (qsizetype at; (at = text.indexOf(QChar::LineSeparator)) >= 0; text = text.sliced(at + 1)) {
        writer.put(text.first(at));
        writer.putLineBreak();
    }
    writer.put(text);
}

bool WriteListFile(QIODevice &out, const QTextDocument &document)
{
    ChunkedWriter writer(out);
    for (QTextBlock block = document.begin(); block.isValid() && writer.ok(); block = block.next()) {
        if (block != document.begin())
            writer.putLineBreak();
        PutWithLineBreaks(writer, block.text());
    }
    return writer.flush();
}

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

[[noreturn]] void ThrowFailedToSave()
{
    throw std::runtime_error("Failed to Save Stream");
}

// QSaveFile writes beside the target under its name and ".XXXXXX".
bool TemporaryNameFits(const QString &target)
{
    const QFileInfo info(target);
    const long nameMax = ::pathconf(QFile::encodeName(info.path()).constData(), _PC_NAME_MAX);
    return QFile::encodeName(info.fileName()).size() + 7 <= (nameMax > 0 ? nameMax : 255);
}

// The new file gets the old one's owner and group, or the replacement
// is not made at all: another user's file must not become ours.
bool TakeOwnership(QSaveFile &file, const struct stat &old)
{
    struct stat made;
    if (::fstat(file.handle(), &made) != 0)
        return false;
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid)
        return true;
    return ::fchown(file.handle(), old.st_uid, old.st_gid) == 0 && ::fchmod(file.handle(), old.st_mode & 07777) == 0;
}

// Through a temporary file and a rename, so a failure leaves the old file
// whole. False when that cannot keep `old` (when given) what it was; the
// target is then untouched.
bool ReplaceWhole(const QString &fileName, const QTextDocument &document, const struct stat *old)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (old)
            return false;
        ThrowCannotCreate(fileName, file.errorString());
    }
    if (old && !TakeOwnership(file, *old)) {
        file.cancelWriting();
        return false;
    }
    if (WriteListFile(file, document) && file.commit())
        return true;
    if (file.error() == QFileDevice::RenameError)
        ThrowCannotCreate(fileName, file.errorString());
    ThrowFailedToSave();
}

// Opens, truncates and writes the file itself, as for a FIFO, a device, a
// file with other links or in a folder that takes no new file.
void WriteInPlace(const QString &fileName, const QTextDocument &document)
{
    // O_NONBLOCK: a FIFO with no reader fails at once instead of hanging.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        ThrowCannotCreate(fileName, qt_error_string(errno));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);

    QFile file;
    file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
    bool written = WriteListFile(file, document);
    if (regular)
        written = ::fdatasync(fd) == 0 && written;
    file.close();
    if (!written || file.error() != QFileDevice::NoError)
        ThrowFailedToSave();
}

} // namespace

QByteArray ListFileBytes(const QTextDocument &document)
{
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    WriteListFile(bytes, document);
    return bytes.data();
}

void SaveListFile(const QString &fileName, const QTextDocument &document)
{
    struct stat old;
    if (::stat(QFile::encodeName(fileName).constData(), &old) != 0) {
        ReplaceWhole(fileName, document, nullptr);
        return;
    }
    if (S_ISDIR(old.st_mode))
        ThrowCannotCreate(fileName, qt_error_string(EISDIR));
    // A rename keeps the file what it was only for a plain file with one
    // name. QSaveFile follows a symbolic link to it, and writes beside it.
    const bool plain = S_ISREG(old.st_mode) && old.st_nlink == 1;
    if (plain && TemporaryNameFits(QFileInfo(fileName).canonicalFilePath()) && ReplaceWhole(fileName, document, &old))
        return;
    WriteInPlace(fileName, document);
}
