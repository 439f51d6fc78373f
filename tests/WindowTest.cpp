#include "FileLayer.h"
#include "ListFile.h"
#include "Messages.h"
#include "MisspellList.h"
#include "RichEditLines.h"
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A window manager under load may take seconds to add a frame; a window
// looks for it for ten.
constexpr int FrameWait = 15000;

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onlyOk = false;
    bool okIsDefaultAndEscape = false;
    bool button1Enabled = false;
    bool busyCursor = false;
};

// Waits, in whatever event loop runs, for a modal dialog of type T and
// hands it to `handle`, once. A handler that returns with the dialog still
// open failed a check on the way: the dialog is closed, so that the test
// goes on to report it instead of hanging.
template <typename T>
class WhenModal : public QObject
{
public:
    explicit WhenModal(std::function<void(T *)> handle) : handle_(std::move(handle))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (T *widget = qobject_cast<T *>(QApplication::activeModalWidget())) {
                timer_.stop();
                done_ = true;
                handle_(widget);
                if (widget->isVisible()) {
                    QTest::qFail("the handler left its dialog open", __FILE__, __LINE__);
                    widget->reject();
                }
            }
        });
        timer_.start(5);
    }
    bool done() const { return done_; }

private:
    std::function<void(T *)> handle_;
    QTimer timer_;
    bool done_ = false;
};

// Closes the next message box with its OK button, recording what it showed.
class BoxCloser
{
public:
    explicit BoxCloser(QPushButton *button1 = nullptr)
        : watch_([this, button1](QMessageBox *box) {
              SeenBox seen;
              seen.title = box->windowTitle();
              seen.text = box->text();
              seen.icon = box->icon();
              QAbstractButton *ok = box->button(QMessageBox::Ok);
              seen.onlyOk = ok && box->buttons().size() == 1;
              seen.okIsDefaultAndEscape = ok && box->defaultButton() == ok && box->escapeButton() == ok;
              seen.button1Enabled = button1 && button1->isEnabled();
              seen.busyCursor = QGuiApplication::overrideCursor() != nullptr;
              seen_ = seen;
              if (ok)
                  ok->click();
              else
                  box->reject();
          })
    {
    }
    const std::optional<SeenBox> &seen() const { return seen_; }

private:
    std::optional<SeenBox> seen_;
    WhenModal<QMessageBox> watch_;
};

// A tmpfs of its own for a test, unmounted when the test ends. Mounting
// needs root (as CI runs); elsewhere the test that needs it is skipped.
class Tmpfs
{
public:
    Tmpfs(const QString &path, const QString &options) : path_(path)
    {
        QDir().mkpath(path);
        mounted_ = QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", options, "tmpfs", path}) == 0;
    }
    ~Tmpfs()
    {
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {"-l", path_});
    }
    bool mounted() const { return mounted_; }
    bool remountReadOnly() const
    {
        return QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", path_}) == 0;
    }

private:
    QString path_;
    bool mounted_ = false;
};

// A change to the system made by a command (a file's flag, a mount), and
// undone by another when it goes; such changes bind even root.
class Undone
{
public:
    Undone(const QString &program, const QStringList &arguments, const QString &undoProgram,
           const QStringList &undoArguments)
        : undoProgram_(undoProgram), undoArguments_(undoArguments)
    {
        done_ = QProcess::execute(program, arguments) == 0;
    }
    ~Undone()
    {
        if (done_)
            QProcess::execute(undoProgram_, undoArguments_);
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
std::shared_ptr<Undone> FileFlag(const QString &path, char flag)
{
    const QString letter{QLatin1Char(flag)};
    return std::make_shared<Undone>(QStringLiteral("chattr"), QStringList{u'+' + letter, path},
                                    QStringLiteral("chattr"), QStringList{u'-' + letter, path});
}

// A bind mount of one file over another.
std::shared_ptr<Undone> BindMount(const QString &from, const QString &onto)
{
    return std::make_shared<Undone>(QStringLiteral("mount"), QStringList{"--bind", from, onto},
                                    QStringLiteral("umount"), QStringList{onto});
}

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

// What the current user may do: not part of the file's own mode.
const QFile::Permissions UserBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

QWidget *NextTabStop(QWidget *from)
{
    QWidget *next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ExpectedFile(const std::u32string &word)
{
    QByteArray bytes;
    for (const auto &entry : typonaut::BuildMisspellList(word))
        bytes += QString::fromStdU32String(entry).toUtf8() + "\r\n";
    return bytes;
}

// Clicks Generate and closes the box that follows; returns what it showed.
std::optional<SeenBox> Generate(TForm1 &form, const QString &word)
{
    auto *button = form.findChild<QPushButton *>(QStringLiteral("Button1"));
    form.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(word);
    BoxCloser closer(button);
    QTest::mouseClick(button, Qt::LeftButton);
    return closer.seen();
}

// File > Save with `name` typed into the real dialog and Enter pressed;
// returns the error box it led to, if any.
std::optional<SeenBox> SaveAs(TForm1 &form, const QString &name, QString *offered = nullptr)
{
    BoxCloser errors;
    WhenModal<QFileDialog> typist([&](QFileDialog *dialog) {
        auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameEdit);
        if (offered)
            *offered = nameEdit->text();
        nameEdit->setText(name);
        QTest::keyClick(nameEdit, Qt::Key_Return);
    });
    form.findChild<QAction *>(QStringLiteral("Save1"))->trigger();
    if (!typist.done())
        QTest::qFail("the save dialog never showed", __FILE__, __LINE__);
    return errors.seen();
}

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

Node NodeAt(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_mode & S_IFMT, st.st_uid, st.st_gid, st.st_mode & 07777, st.st_nlink};
}

// The file a path leads to, following links; 0 for none.
ino_t InodeAt(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The extended attributes of the file a path leads to (its ACL among
// them), as "name=value" lines.
QStringList AttributesAt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArray names(65536, '\0');
    const ssize_t size = ::listxattr(name.constData(), names.data(), std::size_t(names.size()));
    QStringList attributes;
    for (const QByteArray &attribute : names.left(std::max<ssize_t>(size, 0)).split('\0')) {
        if (attribute.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t length = ::getxattr(name.constData(), attribute.constData(), value.data(), std::size_t(value.size()));
        attributes << QString::fromLatin1(attribute + '=' + value.left(std::max<ssize_t>(length, 0)).toHex());
    }
    attributes.sort();
    return attributes;
}

bool SetOwnerAndMode(const QString &path, uid_t owner, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    const gid_t group = owner == ::geteuid() ? ::getegid() : gid_t(owner);
    return ::lchown(name.constData(), owner, group) == 0 && (mode == 0 || ::chmod(name.constData(), mode) == 0);
}

QString MakeFolder(const QString &in, mode_t mode, uid_t owner = 0, const QString &name = QStringLiteral("folder"))
{
    const QString path = in + u'/' + name;
    QDir().mkdir(path);
    SetOwnerAndMode(path, owner, mode);
    return path;
}

QString MakeFile(const QString &path, mode_t mode, uid_t owner, const QByteArray &content = "old\r\n")
{
    WriteAll(path, content);
    SetOwnerAndMode(path, owner, mode);
    return path;
}

QString MakeLink(const QString &path, const QString &to, uid_t owner)
{
    if (!QFile::link(to, path) || !SetOwnerAndMode(path, owner, 0))
        return {};
    return path;
}

QString MakeFifo(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    ::mkfifo(name.constData(), 0644);
    ::chmod(name.constData(), 0644);
    return path;
}

// A second name for a file; empty when it cannot be made.
QString WithSecondName(const QString &path, const QString &other)
{
    return ::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0 ? path : QString();
}

// Another file, "planted\r\n", put at `path` by a rename.
void PlantOver(const QString &dir, const QString &path)
{
    QVERIFY(::rename(QFile::encodeName(MakeFile(dir + "/planted.txt", 0644, ::geteuid(), "planted\r\n")).constData(),
                     QFile::encodeName(path).constData())
            == 0);
}

bool Run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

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

Target Skipped(const QString &why)
{
    Target target;
    target.skip = why;
    return target;
}

Target WithReader(const QString &path)
{
    Target target{path};
    target.reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return target;
}

// A file of "old\r\n" on a tmpfs of its own in `dir`, which stays mounted
// as long as the target; mounting needs root.
Target OnTmpfs(const QString &dir, const QString &options, bool readOnly = false)
{
    auto tmpfs = std::make_shared<Tmpfs>(dir + "/fs", options);
    if (!tmpfs->mounted())
        return Skipped(QStringLiteral("mount -t tmpfs failed"));
    Target target{MakeFile(dir + "/fs/list.txt", 0644, ::geteuid())};
    target.keep = tmpfs;
    if (readOnly && !tmpfs->remountReadOnly())
        return {}; // fails the row: the target could not be made
    return target;
}

// Faults and changes put into the file layer's calls, for a save made in
// this process; it also notes whether a name made is followed by a flush
// of its folder.
class FaultyCalls : public file::Calls
{
public:
    int creationError = 0; // making the new file fails with it
    int syncError = 0;     // flushing a file fails with it
    std::function<void()> meanwhile, duringWrite;
    bool named = false;
    bool namedSinceFolderSync = false;

    int openat(int folder, const char *name, int flags, mode_t mode) override
    {
        const bool creating = (flags & O_TMPFILE) == O_TMPFILE || (flags & O_CREAT);
        if (creating && creationError)
            return Failed(creationError);
        return file::Calls::openat(folder, name, flags, mode);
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
        return noteNaming(file::Calls::linkat(fromFolder, from, toFolder, to, flags));
    }
    int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags) override
    {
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
        if (result == 0)
            named = namedSinceFolderSync = true;
        return result;
    }
};

// What a save did to a file that was there: left the same one, put
// another in its place, or made one where there was none.
enum class Inode { Same, Other, New };

// What the file holds afterwards, or what a FIFO's reader got.
enum class After { List, Old, Planted, Nothing, Any };

struct Fault {
    int creation = 0;
    int sync = 0;
    // A change another process makes once the route is chosen, or once
    // the first bytes are written.
    std::function<void(const QString &dir, const Target &target)> meanwhile = nullptr;
    std::function<void(const QString &dir, const Target &target)> duringWrite = nullptr;
};

struct SaveCase {
    const char *name;
    Saver saver = Saver::Self;
    bool needsRoot = false; // to give files to other users, make a device, mount
    std::function<Target(const QString &dir)> make;
    Fault fault = {};
    const char *word = "cat";
    After content = After::List;
    mode_t type = S_IFREG;
    uid_t owner = SaverId;
    mode_t mode = 0644;
    nlink_t links = 1;
    Inode inode = Inode::Same;
    const char *error = ""; // %1 stands for the target's path
};

const char *const ChangedMeanwhileError
    = "Cannot create file \"%1\". It was changed by another program during the save.";

// A word whose list (about 66 KB) does not fit in 64 KB.
const char *const OverSixtyFourK = "abcdefghijklmnopqrstuvwxyzabcd";

// A path of exactly `length` bytes in `dir` that ends in ".txt", its
// folders made.
QString PathOfLength(const QString &dir, int length)
{
    QString folder = dir;
    while (length - folder.size() > 1 + 255) {
        folder += u'/' + QString(std::min(250, int(length - folder.size()) - 1 - 1 - 10), u'd');
        QDir().mkdir(folder);
    }
    return folder + u'/' + QString(int(length - folder.size()) - 1 - 4, u'f') + QStringLiteral(".txt");
}

const std::vector<SaveCase> &SaveCases()
{
    const mode_t newFileMode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }();
    const auto ownFile = [](mode_t mode) {
        return [mode](const QString &dir) { return Target{MakeFile(dir + "/list.txt", mode, ::geteuid())}; };
    };
    const auto withAttribute = [](const char *name) {
        return [name](const QString &dir) {
            const QString path = MakeFile(dir + "/list.txt", 0644, ::geteuid());
            if (::setxattr(QFile::encodeName(path).constData(), name, "kept", 4, 0) != 0)
                return Skipped(QStringLiteral("the file system takes no %1 attribute").arg(QLatin1String(name)));
            return Target{path};
        };
    };
    // A save through `path` in `dir`, which holds old.txt: the path names
    // no file that can be made, and old.txt must stay.
    const auto besideOld = [](const char *path) {
        return [path](const QString &dir) {
            Target target{dir + u'/' + QLatin1String(path)};
            target.content = MakeFile(dir + "/old.txt", 0644, ::geteuid());
            return target;
        };
    };
    // A file capability (cap_net_raw, effective), as setcap writes it.
    const auto withCapability = [](bool secondLink) {
        return [secondLink](const QString &dir) {
            const QString path = MakeFile(dir + "/list.txt", 0755, ::geteuid());
            const std::uint32_t capability[5] = {0x02000001, 1u << 13, 0, 0, 0};
            if (::setxattr(QFile::encodeName(path).constData(), "security.capability", capability, sizeof capability, 0) != 0)
                return Skipped(QStringLiteral("the file system takes no file capability"));
            return Target{secondLink ? WithSecondName(path, dir + "/other.txt") : path};
        };
    };
    static const std::vector<SaveCase> cases = {
        {.name = "own file, folder not writable", .saver = Saver::Nobody, .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFile(MakeFolder(dir, 0755) + "/list.txt", 0644, NobodyId)}; },
         .owner = NobodyId},
        {.name = "own 2770 file, folder not writable", .saver = Saver::Nobody, .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFile(MakeFolder(dir, 0755) + "/list.txt", 02770, NobodyId)}; },
         .owner = NobodyId, .mode = 02770},
        {.name = "own 4755 file, saved by an ordinary user", .saver = Saver::Nobody, .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFile(MakeFolder(dir, 0777) + "/list.txt", 04755, NobodyId)}; },
         .owner = NobodyId, .mode = 04755, .inode = Inode::Other},
        {.name = "own write-only file with a user attribute", .saver = Saver::Nobody, .needsRoot = true,
         .make =
             [](const QString &dir) {
                 // Only a reader may read its attributes, so they cannot be copied.
                 const QString path = MakeFile(MakeFolder(dir, 0777) + "/list.txt", 0222, NobodyId);
                 if (::setxattr(QFile::encodeName(path).constData(), "user.typonaut", "kept", 4, 0) != 0)
                     return Skipped(QStringLiteral("the file system takes no user attribute"));
                 return Target{path};
             },
         .owner = NobodyId, .mode = 0222},
        {.name = "other's 0666 file, sticky folder", .saver = Saver::Nobody, .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFile(MakeFolder(dir, 01777) + "/list.txt", 0666, OtherId)}; },
         .owner = OtherId, .mode = 0666},
        {.name = "root's 0644 file, sticky folder", .saver = Saver::Nobody, .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFile(MakeFolder(dir, 01777) + "/list.txt", 0644, 0)}; },
         .content = After::Old, .owner = 0, .error = "Cannot create file \"%1\". Permission denied."},
        {.name = "no file, folder not writable", .saver = Saver::Nobody, .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFolder(dir, 0755) + "/list.txt"}; },
         .content = After::Nothing, .type = 0, .error = "Cannot create file \"%1\". Permission denied."},
        {.name = "no file, folder writable", .saver = Saver::Nobody, .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFolder(dir, 0777) + "/list.txt"}; },
         .owner = NobodyId, .mode = newFileMode, .inode = Inode::New},
        {.name = "no file, folder writable but not readable", .saver = Saver::Nobody, .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFolder(dir, 0333) + "/list.txt"}; },
         .owner = NobodyId, .mode = newFileMode, .inode = Inode::New},
        {.name = "link into a folder the saver may not search", .saver = Saver::Nobody, .needsRoot = true,
         .make =
             [](const QString &dir) {
                 const QString file = MakeFile(MakeFolder(dir, 0700, 0, "locked") + "/list.txt", 0666, NobodyId);
                 Target target{MakeLink(MakeFolder(dir, 0777) + "/link.txt", file, NobodyId)};
                 target.content = file;
                 return target;
             },
         .content = After::Old, .type = S_IFLNK, .owner = NobodyId, .mode = 0777,
         .error = "Cannot create file \"%1\". Permission denied."},
        {.name = "other's 0600 file", .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFile(dir + "/list.txt", 0600, OtherId)}; },
         .owner = OtherId, .mode = 0600, .inode = Inode::Other},
        {.name = "own 0744 file", .make = ownFile(0744), .mode = 0744, .inode = Inode::Other},
        {.name = "own 4755 file", .make = ownFile(04755), .mode = 04755, .inode = Inode::Other},
        {.name = "own 2770 file", .make = ownFile(02770), .mode = 02770, .inode = Inode::Other},
        {.name = "own 1644 file", .make = ownFile(01644), .mode = 01644, .inode = Inode::Other},
        {.name = "file with a second link",
         .make =
             [](const QString &dir) {
                 return Target{WithSecondName(MakeFile(dir + "/list.txt", 0640, ::geteuid()), dir + "/other.txt")};
             },
         .mode = 0640, .links = 2},
        {.name = "appended to during an in-place write",
         .make =
             [](const QString &dir) {
                 return Target{WithSecondName(MakeFile(dir + "/list.txt", 0644, ::geteuid()), dir + "/other.txt")};
             },
         .fault = {.duringWrite = [](const QString &, const Target &target) {
                       QFile appender(target.path);
                       QVERIFY(appender.open(QIODevice::Append) && appender.write("planted\r\n") == 9);
                   }},
         .content = After::Any, .links = 2, .error = ChangedMeanwhileError},
        {.name = "file with an ACL",
         .make =
             [](const QString &dir) {
                 const QString path = MakeFile(dir + "/list.txt", 0640, ::geteuid());
                 if (!Run(QStringLiteral("setfacl"), {"-m", "u:65534:rw", path}))
                     return Skipped(QStringLiteral("setfacl (package acl) failed or is missing"));
                 return Target{path};
             },
         .mode = 0660, .inode = Inode::Other}, // the group's bits show the ACL's mask
        {.name = "file with a user attribute", .make = withAttribute("user.typonaut"), .inode = Inode::Other},
        {.name = "file with a trusted attribute", .needsRoot = true, .make = withAttribute("trusted.typonaut"),
         .inode = Inode::Other},
        {.name = "file with a security attribute", .needsRoot = true, .make = withAttribute("security.typonaut")},
        {.name = "file with a capability", .needsRoot = true, .make = withCapability(false), .mode = 0755,
         .inode = Inode::Other},
        {.name = "file with a capability and a second link", .needsRoot = true, .make = withCapability(true),
         .mode = 0755, .links = 2},
        {.name = "folder marked append-only", .needsRoot = true,
         .make =
             [](const QString &dir) {
                 const QString folder = MakeFolder(dir, 0755, ::geteuid());
                 Target target{MakeFile(folder + "/list.txt", 0644, ::geteuid())};
                 auto flag = FileFlag(folder, 'a');
                 if (!flag->done())
                     return Skipped(QStringLiteral("chattr +a failed on this file system"));
                 target.keep = flag;
                 return target;
             }},
        {.name = "a bind-mounted file", .needsRoot = true,
         .make =
             [](const QString &dir) {
                 Target target{MakeFile(dir + "/list.txt", 0644, ::geteuid())};
                 auto mount = BindMount(MakeFile(dir + "/source.txt", 0644, ::geteuid()), target.path);
                 if (!mount->done())
                     return Skipped(QStringLiteral("mount --bind failed"));
                 target.keep = mount;
                 return target;
             }},
        {.name = "past the file size limit",
         .make =
             [](const QString &dir) {
                 Target target{MakeFile(dir + "/list.txt", 0644, ::geteuid())};
                 target.keep = std::make_shared<FileSizeLimit>(4096);
                 return target;
             },
         .word = "abcdefghijklmnopqrstuvwxyz0123", .content = After::Old, .error = "Failed to Save Stream."},
        {.name = "no inode left for a new file", .needsRoot = true,
         // The folder itself and the file take the only two.
         .make = [](const QString &dir) { return OnTmpfs(dir, QStringLiteral("size=1m,nr_inodes=2")); },
         .content = After::Old, .error = "Cannot create file \"%1\". No space left on device."},
        {.name = "disk full part way", .needsRoot = true,
         .make =
             [](const QString &dir) {
                 if (ExpectedFile(QString::fromUtf8(OverSixtyFourK).toStdU32String()).size() <= 64 * 1024)
                     return Target{}; // the list would fit
                 return OnTmpfs(dir, QStringLiteral("size=64k"));
             },
         .word = OverSixtyFourK, .content = After::Old, .error = "Failed to Save Stream."},
        // Refusals that bind root too, so that they mean the same under CI.
        {.name = "read-only file system", .needsRoot = true,
         .make = [](const QString &dir) { return OnTmpfs(dir, QStringLiteral("size=1m"), true); },
         .content = After::Old, .error = "Cannot create file \"%1\". Read-only file system."},
        {.name = "immutable file", .needsRoot = true,
         .make =
             [](const QString &dir) {
                 // On the disk: tmpfs keeps no such flag.
                 Target target{MakeFile(dir + "/list.txt", 0644, ::geteuid())};
                 auto flag = FileFlag(target.path, 'i');
                 if (!flag->done())
                     return Skipped(QStringLiteral("chattr +i failed on this file system"));
                 target.keep = flag;
                 return target;
             },
         .content = After::Old, .error = "Cannot create file \"%1\". Operation not permitted."},
        {.name = "missing folder", .make = besideOld("missing/list.txt"), .content = After::Old, .type = 0,
         .error = "Cannot create file \"%1\". No such file or directory."},
        {.name = "a file as a folder", .make = besideOld("old.txt/list.txt"), .content = After::Old, .type = 0,
         .error = "Cannot create file \"%1\". Not a directory."},
        {.name = "quota used up for a new file", .make = ownFile(0644), .fault = {.creation = EDQUOT},
         .content = After::Old, .error = "Cannot create file \"%1\". Disk quota exceeded."},
        {.name = "flush fails: EIO", .make = ownFile(0644), .fault = {.sync = EIO}, .content = After::Old,
         .error = "Failed to Save Stream."},
        {.name = "flush fails: ENOSPC", .make = ownFile(0644), .fault = {.sync = ENOSPC}, .content = After::Old,
         .error = "Failed to Save Stream."},
        {.name = "flush of a new file fails", .make = [](const QString &dir) { return Target{dir + "/list.txt"}; },
         .fault = {.sync = EIO}, .content = After::Nothing, .type = 0, .error = "Failed to Save Stream."},
        {.name = "rewritten meanwhile", .make = ownFile(0644),
         .fault = {.meanwhile = [](const QString &, const Target &target) {
                       QVERIFY(WriteAll(target.path, "planted\r\n"));
                   }},
         .content = After::Planted, .error = ChangedMeanwhileError},
        {.name = "a linked file's name taken meanwhile",
         .make =
             [](const QString &dir) {
                 return Target{WithSecondName(MakeFile(dir + "/list.txt", 0644, ::geteuid()), dir + "/other.txt")};
             },
         .fault = {.meanwhile = [](const QString &dir, const Target &target) {
                       QVERIFY(QFile::remove(target.path));
                       MakeFile(target.path, 0644, ::geteuid(), "planted\r\n");
                       QCOMPARE(NodeAt(dir + "/other.txt").links, nlink_t(1));
                   }},
         .content = After::Planted, .inode = Inode::Other, .error = ChangedMeanwhileError},
        {.name = "a second link made meanwhile", .make = ownFile(0644),
         .fault = {.meanwhile = [](const QString &dir, const Target &target) {
                       QVERIFY(::link(QFile::encodeName(target.path).constData(),
                                      QFile::encodeName(dir + "/other.txt").constData())
                               == 0);
                   }},
         .content = After::Old, .links = 2, .error = ChangedMeanwhileError},
        {.name = "replaced meanwhile", .make = ownFile(0644),
         .fault = {.meanwhile = [](const QString &dir, const Target &target) {
                       PlantOver(dir, target.path);
                   }},
         .content = After::Planted, .inode = Inode::Other, .error = ChangedMeanwhileError},
        {.name = "given to another user meanwhile", .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFile(dir + "/list.txt", 0644, OtherId)}; },
         .fault = {.meanwhile = [](const QString &, const Target &target) { SetOwnerAndMode(target.path, NobodyId, 0); }},
         .content = After::Old, .owner = NobodyId, .error = ChangedMeanwhileError},
        {.name = "FIFO with a reader", .make = [](const QString &dir) { return WithReader(MakeFifo(dir + "/list.txt")); },
         .type = S_IFIFO},
        {.name = "FIFO replaced by a file meanwhile",
         .make = [](const QString &dir) { return WithReader(MakeFifo(dir + "/list.txt")); },
         .fault = {.meanwhile = [](const QString &dir, const Target &target) {
                       PlantOver(dir, target.path);
                   }},
         .content = After::Planted, .inode = Inode::Other},
        {.name = "FIFO without a reader", .make = [](const QString &dir) { return Target{MakeFifo(dir + "/list.txt")}; },
         .content = After::Nothing, .type = S_IFIFO,
         .error = "Cannot create file \"%1\". No such device or address."},
        {.name = "FIFO whose reader stops early",
         .make =
             [](const QString &dir) {
                 Target target = WithReader(MakeFifo(dir + "/list.txt"));
                 const int reader = std::exchange(target.reader, -1);
                 target.stopsEarly = std::make_shared<std::thread>([reader] {
                     pollfd ready{reader, POLLIN, 0};
                     char byte;
                     // A save that never writes fails the row rather than hangs it.
                     while (::poll(&ready, 1, 10000) == 1 && ::read(reader, &byte, 1) == 0) {
                     }
                     ::close(reader);
                 });
                 return target;
             },
         .word = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz0123456789",
         .content = After::Any, .type = S_IFIFO, .error = "Failed to Save Stream."},
        {.name = "copy of the full device", .needsRoot = true,
         .make =
             [](const QString &dir) {
                 const QByteArray path = QFile::encodeName(dir + "/full.txt");
                 ::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 7));
                 ::chmod(path.constData(), 0666);
                 return Target{dir + "/full.txt"};
             },
         .content = After::Nothing, .type = S_IFCHR, .owner = 0, .mode = 0666, .error = "Failed to Save Stream."},
        {.name = "link loop",
         .make =
             [](const QString &dir) {
                 MakeLink(dir + "/b.txt", dir + "/a.txt", ::geteuid());
                 return Target{MakeLink(dir + "/a.txt", dir + "/b.txt", ::geteuid())};
             },
         .content = After::Nothing, .type = S_IFLNK, .mode = 0777,
         .error = "Cannot create file \"%1\". Too many levels of symbolic links."},
        {.name = "other's link in a sticky folder", .needsRoot = true,
         .make =
             [](const QString &dir) {
                 Target target{MakeLink(MakeFolder(dir, 01777) + "/list.txt", MakeFile(dir + "/mine.txt", 0644, ::geteuid()),
                                        OtherId)};
                 target.content = dir + "/mine.txt";
                 return target;
             },
         .content = After::Old, .type = S_IFLNK, .owner = OtherId, .mode = 0777,
         .error = "Cannot create file \"%1\". Permission denied."},
        {.name = "own link in a sticky folder",
         .make =
             [](const QString &dir) {
                 Target target{MakeLink(MakeFolder(dir, 01777, ::geteuid()) + "/list.txt",
                                        MakeFile(dir + "/mine.txt", 0644, ::geteuid()), ::geteuid())};
                 target.content = dir + "/mine.txt";
                 return target;
             },
         .type = S_IFLNK, .mode = 0777, .inode = Inode::Other},
        {.name = "link to a file in another folder",
         .make =
             [](const QString &dir) {
                 Target target{MakeLink(dir + "/link.txt",
                                        MakeFile(MakeFolder(dir, 0755, ::geteuid(), "real") + "/target.txt", 0640, ::geteuid()),
                                        ::geteuid())};
                 target.content = dir + "/real/target.txt";
                 return target;
             },
         .type = S_IFLNK, .mode = 0777, .inode = Inode::Other},
        {.name = "249-byte name", .make = [](const QString &dir) { return Target{MakeFile(dir + "/" + QString(245, u'n') + ".txt", 0644, ::geteuid())}; },
         .inode = Inode::Other},
        {.name = "255-byte name", .make = [](const QString &dir) { return Target{MakeFile(dir + "/" + QString(251, u'n') + ".txt", 0644, ::geteuid())}; },
         .inode = Inode::Other},
        {.name = "4,095-byte path", .make = [](const QString &dir) { return Target{MakeFile(PathOfLength(dir, 4095), 0644, ::geteuid())}; },
         .inode = Inode::Other},
    };
    return cases;
}

// The error text of a save to `path` by a child that runs as uid and gid
// 65534, or "<child failed>".
QString SaveAsNobody(const QString &path, const QString &word)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TYPONAUT_TEST_CHILD"), QStringLiteral("save-as-nobody"));
    env.insert(QStringLiteral("TYPONAUT_TEST_TARGET"), path);
    env.insert(QStringLiteral("TYPONAUT_TEST_WORD"), word);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QStringLiteral("<child failed>");
    return QString::fromUtf8(child.readAllStandardOutput());
}

} // namespace

class WindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TForm1> form_;
    QLineEdit *edit_ = nullptr;
    QPushButton *button_ = nullptr;
    QPlainTextEdit *view_ = nullptr;
    QAction *save_ = nullptr;

    std::optional<SeenBox> generate(const QString &word) { return Generate(*form_, word); }

    std::optional<SeenBox> saveAs(const QString &name, QString *offered = nullptr)
    {
        return SaveAs(*form_, name, offered);
    }

private slots:
    void init()
    {
        form_ = std::make_unique<TForm1>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        edit_ = form_->findChild<QLineEdit *>(QStringLiteral("Edit1"));
        button_ = form_->findChild<QPushButton *>(QStringLiteral("Button1"));
        view_ = form_->findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"));
        save_ = form_->findChild<QAction *>(QStringLiteral("Save1"));
        QVERIFY(edit_ && button_ && view_ && save_);
    }

    void cleanup() { form_.reset(); }

    void startsAsDescribed()
    {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Typonaut"));
        QCOMPARE(form_->centralWidget()->size(), QSize(543, 285));
        QCOMPARE(form_->minimumSize(), form_->maximumSize());
        QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
        const QRect desktop = form_->screen()->geometry();
        // Centred to within the frame that the platform adds once shown.
        const QPoint offCentre = form_->frameGeometry().center() - desktop.center();
        QVERIFY(std::abs(offCentre.x()) <= 8 && std::abs(offCentre.y()) <= 8);

        QVERIFY(edit_->text().isEmpty());
        QVERIFY(view_->document()->isEmpty());
        QVERIFY(button_->isEnabled());
        QCOMPARE(form_->focusWidget(), edit_);
        QCOMPARE(NextTabStop(edit_), button_);
        QCOMPARE(NextTabStop(button_), view_);
        QCOMPARE(NextTabStop(view_), edit_);
        QCOMPARE(view_->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(!view_->isReadOnly());
        QCOMPARE(button_->text(), QStringLiteral("Generate !"));
        QVERIFY(button_->font().bold());
        QVERIFY(!button_->isDefault() && !button_->autoDefault());

        const auto *menu = form_->findChild<QMenu *>(QStringLiteral("File1"));
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("&File"));
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("&Save"));
        QCOMPARE(menu->actions()[1]->text(), QStringLiteral("&Exit"));
        for (const QAction *action : menu->actions())
            QVERIFY(action->shortcut().isEmpty());
    }

    void captionsFitTheirControls()
    {
        for (const char *name : {"Label1", "Label2"}) {
            const auto *label = form_->findChild<QLabel *>(QLatin1String(name));
            QVERIFY(label);
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), name);
            QVERIFY2(label->fontMetrics().height() <= label->height() + 2, name);
        }
        QVERIFY(button_->fontMetrics().horizontalAdvance(button_->text()) < button_->width() - 8);
        QCOMPARE(form_->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Initial word: "));
        QCOMPARE(form_->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("Misspells:"));
    }

    void generateShowsListAndCount_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("message");
        QTest::newRow("a") << "a" << "I found 79 misspells!";
        QTest::newRow("cat") << "cat" << "I found 188 misspells!";
        QTest::newRow("a b") << "a b" << "I found 321 misspells!";
        QTest::newRow("space") << " " << "I found 105 misspells!";
        QTest::newRow("leading space") << " cat" << "I found 432 misspells!";
        QTest::newRow("astral") << QString::fromUcs4(U"\U0001F600\u00E9") << "I found 133 misspells!";
    }

    void generateShowsListAndCount()
    {
        QFETCH(QString, word);
        QFETCH(QString, message);
        bool busyWhileFilling = false;
        const auto watch = connect(view_, &QPlainTextEdit::textChanged, this,
                                   [&] { busyWhileFilling = QGuiApplication::overrideCursor() != nullptr; });
        const auto unwatch = qScopeGuard([&] { disconnect(watch); });
        for (int press = 0; press < 2; ++press) {
            const auto box = generate(word);
            QVERIFY(box);
            QCOMPARE(box->text, message);
            QCOMPARE(box->title, QStringLiteral("Typonaut"));
            QCOMPARE(box->icon, QMessageBox::NoIcon);
            QVERIFY(box->onlyOk && box->okIsDefaultAndEscape);
            QVERIFY(!box->button1Enabled);
            QVERIFY(!box->busyCursor);
            QVERIFY(busyWhileFilling);
            QVERIFY(button_->isEnabled());
            QVERIFY(!QGuiApplication::overrideCursor());
            // A second press replaces the list.
            QCOMPARE(ListFileBytes(*view_->document()), ExpectedFile(word.toStdU32String()));
        }
    }

    void focusStaysOnTheButtonAfterARun()
    {
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        button_->setFocus();
        QVERIFY(button_->hasFocus());
        generate(QStringLiteral("cat"));
        // The focus the window gets back once the count message is gone.
        QCOMPARE(form_->focusWidget(), button_);
    }

    void emptyWordKeepsTheList()
    {
        generate(QStringLiteral("cat"));
        const QString before = view_->toPlainText();
        const auto box = generate(QString());
        QVERIFY(box);
        QCOMPARE(box->text, QStringLiteral("You must enter word"));
        QCOMPARE(view_->toPlainText(), before);
        QVERIFY(button_->isEnabled());
    }

    void enterInEdit1StartsNothing()
    {
        edit_->setText(QStringLiteral("cat"));
        BoxCloser closer;
        QTest::keyClick(edit_, Qt::Key_Return);
        QTest::keyClick(edit_, Qt::Key_Enter);
        QTest::qWait(50);
        QVERIFY(!closer.seen());
        QVERIFY(view_->document()->isEmpty());
    }

    void userEditsStayUntilTheNextRun()
    {
        generate(QStringLiteral("a"));
        view_->appendPlainText(QStringLiteral("typed"));
        QVERIFY(view_->toPlainText().endsWith(QStringLiteral("\ntyped")));
        generate(QStringLiteral("a"));
        QVERIFY(!view_->toPlainText().contains(QStringLiteral("typed")));
    }

    void refusedLineShowsTheErrorAndKeepsWhatWasAdded()
    {
        // Every entry of a 32,767-character word is about 32 K long, so the
        // view fills after about 2,000 of its 536 million entries.
        const QString word(32767, u'q');
        const auto box = generate(word);
        QVERIFY(box);
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->title, QStringLiteral("Typonaut"));
        QVERIFY(box->onlyOk);
        QVERIFY(!box->busyCursor);
        QCOMPARE(box->text,
                 QStringLiteral("The list is too long for the view, which holds at most 67,108,864 characters."));
        QVERIFY(button_->isEnabled());
        const QString text = view_->toPlainText();
        const qsizetype lines = text.count(u'\n');
        QCOMPARE(lines, RichEditLines::Capacity / 32767);
        QCOMPARE(text.size(), lines * 32767);
        QVERIFY(text.startsWith(QString(32766, u'q') + u'\n'));

        // The window goes on working.
        const auto next = generate(QStringLiteral("cat"));
        QVERIFY(next);
        QCOMPARE(next->text, QStringLiteral("I found 188 misspells!"));
    }

    void aLongPasteIsKeptWholeAndReachesTheViewsCapacity()
    {
        const QString word(40000, u'q');
        QApplication::clipboard()->setText(word);
        edit_->setFocus();
        QTest::keySequence(edit_, QKeySequence::Paste);
        QCOMPARE(edit_->text().size(), word.size());
        BoxCloser closer(button_);
        QTest::mouseClick(button_, Qt::LeftButton);
        QVERIFY(closer.seen());
        QCOMPARE(closer.seen()->text,
                 QStringLiteral("The list is too long for the view, which holds at most 67,108,864 characters."));
        QCOMPARE(view_->toPlainText().count(u'\n'), RichEditLines::Capacity / 40000);
    }

    void enterOnTheFocusedButtonGenerates_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    void enterOnTheFocusedButtonGenerates()
    {
        QFETCH(int, key);
        edit_->setText(QStringLiteral("cat"));
        button_->setFocus();
        BoxCloser closer(button_);
        QTest::keyClick(button_, Qt::Key(key));
        QTRY_VERIFY(closer.seen());
        QCOMPARE(closer.seen()->text, QStringLiteral("I found 188 misspells!"));
    }

    void onlyAConfirmedNameIsOffered()
    {
        QTemporaryDir dir;
        const auto typeAndCancel = [&](const QString &name) {
            QString offered;
            WhenModal<QFileDialog> canceller([&](QFileDialog *dialog) {
                auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                offered = nameEdit->text();
                nameEdit->setText(name);
                dialog->reject();
            });
            save_->trigger();
            return offered;
        };
        QCOMPARE(typeAndCancel(dir.filePath(QStringLiteral("typed.txt"))), QString());
        QCOMPARE(typeAndCancel(QString()), QString());
        QVERIFY(!saveAs(dir.filePath(QStringLiteral("kept.txt"))));
        QCOMPARE(typeAndCancel(dir.filePath(QStringLiteral("other.txt"))), QStringLiteral("kept.txt"));
        QCOMPARE(typeAndCancel(QString()), QStringLiteral("kept.txt"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.txt"});
    }

    // Only a window manager adds a frame: these run under X11 (see
    // tests/CMakeLists.txt) and are skipped on the offscreen platform.
    void opensWithItsFrameCentred()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a window manager's frame: runs under X11");
        const QRect desktop = form_->screen()->geometry();
        QTRY_VERIFY_WITH_TIMEOUT(form_->frameGeometry().size() != form_->size(), FrameWait);
        const QSize frame = form_->frameGeometry().size();
        const QPoint centred(desktop.x() + (desktop.width() - frame.width()) / 2,
                             desktop.y() + (desktop.height() - frame.height()) / 2);
        QTRY_VERIFY2_WITH_TIMEOUT((form_->frameGeometry().topLeft() - centred).manhattanLength() <= 1,
                                  qPrintable(QStringLiteral("frame at %1,%2, centred at %3,%4")
                                                 .arg(form_->frameGeometry().x()).arg(form_->frameGeometry().y())
                                                 .arg(centred.x()).arg(centred.y())),
                                  FrameWait);
    }

    void aMovedWindowStaysWhereTheUserPutIt()
    {
        const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
        if (x11)
            QTRY_VERIFY_WITH_TIMEOUT(form_->frameGeometry().size() != form_->size(), FrameWait); // placed with its frame
        const QPoint moved = form_->pos() + QPoint(-37, 23);
        form_->move(moved);
        QTRY_COMPARE(form_->pos(), moved);
        form_->showMinimized();
        QTRY_VERIFY(form_->isMinimized());
        form_->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QTRY_COMPARE(form_->pos(), moved);
        // Shown again after a hide; a window manager places a window that
        // was withdrawn anew, as it sees fit.
        if (x11)
            return;
        form_->hide();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QCOMPARE(form_->pos(), moved);
    }

    void errorTextIsReadableWithinHalfTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << "Failed to Save Stream.";
        QTest::newRow("sentences") << QStringLiteral("Cannot create file \"%1\". No such file or directory.")
                                          .arg(QStringLiteral("/home/user/lists/") + QString(40, u'x') + QStringLiteral("/")
                                               + QString(60, u'y') + QStringLiteral(".txt"));
        QTest::newRow("a word longer than a line")
            << QStringLiteral("Cannot create file \"/home/user/%1.txt\". Permission denied.").arg(QString(300, u'z'));
        QTest::newRow("a line break in the name")
            << QStringLiteral("Cannot create file \"/tmp/two\n%1.txt\". Permission denied.").arg(QString(200, u'w'));
    }

    // Each line shown fits in half the screen, nothing is cut off, and the
    // lines hold the whole text in order.
    void errorTextIsReadableWithinHalfTheScreen()
    {
        QFETCH(QString, text);
        QString seenText, shown;
        QStringList tooWide;
        QString cutOff;
        WhenModal<QMessageBox> measure([&](QMessageBox *box) {
            seenText = box->text();
            const int half = box->screen()->geometry().width() / 2;
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                shown += label->text();
                const QFontMetrics metrics = label->fontMetrics();
                const int width = std::min(label->contentsRect().width(), half);
                const QStringList lines = label->text().split(u'\n');
                for (const QString &line : lines) {
                    if (metrics.horizontalAdvance(line) > width)
                        tooWide << line.left(20) + QStringLiteral("… %1 > %2 (half %3)").arg(metrics.horizontalAdvance(line)).arg(width).arg(half);
                }
                if (label->contentsRect().height() < metrics.size(0, label->text()).height()
                    || !box->rect().contains(label->geometry()))
                    cutOff = QStringLiteral("%1 lines, %2 in %3").arg(lines.size()).arg(QDebug::toString(label->geometry()), QDebug::toString(box->rect()));
            }
            box->accept();
        });
        ShowErrorBox(form_.get(), text);
        QVERIFY(measure.done());
        QCOMPARE(seenText, text);
        QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(u' ')));
        QVERIFY2(cutOff.isEmpty(), qPrintable(cutOff));
        // The breaks that were added, and only they, go.
        QString lines = shown;
        for (qsizetype at = 0, in = 0; at < lines.size(); ++at, ++in) {
            if (lines[at] == u'\n' && (in >= text.size() || text[in] != u'\n'))
                lines.remove(at--, 1), --in;
        }
        QCOMPARE(lines, text);
    }

    void boxesOpenCentredOnTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << "I found 188 misspells!";
        QTest::newRow("long") << QStringLiteral("Cannot create file \"%1\". No such file or directory.")
                                     .arg(QStringLiteral("/home/user/lists/") + QString(40, u'x') + QStringLiteral("/")
                                          + QString(60, u'y') + QStringLiteral(".txt"));
        // Wider than the 500 pixels where Qt's own box wraps, narrower than
        // half the screen: made to measure below.
        QTest::newRow("between Qt's width and half the screen") << QString();
    }

    void boxesOpenCentredOnTheScreen()
    {
        QFETCH(QString, text);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a window manager's frame: runs under X11");
        const QRect desktop = form_->screen()->geometry();
        if (text.isEmpty()) {
            if (desktop.width() / 2 < 540)
                QSKIP("half the screen is no wider than Qt's own box");
            const QFontMetrics metrics(QApplication::font("QMessageBox"));
            while (metrics.horizontalAdvance(text) < (500 + desktop.width() / 2) / 2)
                text += QStringLiteral("word ");
            text += QStringLiteral("end");
        }
        QTRY_VERIFY_WITH_TIMEOUT(form_->frameGeometry().size() != form_->size(), FrameWait);
        form_->move(0, 0); // the box must not follow its parent
        QRect frame;
        int textWidth = 0;
        int naturalWidth = 0;
        int longestWord = 0;
        WhenModal<QMessageBox> measure([&](QMessageBox *box) {
            // The frame and the place that goes with it come from the
            // window manager some time after the box is shown.
            const QPoint centre = box->screen()->geometry().center();
            QTRY_VERIFY2_WITH_TIMEOUT(box->frameGeometry().size() != box->size()
                                          && (box->frameGeometry().center() - centre).manhattanLength() <= 2,
                                      qPrintable(QStringLiteral("frame %1, inside %2, screen centre %3")
                                                     .arg(QDebug::toString(box->frameGeometry()),
                                                          QDebug::toString(box->geometry()), QDebug::toString(centre))),
                                      FrameWait);
            frame = box->frameGeometry();
            const auto *label = box->findChild<QLabel *>(QStringLiteral("boxText"));
            QVERIFY(label && label->isVisible());
            textWidth = label->width();
            naturalWidth = label->fontMetrics().horizontalAdvance(box->text());
            for (const QString &word : box->text().split(u' '))
                longestWord = std::max(longestWord, label->fontMetrics().horizontalAdvance(word + u' '));
            box->accept();
        });
        ShowErrorBox(form_.get(), text);
        QVERIFY(measure.done());
        QVERIFY2((frame.center() - desktop.center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("box centre %1,%2").arg(frame.center().x()).arg(frame.center().y())));
        QVERIFY(textWidth <= desktop.width() / 2);
        // Wrapped at half the screen, not sooner: a line ends short of it
        // by less than the word that did not fit.
        QVERIFY2(textWidth > std::min(naturalWidth, desktop.width() / 2) - longestWord,
                 qPrintable(QStringLiteral("%1 wide of %2").arg(textWidth).arg(naturalWidth)));
    }

    void badWordsKeepCountAndViewInStep_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        const QChar nul(u'\0');
        QTest::newRow("CR LF") << "cat\r\ndog" << "cat";
        QTest::newRow("LF then CR") << "a b\n\rc" << "a b";
        QTest::newRow("NUL and controls") << QString(nul) + "a\x01\x1b\x7f\t b" << QString(nul) + "a\x01\x1b\x7f\t b";
        QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) + "ab" << QString(QChar(0xD800)) + "ab";
        QTest::newRow("lone low surrogate") << "x" + QString(QChar(0xDC00)) << "x" + QString(QChar(0xDC00));
        QTest::newRow("spaces only") << "   " << "   ";
        QTest::newRow("frame marks") << QString::fromUcs4(U"a\uFDD0b") << "a";
        QTest::newRow("line separator") << QString::fromUcs4(U"a\u2028b") << "a";
        QTest::newRow("no-break space") << QString::fromUcs4(U"a\u00A0b") << QString::fromUcs4(U"a\u00A0b");
    }

    void badWordsKeepCountAndViewInStep()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        edit_->clear();
        edit_->setFocus();
        QApplication::clipboard()->setText(pasted);
        QTest::keySequence(edit_, QKeySequence::Paste);
        QCOMPARE(edit_->text(), kept);

        BoxCloser closer(button_);
        QTest::mouseClick(button_, Qt::LeftButton);
        QVERIFY(closer.seen());
        const std::u32string word = kept.toStdU32String();
        const std::size_t entries = typonaut::BuildMisspellList(word).size();
        QCOMPARE(closer.seen()->text, QStringLiteral("I found %1 misspells!").arg(entries));
        QCOMPARE(std::size_t(view_->document()->blockCount() - 1), entries);
        QCOMPARE(ListFileBytes(*view_->document()), ExpectedFile(word));
    }

    void closingPeriod_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("letter") << "Failed to Save Stream" << "Failed to Save Stream.";
        QTest::newRow("period") << "Done." << "Done.";
        QTest::newRow("bang") << "Stop!" << "Stop!";
        QTest::newRow("comma") << "a," << "a,";
        QTest::newRow("space") << "a " << "a ";
        QTest::newRow("slash") << "a/" << "a/.";
        QTest::newRow("digit") << "error 5" << "error 5.";
        QTest::newRow("quote") << "file \"x\"" << "file \"x\"";
        QTest::newRow("accent") << QString::fromUtf8("caf\xC3\xA9") << QString::fromUtf8("caf\xC3\xA9.");
    }

    void closingPeriod()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(WithClosingPeriod(text), shown);
    }

    void pasteKeepsOnlyTheFirstLine_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::newRow("LF") << "" << 0 << "cat\ndog" << "cat";
        QTest::newRow("CR LF") << "" << 0 << "cat\r\ndog\r\n" << "cat";
        QTest::newRow("CR") << "" << 0 << "cat\rdog" << "cat";
        QTest::newRow("break first") << "" << 0 << "\ncat" << "";
        QTest::newRow("paragraph separator") << "" << 0 << QString::fromUtf8("cat\xE2\x80\xA9" "dog") << "cat";
        QTest::newRow("into the middle") << "XY" << 1 << "a\nb" << "XaY";
        QTest::newRow("at the end") << "ab" << 2 << "c\r\nd" << "abc";
        QTest::newRow("no break") << "ab" << 1 << "\tc" << "a\tcb";
    }

    void pasteKeepsOnlyTheFirstLine()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        edit_->setText(before);
        edit_->setCursorPosition(cursor);
        QApplication::clipboard()->setText(pasted);
        edit_->setFocus();
        QTest::keySequence(edit_, QKeySequence::Paste);
        QCOMPARE(edit_->text(), after);
    }

    void saveWritesTheViewThroughTheDialog()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        generate(QStringLiteral("a"));

        QString offered;
        QVERIFY(!saveAs(dir.filePath(QStringLiteral("list")), &offered));
        QVERIFY(offered.isEmpty());
        const QByteArray bytes = ReadAll(dir.filePath(QStringLiteral("list.txt")));
        QCOMPARE(bytes, ExpectedFile(U"a"));
        QCOMPARE(bytes.count("\r\n"), 79);
        QVERIFY(bytes.startsWith("\r\na\r\nb\r\n"));

        // The second Save offers the last name and replaces that file.
        view_->setPlainText(QString::fromUtf8("edited \xC3\xA9\nline"));
        QVERIFY(!saveAs(dir.filePath(QStringLiteral("list.txt")), &offered));
        QCOMPARE(offered, QStringLiteral("list.txt"));
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("list.txt"))), QByteArray("edited \xC3\xA9\r\nline"));
        QCOMPARE(view_->toPlainText(), QString::fromUtf8("edited \xC3\xA9\nline"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.txt"});
    }

    void everyLineBreakIsSavedAsCrLf()
    {
        QTemporaryDir dir;
        // Enter between lines, then a Shift+Enter break within the last.
        view_->setPlainText(QStringLiteral("one\ntwo"));
        QTextCursor end(view_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QString(QChar::LineSeparator) + QStringLiteral("three"));
        QVERIFY(!saveAs(dir.filePath(QStringLiteral("breaks.txt"))));
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("breaks.txt"))), QByteArray("one\r\ntwo\r\nthree"));
    }

    void saveOfAnEmptyViewWritesNoBytes()
    {
        QTemporaryDir dir;
        QVERIFY(!saveAs(dir.filePath(QStringLiteral("empty.txt"))));
        QFile file(dir.filePath(QStringLiteral("empty.txt")));
        QVERIFY(file.exists());
        QCOMPARE(file.size(), 0);
    }

    void cancelWritesNothing()
    {
        QTemporaryDir dir;
        generate(QStringLiteral("cat"));
        QVERIFY(!saveAs(dir.filePath(QStringLiteral("kept.txt"))));
        const QByteArray saved = ReadAll(dir.filePath(QStringLiteral("kept.txt")));
        view_->setPlainText(QStringLiteral("changed"));

        WhenModal<QFileDialog> canceller([](QFileDialog *dialog) { dialog->reject(); });
        save_->trigger();
        QVERIFY(canceller.done());
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("kept.txt"))), saved);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.txt"});
    }

    void pathsThatNameNoFileAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << "" << "Is a directory";
        QTest::newRow("a folder, with a slash") << "/" << "Is a directory";
        QTest::newRow("a file as a folder") << "/old.txt/." << "Not a directory";
        QTest::newRow("a file with a slash") << "/old.txt/" << "Not a directory";
        QTest::newRow("a link to a file as a folder") << "/link.txt/." << "Not a directory";
        QTest::newRow("a missing folder") << "/missing/." << "No such file or directory";
        QTest::newRow("a new name with a slash") << "/new.txt/" << "Is a directory";
    }

    // Nothing is written, and the file that the path runs through stays.
    void pathsThatNameNoFileAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString old = dir.filePath(QStringLiteral("old.txt"));
        QVERIFY(WriteAll(old, "old\r\n"));
        QVERIFY(QFile::link(old, dir.filePath(QStringLiteral("link.txt"))));
        try {
            SaveListFile(dir.path() + path, QTextDocument(QStringLiteral("x")));
            QFAIL("the save succeeded");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Cannot create file \"%1\". %2").arg(QFileInfo(dir.path() + path).absoluteFilePath(), reason));
        }
        QCOMPARE(ReadAll(old), QByteArray("old\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"link.txt", "old.txt"}));
    }

    void saveKeepsTheFileWhatItWas_data()
    {
        QTest::addColumn<int>("row");
        for (std::size_t row = 0; row < SaveCases().size(); ++row)
            QTest::newRow(SaveCases()[row].name) << int(row);
    }

    // Afterwards, the same file (kind, owner, group, mode, attributes,
    // links) with the list in it, or the error that says why not; the
    // same inode where it was written in place, and its folder flushed
    // where a name was made.
    void saveKeepsTheFileWhatItWas()
    {
        QFETCH(int, row);
        const SaveCase &c = SaveCases()[std::size_t(row)];
        const bool root = ::geteuid() == 0;
        if (c.saver == Saver::Nobody && !root)
            QSKIP("saving as uid 65534 needs root to drop to it");
        if (c.needsRoot && !root)
            QSKIP("making this target needs root");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ExeGroup | QFile::ExeOther));
        const Target target = c.make(dir.path());
        if (!target.skip.isEmpty())
            QSKIP(qPrintable(target.skip));
        QVERIFY2(!target.path.isEmpty(), "the target could not be made");
        const auto cleanUp = qScopeGuard([&] {
            if (target.reader >= 0)
                ::close(target.reader);
            if (target.stopsEarly && target.stopsEarly->joinable())
                target.stopsEarly->join();
        });
        const QString contentPath = target.content.isEmpty() ? target.path : target.content;
        QStringList folders = {QFileInfo(target.path).path(), QFileInfo(contentPath).path()};
        folders.removeDuplicates();
        const auto entriesIn = [](const QString &folder) {
            return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
        };
        std::vector<QStringList> before;
        for (const QString &folder : folders)
            before.push_back(entriesIn(folder));
        const ino_t inodeBefore = InodeAt(contentPath);
        const QStringList attributesBefore = AttributesAt(contentPath);
        const Node contentBefore = NodeAt(target.content);
        const QString linkBefore = QFile::symLinkTarget(target.path);

        QString error;
        FaultyCalls calls;
        if (c.saver == Saver::Nobody) {
            QVERIFY2(!c.fault.creation && !c.fault.sync && !c.fault.meanwhile && !c.fault.duringWrite,
                     "faults go into this process only");
            error = SaveAsNobody(target.path, QString::fromUtf8(c.word));
        } else {
            calls.creationError = c.fault.creation;
            calls.syncError = c.fault.sync;
            if (c.fault.meanwhile)
                calls.meanwhile = [&] { c.fault.meanwhile(dir.path(), target); };
            if (c.fault.duringWrite)
                calls.duringWrite = [&] { c.fault.duringWrite(dir.path(), target); };
            const file::CallsInEffect faulty(calls);
            generate(QString::fromUtf8(c.word));
            const QString shown = view_->toPlainText();
            if (const auto box = saveAs(target.path))
                error = box->text;
            QCOMPARE(view_->toPlainText(), shown);
        }
        if (target.stopsEarly)
            target.stopsEarly->join();

        const QString expectedError = QString::fromUtf8(c.error);
        QCOMPARE(error, expectedError.contains(u'%') ? expectedError.arg(target.path) : expectedError);
        const Node node = NodeAt(target.path);
        QCOMPARE(node.type, c.type);
        if (c.type != 0) {
            const uid_t owner = c.owner == SaverId ? ::geteuid() : c.owner;
            QCOMPARE(node.owner, owner);
            QCOMPARE(node.group, owner == ::geteuid() ? ::getegid() : gid_t(owner));
            QCOMPARE(node.mode, c.mode);
            QCOMPARE(node.links, c.links);
        }
        if (c.type == S_IFLNK)
            QCOMPARE(QFile::symLinkTarget(target.path), linkBefore);
        if (!target.content.isEmpty()) {
            // The file a link leads to keeps its kind, owner, group and mode.
            const Node contentAfter = NodeAt(target.content);
            QCOMPARE(contentAfter.type, contentBefore.type);
            QCOMPARE(contentAfter.owner, contentBefore.owner);
            QCOMPARE(contentAfter.group, contentBefore.group);
            QCOMPARE(contentAfter.mode, contentBefore.mode);
        }
        QCOMPARE(AttributesAt(contentPath), c.inode == Inode::New ? QStringList() : attributesBefore);
        const ino_t inodeAfter = InodeAt(contentPath);
        switch (c.inode) {
        case Inode::Same:
            QCOMPARE(inodeAfter, inodeBefore);
            break;
        case Inode::Other:
            QVERIFY(inodeAfter != inodeBefore && inodeAfter != 0);
            break;
        case Inode::New:
            QVERIFY(inodeBefore == 0 && inodeAfter != 0);
            break;
        }
        if (c.saver == Saver::Self && c.content == After::List && c.inode != Inode::Same)
            QVERIFY2(calls.named && !calls.namedSinceFolderSync, "the new name's folder was not flushed");

        QByteArray readerGot;
        if (target.reader >= 0) {
            char block[4096];
            for (ssize_t n; (n = ::read(target.reader, block, sizeof block)) > 0;)
                readerGot.append(block, n);
            if (error.isEmpty())
                QCOMPARE(readerGot, ExpectedFile(QString::fromUtf8(c.word).toStdU32String()));
        }
        QByteArray content = readerGot;
        if (QFileInfo(contentPath).isFile())
            content = ReadAll(contentPath);
        if (c.content != After::Any) {
            const QByteArray expected = c.content == After::List      ? ExpectedFile(QString::fromUtf8(c.word).toStdU32String())
                                        : c.content == After::Old     ? QByteArray("old\r\n")
                                        : c.content == After::Planted ? QByteArray("planted\r\n")
                                                                      : QByteArray();
            QCOMPARE(content, expected);
        }
        // Nothing left beside it, nor beside the file it leads to.
        for (std::size_t at = 0; at < before.size(); ++at) {
            QStringList after = entriesIn(folders[qsizetype(at)]);
            after.removeAll(QFileInfo(target.path).fileName());
            after.removeAll(QStringLiteral("other.txt"));
            for (const QString &name : after)
                QVERIFY2(before[at].contains(name), qPrintable(name));
        }
    }

    void exitEndsAtOnceWithStatusZero_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("File > Exit") << "exit";
        QTest::newRow("window closed") << "close";
    }

    void exitEndsAtOnceWithStatusZero()
    {
        QFETCH(QString, mode);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TYPONAUT_TEST_CHILD"), mode);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray(mode == "close" ? "closed\n" : ""));
    }
};

// Child modes for the exit test: the test binary starts itself.
static int RunChild(const QString &mode)
{
    TForm1 form;
    form.show();
    auto *edit = form.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    edit->setText(QStringLiteral("cat"));
    if (mode == QLatin1String("exit")) {
        form.findChild<QAction *>(QStringLiteral("Exit1"))->trigger();
        return 3; // not reached when Exit ends the process
    }
    QTimer::singleShot(0, &form, &QWidget::close);
    const int status = QApplication::exec();
    std::printf("closed\n");
    return status;
}

// The save of one target by an ordinary user: prints the error box's text.
static int SaveAsNobodyChild()
{
    TForm1 form;
    form.show();
    Generate(form, qEnvironmentVariable("TYPONAUT_TEST_WORD"));
    if (const auto box = SaveAs(form, qEnvironmentVariable("TYPONAUT_TEST_TARGET")))
        std::fputs(box->text.toUtf8().constData(), stdout);
    return 0;
}

int main(int argc, char *argv[])
{
    // The save dialog keeps its history in the user's configuration: a
    // test run keeps it in a folder of its own, gone when the run ends.
    const QString child = qEnvironmentVariable("TYPONAUT_TEST_CHILD");
    std::optional<QTemporaryDir> config;
    if (child.isEmpty())
        qputenv("XDG_CONFIG_HOME", config.emplace().path().toLocal8Bit());
    if (child == QLatin1String("save-as-nobody")
        && (::setgroups(0, nullptr) != 0 || ::setresgid(NobodyId, NobodyId, NobodyId) != 0
            || ::setresuid(NobodyId, NobodyId, NobodyId) != 0))
        return 125;
    QApplication app(argc, argv);
    if (child == QLatin1String("save-as-nobody"))
        return SaveAsNobodyChild();
    if (!child.isEmpty())
        return RunChild(child);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowTest.moc"
