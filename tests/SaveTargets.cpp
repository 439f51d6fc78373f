/*
 * Builds the file system objects that save tests aim at: plain files, links, FIFOs, and files on
 * small tmpfs, FUSE, overlay or btrfs mounts. The builders return a Target whose path is what gets
 * saved to; a filled skip means the machine cannot provide the setup, and an empty path without a
 * skip means that making it failed. Mounts and file flags are Undone objects held in Target::keep,
 * so they last as long as the target and are reversed when it goes. NodeAt, InodeAt and
 * AttributesAt read back the state that a test compares before and after a save.
 */
#include "SaveTargets.h"

#include "WindowHarness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

std::shared_ptr<Undone> FileFlag(const QString &path, char flag)
{
    // The same letter serves both commands: flag 'i' runs chattr +i now and chattr -i when the
    // last owner of the result lets go.
    const QString letter{QLatin1Char(flag)};
    return std::make_shared<Undone>(QStringLiteral("chattr"), QStringList{u'+' + letter, path},
                                    QStringLiteral("chattr"), QStringList{u'-' + letter, path});
}

std::shared_ptr<Undone> BindMount(const QString &from, const QString &onto)
{
    return std::make_shared<Undone>(QStringLiteral("mount"), QStringList{"--bind", from, onto},
                                    QStringLiteral("umount"), QStringList{onto});
}

Node NodeAt(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // st_mode packs type and permissions together: a plain file of mode 0644 has 0100644, which
    // splits into S_IFREG (0100000) and 0644. The mask 07777 keeps the setuid, setgid and sticky
    // bits.
    return {st.st_mode & S_IFMT, st.st_uid, st.st_gid, st.st_mode & 07777, st.st_nlink};
}

ino_t InodeAt(const QString &path)
{
    struct stat st;
    // A link loop, a dangling link and a folder that may not be searched also give 0, so 0 before
    // and after compares as the same.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QStringList AttributesAt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // 65536 bytes is Linux's upper limit both for a list of attribute names and for one value, so
    // neither call needs a second try with a larger buffer.
    QByteArray names(65536, '\0');
    const ssize_t size = ::listxattr(name.constData(), names.data(), std::size_t(names.size()));
    QStringList attributes;
    // listxattr returns -1 on failure, which the clamp turns into an empty list. Each name ends in
    // a NUL, so the split also yields an empty last piece, dropped below.
    for (const QByteArray &attribute : names.left(std::max<ssize_t>(size, 0)).split('\0')) {
        if (attribute.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t length = ::getxattr(name.constData(), attribute.constData(), value.data(), std::size_t(value.size()));
        // The value goes in as hex because it may be binary, as an ACL is: "kept" under
        // user.typonaut becomes "user.typonaut=6b657074".
        attributes << QString::fromLatin1(attribute + '=' + value.left(std::max<ssize_t>(length, 0)).toHex());
    }
    // The system promises no order of names, and callers compare whole lists.
    attributes.sort();
    return attributes;
}

bool SetOwnerAndMode(const QString &path, uid_t owner, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    // A file for another user gets the group of the same number, for example 1234:1234. The save
    // test works out the group it expects by this same rule.
    const gid_t group = owner == ::geteuid() ? ::getegid() : gid_t(owner);
    // The owner has to be set first, since a change of owner can clear the setuid and setgid bits:
    // 04755 would end as 0755. A mode of 0 means "leave the mode", which links need because chmod
    // would follow them.
    return ::lchown(name.constData(), owner, group) == 0 && (mode == 0 || ::chmod(name.constData(), mode) == 0);
}

QString MakeFolder(const QString &in, mode_t mode, uid_t owner, const QString &name)
{
    const QString path = in + u'/' + name;
    QDir().mkdir(path);
    // Setting the mode afterwards gets round the umask, which would turn a wanted 0777 into 0755
    // under 022.
    SetOwnerAndMode(path, owner, mode);
    return path;
}

QString MakeFile(const QString &path, mode_t mode, uid_t owner, const QByteArray &content)
{
    // The content is written before the mode is set, as a write by an ordinary user can clear
    // setuid and setgid bits.
    WriteAll(path, content);
    SetOwnerAndMode(path, owner, mode);
    return path;
}

QString MakeLink(const QString &path, const QString &to, uid_t owner)
{
    // `to` need not exist yet, and lchown changes the link itself, so a dangling link can be made
    // and given away.
    if (!QFile::link(to, path) || !SetOwnerAndMode(path, owner, 0))
        return {};
    return path;
}

QString MakeFifo(const QString &path)
{
    // The umask cuts the mode given to mkfifo, so chmod sets it again in full.
    const QByteArray name = QFile::encodeName(path);
    ::mkfifo(name.constData(), 0644);
    ::chmod(name.constData(), 0644);
    return path;
}

QString WithSecondName(const QString &path, const QString &other)
{
    return ::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0 ? path : QString();
}

void PlantOver(const QString &dir, const QString &path)
{
    // The rename swaps in a different inode at `path` in one step and never writes to the file
    // that was there.
    QVERIFY(::rename(QFile::encodeName(MakeFile(dir + "/planted.txt", 0644, ::geteuid(), "planted\r\n")).constData(),
                     QFile::encodeName(path).constData())
            == 0);
}

bool Run(const QString &program, const QStringList &arguments)
{
    // execute() gives a negative number when the program cannot be started or crashes, so a
    // missing tool counts as a failure too.
    return QProcess::execute(program, arguments) == 0;
}

Target Skipped(const QString &why)
{
    Target target;
    target.skip = why;
    return target;
}

Target WithReader(const QString &path)
{
    Target target{path};
    // O_NONBLOCK lets the open succeed before any writer exists, and later keeps a read of the
    // empty FIFO from hanging the test.
    target.reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return target;
}

Target OnTmpfs(const QString &dir, const QString &options, bool readOnly)
{
    const QString fs = dir + "/fs";
    QDir().mkpath(fs);
    auto tmpfs = std::make_shared<Undone>(QStringLiteral("mount"), QStringList{"-t", "tmpfs", "-o", options, "tmpfs", fs},
                                          QStringLiteral("umount"), QStringList{"-l", fs});
    if (!tmpfs->done())
        return Skipped(QStringLiteral("mount -t tmpfs failed"));
    // The file has to be made before the remount below, after which nothing can be written here.
    Target target{MakeFile(fs + "/list.txt", 0644, ::geteuid())};
    target.keep = tmpfs;
    if (readOnly && !Run(QStringLiteral("mount"), {"-o", "remount,ro", fs}))
        return {}; // fails the row: the target could not be made
    return target;
}

QString PathOfLength(const QString &dir, int length)
{
    QString folder = dir;
    // The last name may take 255 bytes plus its slash, so folders are added while more than 256
    // bytes remain. With 4,075 to fill, sixteen folders of 1 + 250 leave 59: a slash, 54 letters
    // and ".txt". The 12 taken off keep room for a last name: with 257 left the folder gets 245
    // letters and 11 bytes remain. Sizes count UTF-16 units, which equal bytes only while `dir` is
    // ASCII.
    while (length - folder.size() > 1 + 255) {
        folder += u'/' + QString(std::min(250, int(length - folder.size()) - 1 - 1 - 10), u'd');
        QDir().mkdir(folder);
    }
    return folder + u'/' + QString(int(length - folder.size()) - 1 - 4, u'f') + QStringLiteral(".txt");
}

namespace {

QString Tool(const QString &name)
{
    // PATH is tried first; the sbin folders, where mount and mkfs tools often live, may be absent
    // from it.
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"});
    return found;
}

// Why FUSE cannot be used here, if it cannot.
QString WhyNoFuse(const QString &driver, const QString &package)
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting through FUSE needs root");
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return QStringLiteral("no /dev/fuse");
    if (Tool(driver).isEmpty())
        return QStringLiteral("%1 (package %2) is not installed").arg(driver, package);
    return {};
}

} // namespace

Target OnFuseImage(const QString &dir, const QString &type, bool made)
{
    const bool exfat = type == QLatin1String("exfat");
    const QString driver = exfat ? QStringLiteral("mount.exfat-fuse") : QStringLiteral("fusefat");
    const QString mkfs = exfat ? QStringLiteral("mkfs.exfat") : QStringLiteral("mkfs.vfat");
    QString why = WhyNoFuse(driver, exfat ? QStringLiteral("exfat-fuse") : QStringLiteral("fusefat"));
    if (why.isEmpty() && Tool(mkfs).isEmpty())
        why = QStringLiteral("%1 (package %2) is not installed").arg(mkfs, exfat ? "exfatprogs" : "dosfstools");
    if (!why.isEmpty())
        return Skipped(why);
    const QString image = dir + "/fs.img", fs = dir + "/fs";
    QDir().mkpath(fs);
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(8 * 1024 * 1024))
        return {};
    file.close();
    if (!Run(Tool(mkfs), {image}))
        return {};
    // exfat-fuse run by root wants a block device: mount makes the loop
    // device, and frees it when the driver ends.
    const QString program = exfat ? Tool("mount") : Tool(driver);
    const QStringList arguments = exfat ? QStringList{"-t", "exfat-fuse", "-o", "loop", image, fs}
                                        : QStringList{"-o", "rw+", image, fs};
    auto mount = std::make_shared<Undone>(program, arguments, Tool("umount"), QStringList{fs});
    if (!mount->done())
        return Skipped(QStringLiteral("%1 could not mount the image").arg(driver));
    // With `made` false this names a file that does not exist yet on the fresh file system.
    Target target{fs + "/list.txt"};
    target.keep = mount;
    // FAT and exFAT store no Unix owner or mode, so the file is only written, without MakeFile's
    // owner and mode step.
    if (made && !WriteAll(target.path, "old\r\n"))
        return {};
    return target;
}

Target ThroughBindfs(const QString &dir, const QStringList &options, uid_t owner, mode_t mode)
{
    if (const QString why = WhyNoFuse(QStringLiteral("bindfs"), QStringLiteral("bindfs")); !why.isEmpty())
        return Skipped(why);
    const QString real = MakeFolder(dir, 0755, 0, QStringLiteral("real"));
    const QString view = MakeFolder(dir, 0755, 0, QStringLiteral("view"));
    MakeFile(real + "/list.txt", mode, owner);
    auto mount = std::make_shared<Undone>(Tool("bindfs"), options + QStringList{real, view}, Tool("umount"),
                                          QStringList{view});
    if (!mount->done())
        return Skipped(QStringLiteral("bindfs could not mount"));
    Target target{view + "/list.txt"};
    // Checks of content, owner and mode read the real file, while the save goes through the view.
    target.content = real + "/list.txt";
    target.keep = mount;
    return target;
}

Target InOverlay(const QString &dir)
{
    if (::geteuid() != 0)
        return Skipped(QStringLiteral("mounting an overlay needs root"));
    const QString lower = MakeFolder(dir, 0755, 0, QStringLiteral("lower"));
    MakeFolder(dir, 0755, 0, QStringLiteral("upper"));
    MakeFolder(dir, 0755, 0, QStringLiteral("work"));
    const QString merged = MakeFolder(dir, 0755, 0, QStringLiteral("merged"));
    // The second name matters: opening a lower file for writing makes overlayfs copy it up, which
    // parts it from its other hard links.
    if (WithSecondName(MakeFile(lower + "/list.txt", 0644, ::geteuid()), lower + "/other.txt").isEmpty())
        return {};
    auto mount = std::make_shared<Undone>(
        Tool("mount"),
        QStringList{"-t", "overlay", "overlay", "-o",
                    QStringLiteral("lowerdir=%1/lower,upperdir=%1/upper,workdir=%1/work").arg(dir), merged},
        Tool("umount"), QStringList{merged});
    if (!mount->done())
        return Skipped(QStringLiteral("mount -t overlay failed"));
    Target target{merged + "/list.txt"};
    target.keep = mount;
    return target;
}

Target BtrfsFolder(const QString &dir)
{
    if (::geteuid() != 0)
        return Skipped(QStringLiteral("mounting a btrfs image needs root"));
    if (Tool("mkfs.btrfs").isEmpty())
        return Skipped(QStringLiteral("mkfs.btrfs (package btrfs-progs) is not installed"));
    const QString image = dir + "/btrfs.img", fs = dir + "/fs";
    QDir().mkpath(fs);
    QFile file(image);
    // Sparse: btrfs asks for 109 MiB at least, and writes little of it.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(128 * 1024 * 1024))
        return {};
    file.close();
    if (!Run(Tool("mkfs.btrfs"), {"-q", image}))
        return {};
    auto mount = std::make_shared<Undone>(Tool("mount"), QStringList{"-o", "loop", image, fs}, Tool("umount"),
                                          QStringList{fs});
    if (!mount->done())
        return Skipped(QStringLiteral("mount -o loop of a btrfs image failed"));
    // The path is the mounted folder, so the caller makes its own files in it and must keep the
    // target alive meanwhile.
    Target target{fs};
    target.keep = mount;
    return target;
}
