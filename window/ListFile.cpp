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
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Returns the number of bytes written.
off_t WriteList(int fd, const QTextDocument &document)
{
    off_t written = 0;
    if (!WriteListFile(
            [fd, &written](std::string_view bytes) {
                written += off_t(bytes.size());
                return file::WriteAll(fd, bytes);
            },
            document))
        ThrowFailedToSave();
    return written;
}

void Sync(int fd)
{
    if (file::CallsNow().fsync(fd) != 0)
        ThrowFailedToSave();
}

// The new name is made: its folder is flushed, or the name may not
// survive a power cut.
void FlushFolder(const file::Place &place, int file)
{
    if (!file::SyncFolder(place, file))
        ThrowFailedToSave();
}

// What passes the owner's checks on another's file: root has it, but not
// always all of it (in a container, say).
bool Privileged()
{
    static const bool privileged
        = file::HasCapability(CAP_CHOWN) && file::HasCapability(CAP_FOWNER) && file::HasCapability(CAP_FSETID);
    return privileged;
}

// The attributes that a new file of ours can be given as they were.
bool Reproducible(std::string_view attribute)
{
    static const bool admin = file::HasCapability(CAP_SYS_ADMIN), setfcap = file::HasCapability(CAP_SETFCAP);
    return attribute.starts_with("user.") || attribute == "system.posix_acl_access"
        || (admin && attribute.starts_with("trusted.")) || (setfcap && attribute == "security.capability");
}

// What decides how a file that is there gets the list, read from the file
// once it is open for writing, so that they hold for the file written.
struct Facts {
    bool regular;            // a FIFO or a device has no content to replace
    bool otherNames;         // further hard links would keep the old content
    bool mounted;            // a bind mount cannot be renamed over
    bool ownerKept;          // a new file of ours can be given its owner and group
    bool attributesKept;     // and its extended attributes, its ACL among them
    bool folderTakesNewFile; // the folder lets us add a name and replace this one
    bool remapped;           // what a stat shows may not be what is stored
};

// Attributes that could not be read cannot be copied either.
Facts FactsOf(const file::Place &place, int fd, const struct stat &target,
              const std::optional<std::vector<file::Attribute>> &attributes)
{
    const uid_t me = ::geteuid();
    const bool privileged = Privileged();
    const struct stat &folder = place.folderStat;
    const bool sticky = folder.st_mode & S_ISVTX;
    return {
        .regular = S_ISREG(target.st_mode),
        .otherNames = target.st_nlink > 1,
        .mounted = file::IsMountPoint(fd),
        .ownerKept = privileged
                     || (target.st_uid == me && (target.st_gid == ::getegid() || ::group_member(target.st_gid))),
        .attributesKept = attributes && std::all_of(attributes->begin(), attributes->end(), [](const file::Attribute &a) {
                              return Reproducible(a.name);
                          }),
        .folderTakesNewFile = ::faccessat(place.folder.get(), ".", W_OK | X_OK, AT_EACCESS) == 0
                              && !(file::FolderFlags(place) & (FS_APPEND_FL | FS_IMMUTABLE_FL))
                              && (!sticky || privileged || target.st_uid == me || folder.st_uid == me),
        .remapped = file::MayRemapOwners(fd),
    };
}

enum class Route { ReplaceWhole, InPlace };

struct SplitFromOtherNames {
};

// A new file takes the old one's place only where it can be the same file
// in all but its content; anywhere else the old one is written itself.
// Where the owner and mode shown may not be the ones stored, giving them
// to a new file could change the real ones (bindfs --perms=a+rw would
// make it 0666), or leave set-ID bits on a file of another owner.
Route RouteFor(const Facts &f)
{
    if (f.regular && !f.otherNames && !f.mounted && f.ownerKept && f.attributesKept && f.folderTakesNewFile
        && !f.remapped)
        return Route::ReplaceWhole;
    return Route::InPlace;
}

// Written whole before it gets its name: a failure leaves no file.
void CreateNew(const file::Place &place, const QTextDocument &document)
{
    file::NewFile made(place, 0666);
    made.claimNameIfNoOtherWay();
    WriteList(made.fd(), document);
    Sync(made.fd());
    made.linkAsNew();
    FlushFolder(place, made.fd());
}

// The owner before the mode, which a change of owner would strip of
// set-user-ID and set-group-ID; the ACL after the mode, which holds it.
void TakeOn(int fd, const struct stat &old, const std::vector<file::Attribute> &attributes)
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        file::Fail();
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        file::Fail();
    if (file::CallsNow().fchmod(fd, old.st_mode & 07777) != 0)
        file::Fail();
    file::SetAttributes(fd, attributes, Reproducible);
}

// Whether the empty new file took on what the old one has: a file system
// may refuse it (fusefat: ENOSYS) or store less than it was given.
bool TookOn(int fd, const struct stat &old, const std::vector<file::Attribute> &attributes)
{
    try {
        TakeOn(fd, old, attributes);
    } catch (const file::SystemError &e) {
        if (e.code == ENOSYS || e.code == EOPNOTSUPP || e.code == EPERM || e.code == EINVAL)
            return false;
        throw;
    }
    struct stat now;
    if (::fstat(fd, &now) != 0)
        file::Fail();
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid && now.st_mode == old.st_mode;
}

// A failure leaves the old file as it was. False, with nothing written,
// where a new file cannot be what the old one is.
bool ReplaceWhole(const file::Place &place, int target, const struct stat &old,
                  const std::vector<file::Attribute> &attributes, const QTextDocument &document)
{
    file::NewFile made(place, 0600);
    if (!TookOn(made.fd(), old, attributes))
        return false;
    WriteList(made.fd(), document);
    // Writing takes set-ID bits off for a writer without CAP_FSETID, and
    // file capabilities for all.
    TakeOn(made.fd(), old, attributes);
    Sync(made.fd());
    made.replace(target, old);
    FlushFolder(place, made.fd());
    return true;
}

// Truncated, then written: a failure leaves what was written so far. A
// file that another program wrote or moved meanwhile holds the two
// writes mixed, or is not the one at the name: that is said.
void WriteInPlace(const file::Place &place, int target, const struct stat &old,
                  const std::optional<std::vector<file::Attribute>> &attributes, bool remapped,
                  const QTextDocument &document)
{
    if (::fcntl(target, F_SETFL, ::fcntl(target, F_GETFL) & ~O_NONBLOCK) != 0)
        file::Fail();
    const bool regular = S_ISREG(old.st_mode);
    if (regular && ::ftruncate(target, 0) != 0)
        file::Fail();
    const off_t written = WriteList(target, document);
    if (!regular)
        return;
    // Writing takes set-user-ID and set-group-ID off a file for all but
    // root, and file capabilities for all: where we may, they go back;
    // not where the mode shown may not be the one stored.
    struct stat now;
    if (!remapped && old.st_uid == ::geteuid() && ::fstat(target, &now) == 0 && now.st_mode != old.st_mode)
        file::CallsNow().fchmod(target, old.st_mode & 07777);
    for (const file::Attribute &a : attributes ? *attributes : std::vector<file::Attribute>()) {
        if (::fgetxattr(target, a.name.c_str(), nullptr, 0) < 0 && errno == ENODATA)
            ::fsetxattr(target, a.name.c_str(), a.value.data(), a.value.size(), 0);
    }
    Sync(target);
    struct stat named;
    if (::fstat(target, &now) != 0 || now.st_size != written
        || ::fstatat(place.folder.get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0
        || named.st_dev != now.st_dev || named.st_ino != now.st_ino)
        throw file::ChangedMeanwhile{};
}

// A lease another program holds (a file server, an indexer) is waited for.
int OpenTarget(const file::Place &place)
{
    // O_NONBLOCK: a FIFO with no reader fails at once instead of hanging.
    constexpr int flags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    const int fd = file::CallsNow().openat(place.folder.get(), place.name.c_str(), flags | O_NONBLOCK, 0);
    if (fd >= 0 || errno != EWOULDBLOCK)
        return fd;
    return file::CallsNow().openat(place.folder.get(), place.name.c_str(), flags, 0);
}

void Save(const file::Place &place, const QTextDocument &document)
{
    if (!place.exists) {
        file::CallsNow().routeChosen();
        return CreateNew(place, document);
    }
    const file::Fd target(OpenTarget(place));
    if (target.get() < 0)
        file::Fail();
    struct stat old;
    if (::fstat(target.get(), &old) != 0)
        file::Fail();
    std::optional<std::vector<file::Attribute>> attributes;
    try {
        attributes = file::AttributesOf(target.get());
    } catch (const file::SystemError &) {
    }
    // Overlayfs copies a lower file up when it is first opened for
    // writing, as a file of its own: its other names keep the old one.
    if (place.named.st_nlink > 1 && (place.named.st_ino != old.st_ino || old.st_nlink < place.named.st_nlink)
        && file::IsOverlay(target.get()))
        throw SplitFromOtherNames{};
    const Facts facts = FactsOf(place, target.get(), old, attributes);
    file::CallsNow().routeChosen();
    if (RouteFor(facts) == Route::ReplaceWhole && ReplaceWhole(place, target.get(), old, *attributes, document))
        return;
    WriteInPlace(place, target.get(), old, attributes, facts.remapped, document);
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
    } catch (const SplitFromOtherNames &) {
        ThrowCannotCreate(fileName, QStringLiteral("The overlay file system made it a file of its own when it was "
                                                   "opened, apart from its other names, which keep the old content; "
                                                   "nothing was written"));
    }
}
