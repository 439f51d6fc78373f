#pragma once

// What a save test makes on the file system for its target, and the
// faults it puts into the file layer's calls.

#include "FileLayer.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <thread>
#include <utility>

// A command run to its end; true when it succeeded.
bool Run(const QString &program, const QStringList &arguments);

// A change to the system made by a command (a file's flag, a mount), and
// undone by another when it goes; such changes bind even root.
class Undone
{
public:
    Undone(const QString &program, const QStringList &arguments, const QString &undoProgram,
           const QStringList &undoArguments)
        : undoProgram_(undoProgram), undoArguments_(undoArguments)
    {
        done_ = Run(program, arguments);
    }
    ~Undone()
    {
        if (done_)
            Run(undoProgram_, undoArguments_);
    }
    Undone(const Undone &) = delete;
    Undone &operator=(const Undone &) = delete;
    bool done() const { return done_; }

private:
    QString undoProgram_;
    QStringList undoArguments_;
    bool done_ = false;
};

// A file's or folder's flag (chattr: i immutable, a append only).
std::shared_ptr<Undone> FileFlag(const QString &path, char flag);
// A bind mount of one file over another.
std::shared_ptr<Undone> BindMount(const QString &from, const QString &onto);

// A limit on the size of the files this process writes, while it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &before_); }

private:
    rlimit before_;
};

// Who saves: this process, or a child of it that drops to an ordinary user
// (uid and gid 65534) before it starts its window, so that permission
// bits mean the same whether or not the suite runs as root.
enum class Saver { Self, Nobody };
constexpr uid_t NobodyId = 65534;
constexpr uid_t OtherId = 1234; // neither the saver nor root
constexpr uid_t SaverId = uid_t(-1);

// What stands at a path, not following a link: its type (0 for nothing),
// owner, group, mode and links.
struct Node {
    mode_t type = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    nlink_t links = 0;
};

Node NodeAt(const QString &path);
// The file a path leads to, following links; 0 for none.
ino_t InodeAt(const QString &path);
// The extended attributes of the file a path leads to (its ACL among
// them), as "name=value" lines.
QStringList AttributesAt(const QString &path);

bool SetOwnerAndMode(const QString &path, uid_t owner, mode_t mode);
QString MakeFolder(const QString &in, mode_t mode, uid_t owner = 0, const QString &name = QStringLiteral("folder"));
QString MakeFile(const QString &path, mode_t mode, uid_t owner, const QByteArray &content = "old\r\n");
QString MakeLink(const QString &path, const QString &to, uid_t owner);
QString MakeFifo(const QString &path);
// A second name for a file; empty when it cannot be made.
QString WithSecondName(const QString &path, const QString &other);
// Another file, "planted\r\n", put at `path` by a rename.
void PlantOver(const QString &dir, const QString &path);
// A path of exactly `length` bytes in `dir` that ends in ".txt", its
// folders made.
QString PathOfLength(const QString &dir, int length);

// A save target made for one case. A FIFO's reader is held open here, or
// by a thread that reads a little and then stops; `content` is the file
// whose content tells the outcome, when it is not the target itself.
struct Target {
    Target(QString at = {}) : path(std::move(at)) {}
    QString path;
    int reader = -1;
    std::shared_ptr<std::thread> stopsEarly;
    QString content;
    std::shared_ptr<void> keep; // what must outlive the save, such as a mount
    QString skip;               // why this machine cannot make it
};

Target Skipped(const QString &why);
Target WithReader(const QString &path);
// A file of "old\r\n" on a tmpfs of its own in `dir`, which stays mounted
// as long as the target; mounting needs root.
Target OnTmpfs(const QString &dir, const QString &options, bool readOnly = false);

// A file system of `type` ("exfat", "vfat") in a small image in `dir`,
// mounted through its FUSE driver (exfat-fuse, fusefat) as long as the
// target lives; the target is fs/list.txt, made as "old\r\n" when `made`.
// Needs root, /dev/fuse and the driver, or it is skipped.
Target OnFuseImage(const QString &dir, const QString &type, bool made);
// real/list.txt, of `owner` and `mode`, seen through a bindfs mount of
// real/ on view/ with `options`: the target is the file seen, its content
// the real one.
Target ThroughBindfs(const QString &dir, const QStringList &options, uid_t owner, mode_t mode);
// A btrfs of its own on a loop device, mounted in `dir` as long as the
// target lives; the target is the folder it is mounted on. Needs root and
// mkfs.btrfs (btrfs-progs).
Target BtrfsFolder(const QString &dir);
// list.txt with a second name, other.txt, in the lower layer of an
// overlay mounted in `dir`; the target is list.txt seen through it.
Target InOverlay(const QString &dir);

// Passes each call on, but ends the process with SIGKILL, as kill -9
// would, in place of call number `killAt` (counted from 1).
class KillingCalls : public file::Calls
{
public:
    explicit KillingCalls(int killAt) : killAt_(killAt) {}

    int openat(int folder, const char *name, int flags, mode_t mode) override
    {
        return count(), file::Calls::openat(folder, name, flags, mode);
    }
    ssize_t write(int fd, const void *data, std::size_t size) override
    {
        return count(), file::Calls::write(fd, data, size);
    }
    int fsync(int fd) override { return count(), file::Calls::fsync(fd); }
    int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags) override
    {
        return count(), file::Calls::linkat(fromFolder, from, toFolder, to, flags);
    }
    int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags) override
    {
        return count(), file::Calls::renameat2(fromFolder, from, toFolder, to, flags);
    }
    int unlinkat(int folder, const char *name, int flags) override
    {
        return count(), file::Calls::unlinkat(folder, name, flags);
    }
    int fchmod(int fd, mode_t mode) override { return count(), file::Calls::fchmod(fd, mode); }
    int fstatfs(int fd, struct statfs *st) override { return count(), file::Calls::fstatfs(fd, st); }

private:
    void count()
    {
        if (++calls_ == killAt_)
            ::raise(SIGKILL);
    }
    int killAt_;
    int calls_ = 0;
};

// Faults and changes put into the file layer's calls, for a save made in
// this process; it also notes whether a name made is followed by a flush
// of its folder.
class FaultyCalls : public file::Calls
{
public:
    int creationError = 0; // making the new file fails with it
    int syncError = 0;     // flushing a file fails with it
    // A file system such as FAT through FUSE: no O_TMPFILE, no renameat2
    // flags (EINVAL), no hard links (EPERM).
    bool noTmpfile = false, noRenameFlags = false;
    int linkError = 0;
    int chmodError = 0;       // fchmod fails with it
    bool chmodIgnored = false; // fchmod succeeds but changes nothing
    long fileSystemType = 0;   // what fstatfs says the file system is
    std::function<void()> meanwhile, duringWrite;
    bool named = false;
    bool namedSinceFolderSync = false;

    int openat(int folder, const char *name, int flags, mode_t mode) override
    {
        const bool tmpfile = (flags & O_TMPFILE) == O_TMPFILE;
        if ((tmpfile || (flags & O_CREAT)) && creationError)
            return Failed(creationError);
        if (tmpfile && noTmpfile)
            return Failed(EOPNOTSUPP);
        const int fd = file::Calls::openat(folder, name, flags, mode);
        return (flags & O_CREAT) ? noteNaming(fd) : fd;
    }
    int fchmod(int fd, mode_t mode) override
    {
        if (chmodError)
            return Failed(chmodError);
        return chmodIgnored ? 0 : file::Calls::fchmod(fd, mode);
    }
    int fstatfs(int fd, struct statfs *st) override
    {
        const int result = file::Calls::fstatfs(fd, st);
        if (result == 0 && fileSystemType)
            st->f_type = fileSystemType;
        return result;
    }
    int fsync(int fd) override
    {
        struct stat st;
        const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        if (!folder && syncError)
            return Failed(syncError);
        const int result = file::Calls::fsync(fd);
        if (folder && result == 0)
            namedSinceFolderSync = false;
        return result;
    }
    ssize_t write(int fd, const void *data, std::size_t size) override
    {
        const ssize_t written = file::Calls::write(fd, data, size);
        if (written > 0 && duringWrite)
            std::exchange(duringWrite, nullptr)();
        return written;
    }
    int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags) override
    {
        if (linkError)
            return Failed(linkError);
        return noteNaming(file::Calls::linkat(fromFolder, from, toFolder, to, flags));
    }
    int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags) override
    {
        if (flags && noRenameFlags)
            return Failed(EINVAL);
        return noteNaming(file::Calls::renameat2(fromFolder, from, toFolder, to, flags));
    }
    void routeChosen() override
    {
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
    }

private:
    static int Failed(int error)
    {
        errno = error;
        return -1;
    }
    int noteNaming(int result)
    {
        if (result >= 0)
            named = namedSinceFolderSync = true;
        return result;
    }
};
