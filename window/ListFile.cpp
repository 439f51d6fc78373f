#include "ListFile.h"

#include "FileLayer.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gathers the file's bytes and hands them on a megabyte at a time, so
// that the text never stands in memory twice.
template <typename Sink>
class ChunkedWriter
{
public:
    explicit ChunkedWriter(Sink &sink) : sink_(sink) { buffer_.reserve(Chunk + 4096); }

    void put(QStringView text)
    {
        buffer_.append(text.toUtf8());
        if (buffer_.size() >= Chunk)
            flush();
    }
    void putLineBreak() { buffer_.append("\r\n", 2); }
    bool ok() const { return ok_; }
    bool flush()
    {
        ok_ = ok_ && sink_(std::string_view(buffer_.constData(), std::size_t(buffer_.size())));
        buffer_.resize(0);
        return ok_;
    }

private:
    static constexpr qsizetype Chunk = 1024 * 1024;
    Sink &sink_;
    QByteArray buffer_;
    bool ok_ = true;
};

// The document keeps a break between lines as the end of a block, and one
// typed with Shift+Enter as a line separator within it.
template <typename Writer>
void PutWithLineBreaks(Writer &writer, QStringView text)
{
    for (qsizetype at; (at = text.indexOf(QChar::LineSeparator)) >= 0; text = text.sliced(at + 1)) {
        writer.put(text.first(at));
        writer.putLineBreak();
    }
    writer.put(text);
}

template <typename Sink>
bool WriteListFile(Sink &&sink, const QTextDocument &document)
{
    ChunkedWriter<Sink> writer(sink);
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

void WriteList(int fd, const QTextDocument &document)
{
    if (!WriteListFile([fd](std::string_view bytes) { return file::WriteAll(fd, bytes); }, document))
        ThrowFailedToSave();
}

void Sync(int fd)
{
    if (file::CallsNow().fsync(fd) != 0)
        ThrowFailedToSave();
}

// The new name is made: its folder is flushed, or the name may not
// survive a power cut.
void FlushFolder(const file::Place &place)
{
    if (!file::SyncFolder(place))
        ThrowFailedToSave();
}

[[noreturn]] void Fail()
{
    throw file::SystemError{errno};
}

bool InOurGroups(gid_t group)
{
    if (group == ::getegid())
        return true;
    std::vector<gid_t> groups(std::size_t(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(std::size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// The attributes that a new file of ours can be given as they were.
bool Reproducible(std::string_view attribute)
{
    return attribute.starts_with("user.") || attribute == "system.posix_acl_access";
}

// What decides how a file that is there gets the list, read from the file
// once it is open for writing, so that they hold for the file written.
struct Facts {
    bool regular;            // a FIFO or a device has no content to replace
    bool otherNames;         // further hard links would keep the old content
    bool ownerKept;          // a new file of ours can be given its owner and group
    bool attributesKept;     // and its extended attributes, its ACL among them
    bool folderTakesNewFile; // the folder lets us add a name and replace this one
};

// Root stands in for the capabilities that pass the owner's checks.
// Attributes that could not be read cannot be copied either.
Facts FactsOf(const file::Place &place, const struct stat &target,
              const std::optional<std::vector<file::Attribute>> &attributes)
{
    const uid_t me = ::geteuid();
    const bool privileged = me == 0;
    const struct stat &folder = place.folderStat;
    const bool sticky = folder.st_mode & S_ISVTX;
    return {
        .regular = S_ISREG(target.st_mode),
        .otherNames = target.st_nlink > 1,
        .ownerKept = privileged || (target.st_uid == me && InOurGroups(target.st_gid)),
        .attributesKept = attributes && std::all_of(attributes->begin(), attributes->end(), [](const file::Attribute &a) {
                              return Reproducible(a.name);
                          }),
        .folderTakesNewFile = ::faccessat(place.folder.get(), ".", W_OK | X_OK, AT_EACCESS) == 0
                              && (!sticky || privileged || target.st_uid == me || folder.st_uid == me),
    };
}

enum class Route { ReplaceWhole, InPlace };

// A new file takes the old one's place only where it can be the same file
// in all but its content; anywhere else the old one is written itself.
Route RouteFor(const Facts &f)
{
    if (f.regular && !f.otherNames && f.ownerKept && f.attributesKept && f.folderTakesNewFile)
        return Route::ReplaceWhole;
    return Route::InPlace;
}

// Written whole before it gets its name: a failure leaves no file.
void CreateNew(const file::Place &place, const QTextDocument &document)
{
    file::CallsNow().routeChosen();
    file::NewFile made(place, 0666);
    WriteList(made.fd(), document);
    Sync(made.fd());
    made.linkAsNew();
    FlushFolder(place);
}

// A failure leaves the old file as it was.
void ReplaceWhole(const file::Place &place, int target, const struct stat &old,
                  const std::vector<file::Attribute> &attributes, const QTextDocument &document)
{
    file::NewFile made(place, 0600);
    WriteList(made.fd(), document);
    // The owner before the mode, which a change of owner would strip of
    // set-user-ID and set-group-ID; the ACL after the mode, which holds it.
    struct stat now;
    if (::fstat(made.fd(), &now) != 0)
        Fail();
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(made.fd(), old.st_uid, old.st_gid) != 0)
        Fail();
    if (::fchmod(made.fd(), old.st_mode & 07777) != 0)
        Fail();
    file::SetAttributes(made.fd(), attributes, Reproducible);
    Sync(made.fd());
    made.replace(target, old);
    FlushFolder(place);
}

// Truncated, then written: a failure leaves what was written so far.
void WriteInPlace(int target, const struct stat &old, const QTextDocument &document)
{
    if (::fcntl(target, F_SETFL, ::fcntl(target, F_GETFL) & ~O_NONBLOCK) != 0)
        Fail();
    const bool regular = S_ISREG(old.st_mode);
    if (regular && ::ftruncate(target, 0) != 0)
        Fail();
    WriteList(target, document);
    if (regular)
        Sync(target);
    // Writing takes set-user-ID and set-group-ID off a file for all but
    // root; its owner may put them back.
    struct stat now;
    if (regular && old.st_uid == ::geteuid() && ::fstat(target, &now) == 0 && now.st_mode != old.st_mode)
        ::fchmod(target, old.st_mode & 07777);
}

void Save(const file::Place &place, const QTextDocument &document)
{
    if (!place.exists)
        return CreateNew(place, document);
    // O_NONBLOCK: a FIFO with no reader fails at once instead of hanging.
    const file::Fd target(file::CallsNow().openat(place.folder.get(), place.name.c_str(),
                                                  O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0));
    if (target.get() < 0)
        Fail();
    struct stat old;
    if (::fstat(target.get(), &old) != 0)
        Fail();
    std::optional<std::vector<file::Attribute>> attributes;
    try {
        attributes = file::AttributesOf(target.get());
    } catch (const file::SystemError &) {
    }
    const Route route = RouteFor(FactsOf(place, old, attributes));
    file::CallsNow().routeChosen();
    if (route == Route::ReplaceWhole)
        ReplaceWhole(place, target.get(), old, *attributes, document);
    else
        WriteInPlace(target.get(), old, document);
}

} // namespace

QByteArray ListFileBytes(const QTextDocument &document)
{
    QByteArray bytes;
    WriteListFile(
        [&](std::string_view chunk) {
            bytes.append(chunk.data(), qsizetype(chunk.size()));
            return true;
        },
        document);
    return bytes;
}

void SaveListFile(const QString &fileName, const QTextDocument &document)
{
    try {
        Save(file::Resolve(QFile::encodeName(fileName).toStdString()), document);
    } catch (const file::SystemError &e) {
        ThrowCannotCreate(fileName, qt_error_string(e.code));
    } catch (const file::ChangedMeanwhile &) {
        ThrowCannotCreate(fileName, QStringLiteral("It was changed by another program during the save"));
    }
}
