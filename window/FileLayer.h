#pragma once

// The few POSIX calls a save is made of, named relative to an open folder
// so that what was checked is what gets written; plain C++, no Qt.

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

namespace file {

// A system call failed with this errno.
struct SystemError {
    int code;
};

// The file at the name changed between the checks and the replacement.
struct ChangedMeanwhile {
};

// Throws SystemError for `code`.
[[noreturn]] void Fail(int code = errno);

// An open descriptor, closed when it goes.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd &&other) noexcept : fd_(other.release()) {}
    Fd &operator=(Fd &&other) noexcept;
    ~Fd();

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// The calls whose failures are hard to cause. Tests put faults in their
// place, or watch them, through CallsInEffect.
class Calls
{
public:
    virtual ~Calls() = default;
    virtual int openat(int folder, const char *name, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void *data, std::size_t size);
    virtual int fsync(int fd);
    virtual int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags);
    virtual int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags);
    virtual int unlinkat(int folder, const char *name, int flags);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fstatfs(int fd, struct statfs *st);
    // The route is chosen and nothing is written yet.
    virtual void routeChosen() {}
};

Calls &CallsNow();

// Puts `calls` in effect for as long as it lives.
class CallsInEffect
{
public:
    explicit CallsInEffect(Calls &calls);
    ~CallsInEffect();
    CallsInEffect(const CallsInEffect &) = delete;
    CallsInEffect &operator=(const CallsInEffect &) = delete;

private:
    Calls *before_;
};

// What a path names, found link by link as the kernel would, but with the
// rule for links in sticky world-writable folders always applied.
struct Place {
    Fd folder; // O_PATH, holding `name`
    struct stat folderStat;
    std::string name;
    bool exists = false;
    struct stat named; // what stood at the name when it was found, if anything
};

// Throws SystemError: ENOENT for a missing folder, EISDIR for a folder,
// ELOOP past 40 links, EACCES for a link that may not be followed.
Place Resolve(std::string_view path);

struct Attribute {
    std::string name;
    std::string value;
};

// The extended attributes of an open file (a POSIX ACL is one); throws
// SystemError when they cannot all be read.
std::vector<Attribute> AttributesOf(int fd);

// Gives the file exactly `attributes` of the names `ours` takes (those it
// got from its folder at creation go); throws SystemError.
void SetAttributes(int fd, const std::vector<Attribute> &attributes, bool (*ours)(std::string_view name));

// Writes all of `bytes`, through writes that may be partial; false with
// errno set when one fails. A reader that went away gives EPIPE, not the
// signal that would end the program.
bool WriteAll(int fd, std::string_view bytes);

// A file with no name yet in `folder`, for a new file or a replacement;
// throws SystemError.
class NewFile
{
public:
    NewFile(const Place &place, mode_t mode);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    int fd() const { return fd_.get(); }
    // Where a file can be named only by replacing what may stand there
    // (no RENAME_NOREPLACE, no hard links: FAT and exFAT through FUSE),
    // it takes the place's name at once, with O_EXCL, while still empty;
    // the name goes again if linkAsNew is not reached. For a new file only.
    void claimNameIfNoOtherWay();
    // Gives it the place's name, which must still be free.
    void linkAsNew();
    // Puts it at the place's name, through a temporary name beside it,
    // once the file standing there has proved to be `old` with the owner,
    // mode and links it had when the checks were made on `checked`; puts
    // things back and throws ChangedMeanwhile when it is not.
    void replace(int old, const struct stat &checked);

private:
    void nameTemporarily();
    // Throws ChangedMeanwhile when another file has taken the temporary name.
    void keepTemporaryOurs(const struct stat &made);
    void dropTemporaryName();
    // Renames or links the empty temporary to learn whether it can be.
    bool namesWithoutReplacing();

    const Place &place_;
    mode_t mode_;
    Fd fd_;
    bool anonymous_ = false; // O_TMPFILE: no name until linked
    std::string temporary_;  // its name while it has one
    bool claimed_ = false;   // it holds the place's name, not yet for good
};

// Flushes the place's folder, where `file` was just given a name; false
// with errno set when that fails. A folder we may not read cannot be
// opened for it: its whole file system is flushed instead.
bool SyncFolder(const Place &place, int file);

// Whether this process has the capability (CAP_CHOWN, ...) in effect.
bool HasCapability(int capability);

// The place's folder's flags (FS_APPEND_FL, ...), or none when they cannot
// be read.
unsigned FolderFlags(const Place &place);

// Whether an open file is mounted where it stands, as a bind mount.
bool IsMountPoint(int fd);

// Whether the open file's file system may show other owners and modes
// than it stores: a FUSE daemon (bindfs --perms, --force-user) decides
// what a stat says and what a chmod or chown does underneath.
bool MayRemapOwners(int fd);

// Whether the open file's file system is an overlay, whose copy-up on the
// first opening for writing makes a lower file a new one of its own.
bool IsOverlay(int fd);

} // namespace file
