#include "FileLayer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <deque>
#include <random>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace file {

void Fail(int code)
{
    throw SystemError{code};
}

Fd &Fd::operator=(Fd &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Fd::~Fd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int Calls::openat(int folder, const char *name, int flags, mode_t mode)
{
    return ::openat(folder, name, flags, mode);
}

ssize_t Calls::write(int fd, const void *data, std::size_t size)
{
    return ::write(fd, data, size);
}

int Calls::fsync(int fd)
{
    return ::fsync(fd);
}

int Calls::linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

int Calls::renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags)
{
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}

int Calls::unlinkat(int folder, const char *name, int flags)
{
    return ::unlinkat(folder, name, flags);
}

int Calls::fchmod(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}

int Calls::fstatfs(int fd, struct statfs *st)
{
    return ::fstatfs(fd, st);
}

namespace {

Calls systemCalls;
Calls *inEffect = &systemCalls;

Fd Open(int folder, const char *name, int flags, mode_t mode = 0)
{
    const int fd = CallsNow().openat(folder, name, flags | O_CLOEXEC, mode);
    if (fd < 0)
        Fail();
    return Fd(fd);
}

struct stat StatOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        Fail();
    return st;
}

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// What a replacement must find still true of the file it replaces: its
// owner, mode and names, and its content by size and time.
bool AsChecked(const struct stat &now, const struct stat &checked)
{
    return SameFile(now, checked) && now.st_uid == checked.st_uid && now.st_gid == checked.st_gid
        && now.st_mode == checked.st_mode && now.st_nlink == checked.st_nlink && now.st_size == checked.st_size
        && SameTime(now.st_mtim, checked.st_mtim);
}

// And its attributes too, by the change time, which a rename also moves.
bool UntouchedSince(const struct stat &now, const struct stat &checked)
{
    return AsChecked(now, checked) && SameTime(now.st_ctim, checked.st_ctim);
}

bool NameHolds(int folder, const char *name, const struct stat &file)
{
    struct stat named;
    return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, file);
}

// fs.protected_symlinks: in a sticky folder that everyone may write, a
// link planted by another user is not followed. Applied whatever the
// system's setting, since a save follows the link to overwrite.
bool MayFollow(const struct stat &folder, const struct stat &link)
{
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

std::string LinkTarget(int folder, const char *name)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name, target.data(), target.size());
        if (n < 0)
            Fail();
        if (std::size_t(n) < target.size()) {
            target.resize(std::size_t(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// The names of a path in order; empty ones say nothing.
std::deque<std::string> NamesOf(std::string_view path)
{
    std::deque<std::string> names;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view name = path.substr(start, end - start);
        if (!name.empty())
            names.emplace_back(name);
        start = end + 1;
    }
    return names;
}

void EnterFolder(Place &place, int from, const char *name)
{
    place.folder = Open(from, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    place.folderStat = StatOf(place.folder.get());
}

// Lists the names of extended attributes, or the value of one, through
// calls that take a buffer and say how much they would need.
template <typename Get>
std::string Sized(Get &&get)
{
    std::string buffer;
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            Fail();
        buffer.resize(std::size_t(size));
        const ssize_t got = get(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(std::size_t(got));
            return buffer;
        }
        if (errno != ERANGE) // it grew meanwhile
            Fail();
    }
}

std::vector<std::string> AttributeNames(int fd)
{
    std::string list;
    try {
        list = Sized([fd](char *buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); });
    } catch (const SystemError &e) {
        if (e.code == ENOTSUP)
            return {};
        throw;
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size(); at += names.back().size() + 1)
        names.emplace_back(list.c_str() + at);
    return names;
}

// Holds SIGPIPE and SIGXFSZ back while it lives and takes those that
// writes raised meanwhile, so that a reader that went away is an EPIPE and
// a file past the size limit an EFBIG.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        for (int i = 0; i < Count; ++i)
            pendingBefore_[i] = Pending(Signals[i]);
        sigemptyset(&held_);
        for (int signal : Signals)
            sigaddset(&held_, signal);
        pthread_sigmask(SIG_BLOCK, &held_, &before_);
    }
    ~SignalsHeld()
    {
        const int error = errno;
        for (int i = 0; i < Count; ++i) {
            if (pendingBefore_[i] || !Pending(Signals[i]))
                continue;
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, Signals[i]);
            const timespec none{};
            while (sigtimedwait(&one, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
        errno = error;
    }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    static constexpr int Count = 2;
    static constexpr int Signals[Count] = {SIGPIPE, SIGXFSZ};

    static bool Pending(int signal)
    {
        sigset_t pending;
        return sigpending(&pending) == 0 && sigismember(&pending, signal) == 1;
    }

    sigset_t held_, before_;
    bool pendingBefore_[Count] = {};
};

// Short, so that it fits in any folder beside any name.
std::string TemporaryName()
{
    static std::mt19937 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = ".typonaut-";
    for (int i = 0; i < 6; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

constexpr int Attempts = 100;

std::string ProcPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

Calls &CallsNow()
{
    return *inEffect;
}

CallsInEffect::CallsInEffect(Calls &calls) : before_(std::exchange(inEffect, &calls)) {}

CallsInEffect::~CallsInEffect()
{
    inEffect = before_;
}

Place Resolve(std::string_view path)
{
    if (path.empty())
        Fail(ENOENT);
    constexpr int MaxLinks = 40; // as the kernel allows
    std::deque<std::string> rest = NamesOf(path);
    bool mustBeFolder = path.back() == '/';
    Place place;
    EnterFolder(place, AT_FDCWD, path.front() == '/' ? "/" : ".");
    for (int links = 0; !rest.empty();) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        const bool last = rest.empty();
        if (name == ".")
            continue; // in the folder it stands for, which is one
        if (name == "..") {
            EnterFolder(place, place.folder.get(), "..");
            continue;
        }
        struct stat st;
        if (::fstatat(place.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !last || mustBeFolder)
                Fail(errno == ENOENT && last ? EISDIR : errno);
            place.name = name;
            return place;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!MayFollow(place.folderStat, st))
                Fail(EACCES);
            if (++links > MaxLinks)
                Fail(ELOOP);
            const std::string target = LinkTarget(place.folder.get(), name.c_str());
            if (target.empty())
                Fail(ENOENT);
            if (target.front() == '/')
                EnterFolder(place, AT_FDCWD, "/");
            if (last && target.back() == '/')
                mustBeFolder = true;
            std::deque<std::string> names = NamesOf(target);
            rest.insert(rest.begin(), names.begin(), names.end());
            continue;
        }
        if (last) {
            if (S_ISDIR(st.st_mode))
                Fail(EISDIR);
            if (mustBeFolder)
                Fail(ENOTDIR);
            place.name = name;
            place.exists = true;
            place.named = st;
            return place;
        }
        if (!S_ISDIR(st.st_mode))
            Fail(ENOTDIR);
        EnterFolder(place, place.folder.get(), name.c_str());
    }
    Fail(EISDIR); // "/", "." or "a/..": the path names a folder
}

std::vector<Attribute> AttributesOf(int fd)
{
    std::vector<Attribute> attributes;
    for (std::string &name : AttributeNames(fd)) {
        std::string value = Sized([fd, &name](char *buffer, std::size_t size) {
            return ::fgetxattr(fd, name.c_str(), buffer, size);
        });
        attributes.push_back({std::move(name), std::move(value)});
    }
    return attributes;
}

void SetAttributes(int fd, const std::vector<Attribute> &attributes, bool (*ours)(std::string_view name))
{
    for (const std::string &name : AttributeNames(fd)) {
        const bool kept = std::any_of(attributes.begin(), attributes.end(),
                                      [&](const Attribute &a) { return a.name == name; });
        if (ours(name) && !kept && ::fremovexattr(fd, name.c_str()) != 0)
            Fail();
    }
    for (const Attribute &a : attributes) {
        if (::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0) != 0)
            Fail();
    }
}

bool WriteAll(int fd, std::string_view bytes)
{
    SignalsHeld held;
    while (!bytes.empty()) {
        const ssize_t n = CallsNow().write(fd, bytes.data(), bytes.size());
        if (n == 0)
            errno = EIO; // no progress, and none to come
        if (n == 0 || (n < 0 && errno != EINTR))
            return false;
        if (n > 0)
            bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

NewFile::NewFile(const Place &place, mode_t mode) : place_(place), mode_(mode)
{
    // Nameless until it is whole: nothing half written is ever seen under
    // a name, and a crash leaves nothing behind. Naming it later needs
    // /proc; file systems without O_TMPFILE get a temporary name at once.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = CallsNow().openat(place.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) {
            fd_ = Fd(fd);
            anonymous_ = true;
            return;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR)
            Fail();
    }
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::string name = TemporaryName();
        const int fd = CallsNow().openat(place.folder.get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) {
            fd_ = Fd(fd);
            temporary_ = std::move(name);
            return;
        }
        if (errno != EEXIST)
            Fail();
    }
    Fail(EEXIST);
}

NewFile::~NewFile()
{
    dropTemporaryName();
    if (claimed_) {
        // Unless another has put a file there meanwhile.
        struct stat made;
        if (::fstat(fd(), &made) == 0 && NameHolds(place_.folder.get(), place_.name.c_str(), made))
            CallsNow().unlinkat(place_.folder.get(), place_.name.c_str(), 0);
    }
}

bool NewFile::namesWithoutReplacing()
{
    if (anonymous_)
        return true; // linked from /proc, which never replaces
    Calls &calls = CallsNow();
    const int folder = place_.folder.get();
    keepTemporaryOurs(StatOf(fd()));
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::string name = TemporaryName();
        if (calls.renameat2(folder, temporary_.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
            temporary_ = std::move(name);
            return true;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL)
            Fail();
        if (calls.linkat(folder, temporary_.c_str(), folder, name.c_str(), 0) == 0) {
            calls.unlinkat(folder, name.c_str(), 0);
            return true;
        }
        if (errno == EEXIST)
            continue;
        if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EMLINK)
            return false;
        Fail();
    }
    Fail(EEXIST);
}

void NewFile::claimNameIfNoOtherWay()
{
    if (namesWithoutReplacing())
        return;
    // A new file has no old content to lose; a failure takes the name
    // back, and only a crash leaves it with part of the list.
    Fd named = Open(place_.folder.get(), place_.name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW, mode_);
    claimed_ = true;
    fd_ = std::move(named);
    dropTemporaryName();
}

void NewFile::linkAsNew()
{
    Calls &calls = CallsNow();
    const int folder = place_.folder.get();
    const char *name = place_.name.c_str();
    if (claimed_) {
        if (!NameHolds(folder, name, StatOf(fd()))) {
            claimed_ = false; // not ours to remove
            throw ChangedMeanwhile{};
        }
        claimed_ = false;
        return;
    }
    if (anonymous_) {
        if (calls.linkat(AT_FDCWD, ProcPath(fd()).c_str(), folder, name, AT_SYMLINK_FOLLOW) != 0)
            Fail();
        anonymous_ = false;
        return;
    }
    const struct stat made = StatOf(fd());
    keepTemporaryOurs(made);
    if (calls.renameat2(folder, temporary_.c_str(), folder, name, RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL) // a file system that cannot refuse to replace
            Fail();
        if (calls.linkat(folder, temporary_.c_str(), folder, name, 0) != 0)
            Fail();
        dropTemporaryName();
    }
    temporary_.clear();
}

void NewFile::replace(int old, const struct stat &checked)
{
    Calls &calls = CallsNow();
    const int folder = place_.folder.get();
    const char *name = place_.name.c_str();
    nameTemporarily();
    const char *temporary = temporary_.c_str();
    const struct stat made = StatOf(fd());
    keepTemporaryOurs(made);
    if (!UntouchedSince(StatOf(old), checked) || !NameHolds(folder, name, checked))
        throw ChangedMeanwhile{};
    // Exchanged, the old file stands under the temporary name and can be
    // told apart from one that took its place in the last instant.
    if (calls.renameat2(folder, temporary, folder, name, RENAME_EXCHANGE) == 0) {
        if (!NameHolds(folder, temporary, checked) || !AsChecked(StatOf(old), checked) || !NameHolds(folder, name, made)) {
            // Should that fail, both names stay as they are: better a
            // stray temporary name than a file lost.
            if (calls.renameat2(folder, temporary, folder, name, RENAME_EXCHANGE) != 0 || !NameHolds(folder, temporary, made))
                temporary_.clear();
            throw ChangedMeanwhile{};
        }
        dropTemporaryName(); // the old file's last name
        return;
    }
    if (errno != EINVAL) // a file system that cannot exchange: checked, then renamed
        Fail();
    if (calls.renameat2(folder, temporary, folder, name, 0) != 0)
        Fail();
    temporary_.clear();
}

void NewFile::keepTemporaryOurs(const struct stat &made)
{
    if (NameHolds(place_.folder.get(), temporary_.c_str(), made))
        return;
    temporary_.clear(); // another's file took the name: not ours to remove
    throw ChangedMeanwhile{};
}

void NewFile::nameTemporarily()
{
    if (!anonymous_)
        return;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::string name = TemporaryName();
        if (CallsNow().linkat(AT_FDCWD, ProcPath(fd()).c_str(), place_.folder.get(), name.c_str(), AT_SYMLINK_FOLLOW)
            == 0) {
            temporary_ = std::move(name);
            anonymous_ = false;
            return;
        }
        if (errno != EEXIST)
            Fail();
    }
    Fail(EEXIST);
}

void NewFile::dropTemporaryName()
{
    if (!temporary_.empty())
        CallsNow().unlinkat(place_.folder.get(), temporary_.c_str(), 0);
    temporary_.clear();
}

// The place's folder open for reading, as fsync and ioctl need it.
Fd FolderForReading(const Place &place)
{
    return Fd(::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool SyncFolder(const Place &place, int file)
{
    const Fd folder = FolderForReading(place);
    if (folder.get() < 0)
        return errno == EACCES && ::syncfs(file) == 0; // a folder we may not read
    return CallsNow().fsync(folder.get()) == 0;
}

bool HasCapability(int capability)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    return data[capability / 32].effective & (1u << (capability % 32));
}

unsigned FolderFlags(const Place &place)
{
    const Fd folder = FolderForReading(place);
    int flags = 0;
    if (folder.get() < 0 || ::ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) != 0)
        return 0;
    return unsigned(flags);
}

bool MayRemapOwners(int fd)
{
    struct statfs st;
    return CallsNow().fstatfs(fd, &st) != 0 || st.f_type == FUSE_SUPER_MAGIC;
}

bool IsOverlay(int fd)
{
    struct statfs st;
    return CallsNow().fstatfs(fd, &st) == 0 && st.f_type == OVERLAYFS_SUPER_MAGIC;
}

bool IsMountPoint(int fd)
{
    struct statx st;
    return ::statx(fd, "", AT_EMPTY_PATH, 0, &st) == 0 && (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

} // namespace file
