#include "SaveTargets.h"

#include "WindowHarness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

std::shared_ptr<Undone> FileFlag(const QString &path, char flag)
{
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
    return {st.st_mode & S_IFMT, st.st_uid, st.st_gid, st.st_mode & 07777, st.st_nlink};
}

ino_t InodeAt(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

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

QString MakeFolder(const QString &in, mode_t mode, uid_t owner, const QString &name)
{
    const QString path = in + u'/' + name;
    QDir().mkdir(path);
    SetOwnerAndMode(path, owner, mode);
    return path;
}

QString MakeFile(const QString &path, mode_t mode, uid_t owner, const QByteArray &content)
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

QString WithSecondName(const QString &path, const QString &other)
{
    return ::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0 ? path : QString();
}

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

Target OnTmpfs(const QString &dir, const QString &options, bool readOnly)
{
    const QString fs = dir + "/fs";
    QDir().mkpath(fs);
    auto tmpfs = std::make_shared<Undone>(QStringLiteral("mount"), QStringList{"-t", "tmpfs", "-o", options, "tmpfs", fs},
                                          QStringLiteral("umount"), QStringList{"-l", fs});
    if (!tmpfs->done())
        return Skipped(QStringLiteral("mount -t tmpfs failed"));
    Target target{MakeFile(fs + "/list.txt", 0644, ::geteuid())};
    target.keep = tmpfs;
    if (readOnly && !Run(QStringLiteral("mount"), {"-o", "remount,ro", fs}))
        return {}; // fails the row: the target could not be made
    return target;
}

QString PathOfLength(const QString &dir, int length)
{
    QString folder = dir;
    while (length - folder.size() > 1 + 255) {
        folder += u'/' + QString(std::min(250, int(length - folder.size()) - 1 - 1 - 10), u'd');
        QDir().mkdir(folder);
    }
    return folder + u'/' + QString(int(length - folder.size()) - 1 - 4, u'f') + QStringLiteral(".txt");
}
