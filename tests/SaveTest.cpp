/*
 * Tests saving a word list through the window, from the Save dialog down to the file system. The
 * central test walks the table of SaveCases: it makes a target, records its state, saves in this
 * process with faults put into the file layer or in a child running as uid 65534, then compares
 * error text, inode, owner, mode, attributes, content and leftovers. Another test kills a child at
 * successive file layer calls and checks that no half-written list appears under the target's
 * name. The children are this same program, and main() picks their role from environment variables
 * before any application object exists.
 */
#include "ListFile.h"
#include "SaveTargets.h"
#include "WindowHarness.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>

#include <grp.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

// What a save did to a file that was there: left the same one, put
// another in its place, or made one where there was none.
enum class Inode { Same, Other, New };

// What the file holds afterwards, or what a FIFO's reader got.
enum class After { List, Old, Planted, Nothing, Any };

// Zero, false and null mean no fault. The test copies these values into its FaultyCalls object, so
// they act only on a save made in this process, and a row with Saver::Nobody must leave them all
// unset.
struct Fault {
    int creation = 0;
    int sync = 0;
    // No O_TMPFILE, no renameat2 flags, no hard links, as FAT through FUSE.
    bool namesOnlyByReplacing = false;
    // An errno that fchmod fails with, whereas modeIgnored makes fchmod report success without
    // changing anything.
    int chmod = 0;
    bool modeIgnored = false;
    long fileSystemType = 0;
    // A change another process makes once the route is chosen, or once
    // the first bytes are written.
    std::function<void(const QString &dir, const Target &target)> meanwhile = nullptr;
    // Runs once, after the first write that stored at least one byte; later writes of the same
    // save do not call it again.
    std::function<void(const QString &dir, const Target &target)> duringWrite = nullptr;
};

// One row of the table. The defaults describe a plain success: this process saves the list of
// "cat" into its own 0644 file with one link, and the inode stays the same. A row names only what
// differs, in the order of the fields, as designated initializers require.
struct SaveCase {
    const char *name;
    Saver saver = Saver::Self;
    bool needsRoot = false; // to give files to other users, make a device, mount
    // Gets the row's fresh temporary folder. It returns a target with `skip` set when the machine
    // lacks something, or one with an empty path to fail the row.
    std::function<Target(const QString &dir)> make;
    Fault fault = {};
    const char *word = "cat";
    After content = After::List;
    mode_t type = S_IFREG;
    // SaverId is replaced by the effective user of the test process when compared, so rows saved
    // by the child have to name NobodyId instead.
    uid_t owner = SaverId;
    mode_t mode = 0644;
    nlink_t links = 1;
    // Same also covers a path that leads to no file either before or after, because InodeAt gives
    // 0 both times.
    Inode inode = Inode::Same;
    // Used only while errorCode is 0; an empty text means that no error box may appear.
    const char *error = ""; // %1 stands for the target's path
    int errorCode = 0;      // or the system's text for it after "Cannot create file"
};

// What the system says for an errno, in the language of the locale, as
// the box shows it: Qt's own words for a few, the C library's for the rest.
QString SystemText(int code)
{
    return qt_error_string(code);
}

// The test fills in the path itself, so the text can be shared by all rows where another program
// steps in.
const char *const ChangedMeanwhileError
    = "Cannot create file \"%1\". It was changed by another program during the save.";

// A word whose list (about 66 KB) does not fit in 64 KB.
const char *const OverSixtyFourK = "abcdefghijklmnopqrstuvwxyzabcd";

// The table is built on the first call and kept, so the index that the _data function hands out
// names the same row in the test.
const std::vector<SaveCase> &SaveCases()
{
    const mode_t newFileMode = [] {
        // The umask can only be read by setting it, so it is zero for a moment and then put back.
        // Under 022 a new file is expected as 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }();
    // Returns a function, not a target: the file is made only when the row runs and its folder is
    // known.
    const auto ownFile = [](mode_t mode) {
        return [mode](const QString &dir) { return Target{MakeFile(dir + "/list.txt", mode, ::geteuid())}; };
    };
    const auto withAttribute = [](const char *name) {
        // `name` is captured as a pointer, so it has to be a string literal or something else that
        // outlives the table.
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
            // The target names no file, so `content` points at old.txt. The checks of content,
            // inode and attributes then read that file, while the type check still looks at the
            // target.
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
            // With a second link the row expects an in-place write, which keeps both names on one
            // inode. Should the link fail, WithSecondName gives an empty path and the row fails.
            return Target{secondLink ? WithSecondName(path, dir + "/other.txt") : path};
        };
    };
    // The names double as the data tags of the test. Lambdas here run later, once for their row,
    // so they must not refer to locals of this function by reference.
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
                 // The suite, as root, sets the attribute before the child saves, and reads it
                 // back as root afterwards.
                 if (::setxattr(QFile::encodeName(path).constData(), "user.typonaut", "kept", 4, 0) != 0)
                     return Skipped(QStringLiteral("the file system takes no user attribute"));
                 // The folder is 0777, so a replacement could be made beside the file. The row
                 // still expects the same inode, since a new file would lack the attribute that
                 // the saver cannot read.
                 return Target{path};
             },
         .owner = NobodyId, .mode = 0222},
        {.name = "other's 0666 file, sticky folder", .saver = Saver::Nobody, .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFile(MakeFolder(dir, 01777) + "/list.txt", 0666, OtherId)}; },
         .owner = OtherId, .mode = 0666},
        {.name = "root's 0644 file, sticky folder", .saver = Saver::Nobody, .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFile(MakeFolder(dir, 01777) + "/list.txt", 0644, 0)}; },
         .content = After::Old, .owner = 0, .errorCode = EACCES},
        {.name = "no file, folder not writable", .saver = Saver::Nobody, .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFolder(dir, 0755) + "/list.txt"}; },
         .content = After::Nothing, .type = 0, .errorCode = EACCES},
        {.name = "no file, folder writable", .saver = Saver::Nobody, .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFolder(dir, 0777) + "/list.txt"}; },
         .owner = NobodyId, .mode = newFileMode, .inode = Inode::New},
        {.name = "no file, folder writable but not readable", .saver = Saver::Nobody, .needsRoot = true,
         .make = [](const QString &dir) { return Target{MakeFolder(dir, 0333) + "/list.txt"}; },
         .owner = NobodyId, .mode = newFileMode, .inode = Inode::New},
        {.name = "link into a folder the saver may not search", .saver = Saver::Nobody, .needsRoot = true,
         .make =
             [](const QString &dir) {
                 // The file itself is 0666 and the saver's own, so the 0700 folder is the only
                 // thing in the way.
                 const QString file = MakeFile(MakeFolder(dir, 0700, 0, "locked") + "/list.txt", 0666, NobodyId);
                 Target target{MakeLink(MakeFolder(dir, 0777) + "/link.txt", file, NobodyId)};
                 target.content = file;
                 return target;
             },
         .content = After::Old, .type = S_IFLNK, .owner = NobodyId, .mode = 0777,
         .errorCode = EACCES},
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
                 // Replacing list.txt would leave other.txt with the old content, so the row
                 // expects two links and the same inode afterwards.
                 return Target{WithSecondName(MakeFile(dir + "/list.txt", 0640, ::geteuid()), dir + "/other.txt")};
             },
         .mode = 0640, .links = 2},
        {.name = "appended to during an in-place write",
         .make =
             [](const QString &dir) {
                 return Target{WithSecondName(MakeFile(dir + "/list.txt", 0644, ::geteuid()), dir + "/other.txt")};
             },
         .fault = {.duringWrite = [](const QString &, const Target &target) {
                       // The line is appended between the first write and whatever follows it.
                       // What the file then holds depends on how the list is split into writes,
                       // hence After::Any; the error and the inode are what count.
                       QFile appender(target.path);
                       // "planted" and the line break make 7 + 2 = 9 bytes.
                       QVERIFY(appender.open(QIODevice::Append) && appender.write("planted\r\n") == 9);
                   }},
         .content = After::Any, .links = 2, .error = ChangedMeanwhileError},
        {.name = "file with an ACL",
         .make =
             [](const QString &dir) {
                 // Mode 0640 gives the group r and the entry for 65534 gives rw. setfacl sets the
                 // mask to their union, rw, which stat shows as the group's bits: 0660.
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
                 // The file comes first and the flag second. In an append-only folder names can be
                 // added but not renamed or removed, so nothing can be put in place of list.txt
                 // and the row expects the same inode.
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
                 // A mount point cannot be renamed over, so the save has to write in place. The
                 // inode recorded before the save is source.txt's, because the mount is already
                 // there when the test looks.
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
                 // The limit holds for every file of this process, so it is set only after the old
                 // file is written and lifted when the target goes. The 30-character word makes a
                 // list far above 4,096 bytes.
                 target.keep = std::make_shared<FileSizeLimit>(4096);
                 return target;
             },
         .word = "abcdefghijklmnopqrstuvwxyz0123", .content = After::Old, .error = "Failed to Save Stream."},
        {.name = "no inode left for a new file", .needsRoot = true,
         // The folder itself and the file take the only two.
         .make = [](const QString &dir) { return OnTmpfs(dir, QStringLiteral("size=1m,nr_inodes=2")); },
         .content = After::Old, .errorCode = ENOSPC},
        {.name = "disk full part way", .needsRoot = true,
         .make =
             [](const QString &dir) {
                 // The row means something only if the list is larger than the disk. For 30
                 // letters the rules in ReferenceEditSeries give 30 + 780 + 806 + 435 = 2,051
                 // entries, or 66,408 bytes with their line breaks, against 65,536.
                 if (ExpectedFile(QString::fromUtf8(OverSixtyFourK).toStdU32String()).size() <= 64 * 1024)
                     return Target{}; // the list would fit
                 return OnTmpfs(dir, QStringLiteral("size=64k"));
             },
         .word = OverSixtyFourK, .content = After::Old, .error = "Failed to Save Stream."},
        // Refusals that bind root too, so that they mean the same under CI.
        {.name = "read-only file system", .needsRoot = true,
         .make = [](const QString &dir) { return OnTmpfs(dir, QStringLiteral("size=1m"), true); },
         .content = After::Old, .errorCode = EROFS},
        {.name = "immutable file", .needsRoot = true,
         .make =
             [](const QString &dir) {
                 // On the disk: tmpfs keeps no such flag.
                 Target target{MakeFile(dir + "/list.txt", 0644, ::geteuid())};
                 // The flag goes on last, since nothing can write to the file afterwards. Keeping
                 // it in the target also matters for tidying: an immutable file cannot be deleted
                 // until the flag is cleared.
                 auto flag = FileFlag(target.path, 'i');
                 if (!flag->done())
                     return Skipped(QStringLiteral("chattr +i failed on this file system"));
                 target.keep = flag;
                 return target;
             },
         .content = After::Old, .errorCode = EPERM},
        {.name = "missing folder", .make = besideOld("missing/list.txt"), .content = After::Old, .type = 0,
         .errorCode = ENOENT},
        {.name = "a file as a folder", .make = besideOld("old.txt/list.txt"), .content = After::Old, .type = 0,
         .errorCode = ENOTDIR},
        {.name = "quota used up for a new file", .make = ownFile(0644), .fault = {.creation = EDQUOT},
         .content = After::Old, .errorCode = EDQUOT},
        {.name = "flush fails: EIO", .make = ownFile(0644), .fault = {.sync = EIO}, .content = After::Old,
         .error = "Failed to Save Stream."},
        {.name = "flush fails: ENOSPC", .make = ownFile(0644), .fault = {.sync = ENOSPC}, .content = After::Old,
         .error = "Failed to Save Stream."},
        {.name = "flush of a new file fails", .make = [](const QString &dir) { return Target{dir + "/list.txt"}; },
         .fault = {.sync = EIO}, .content = After::Nothing, .type = 0, .error = "Failed to Save Stream."},
        {.name = "new file where names are made only by replacing",
         .make = [](const QString &dir) { return Target{dir + "/list.txt"}; }, .fault = {.namesOnlyByReplacing = true},
         .mode = newFileMode, .inode = Inode::New},
        {.name = "new file where names are made only by replacing, flush fails",
         .make = [](const QString &dir) { return Target{dir + "/list.txt"}; },
         .fault = {.sync = EIO, .namesOnlyByReplacing = true}, .content = After::Nothing, .type = 0,
         .error = "Failed to Save Stream."},
        {.name = "new file where names are made only by replacing, taken meanwhile",
         .make = [](const QString &dir) { return Target{dir + "/list.txt"}; },
         .fault = {.namesOnlyByReplacing = true,
                   .meanwhile = [](const QString &, const Target &target) {
                       // The name was free when the route was chosen and is taken before the save
                       // can claim it. Inode::New still fits, as the planted file gives the path
                       // an inode where it had none.
                       MakeFile(target.path, 0644, ::geteuid(), "planted\r\n");
                   }},
         .content = After::Planted, .inode = Inode::New, .errorCode = EEXIST},
        {.name = "file where names are made only by replacing", .make = ownFile(0640),
         .fault = {.namesOnlyByReplacing = true}, .mode = 0640, .inode = Inode::Other},
        {.name = "a new file takes no mode: ENOSYS", .make = ownFile(0640), .fault = {.chmod = ENOSYS}, .mode = 0640},
        {.name = "a new file keeps no mode", .make = ownFile(0640), .fault = {.modeIgnored = true}, .mode = 0640},
        {.name = "file on a FUSE file system", .make = ownFile(0640), .fault = {.fileSystemType = FUSE_SUPER_MAGIC},
         .mode = 0640},
        {.name = "new file on exFAT through FUSE", .needsRoot = true,
         .make = [](const QString &dir) { return OnFuseImage(dir, QStringLiteral("exfat"), false); }, .mode = 0777,
         .inode = Inode::New},
        {.name = "file on exFAT through FUSE", .needsRoot = true,
         .make = [](const QString &dir) { return OnFuseImage(dir, QStringLiteral("exfat"), true); }, .mode = 0777},
        {.name = "new file on FAT through fusefat", .needsRoot = true,
         .make = [](const QString &dir) { return OnFuseImage(dir, QStringLiteral("vfat"), false); }, .mode = 0700,
         .inode = Inode::New},
        {.name = "file on FAT through fusefat", .needsRoot = true,
         .make = [](const QString &dir) { return OnFuseImage(dir, QStringLiteral("vfat"), true); }, .mode = 0700},
        // The real file keeps its owner and mode, whatever the view shows.
        {.name = "0644 file through bindfs --perms=a+rw", .needsRoot = true,
         .make = [](const QString &dir) { return ThroughBindfs(dir, {"--perms=a+rw"}, ::geteuid(), 0644); },
         .mode = 0666},
        {.name = "another's 6755 file through bindfs --force-user", .needsRoot = true,
         .make =
             [](const QString &dir) {
                 // Through the view the file appears to belong to root with mode 06755, which the
                 // row checks at the target. The real file must stay 1234:1234, which the test
                 // checks through `content`.
                 return ThroughBindfs(dir, {"--force-user=0", "--force-group=0"}, OtherId, 06755);
             },
         .owner = 0, .mode = 06755},
        {.name = "hard-linked lower file of an overlay", .needsRoot = true, .make = InOverlay,
         .content = After::Old, .inode = Inode::Other,
         .error = "Cannot create file \"%1\". The overlay file system made it a file of its own when it was opened, "
                  "apart from its other names, which keep the old content; nothing was written."},
        {.name = "rewritten meanwhile", .make = ownFile(0644),
         .fault = {.meanwhile = [](const QString &, const Target &target) {
                       // The same inode is rewritten, so the change cannot be told by inode
                       // number, owner or mode. A failing QVERIFY leaves only this lambda, but
                       // still marks the test as failed.
                       QVERIFY(WriteAll(target.path, "planted\r\n"));
                   }},
         .content = After::Planted, .error = ChangedMeanwhileError},
        {.name = "a linked file's name taken meanwhile",
         .make =
             [](const QString &dir) {
                 // Two names on one inode at the start: the next step takes one of them away and
                 // gives it to a different file.
                 return Target{WithSecondName(MakeFile(dir + "/list.txt", 0644, ::geteuid()), dir + "/other.txt")};
             },
         .fault = {.meanwhile = [](const QString &dir, const Target &target) {
                       // Removing the name leaves the old inode alive as other.txt.
                       QVERIFY(QFile::remove(target.path));
                       MakeFile(target.path, 0644, ::geteuid(), "planted\r\n");
                       // One link left proves that the new list.txt is a separate file and not
                       // another name of the old one.
                       QCOMPARE(NodeAt(dir + "/other.txt").links, nlink_t(1));
                   }},
         .content = After::Planted, .inode = Inode::Other, .error = ChangedMeanwhileError},
        {.name = "a second link made meanwhile", .make = ownFile(0644),
         .fault = {.meanwhile = [](const QString &dir, const Target &target) {
                       // Adding a name leaves content and inode alone and raises the link count
                       // from 1 to 2, so a replacement at this point would split the two names.
                       QVERIFY(::link(QFile::encodeName(target.path).constData(),
                                      QFile::encodeName(dir + "/other.txt").constData())
                               == 0);
                   }},
         .content = After::Old, .links = 2, .error = ChangedMeanwhileError},
        {.name = "replaced meanwhile", .make = ownFile(0644),
         .fault = {.meanwhile = [](const QString &dir, const Target &target) {
                       // Here the path leads to another inode by the time the save goes on, and
                       // the planted content has to survive.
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
                       // The FIFO loses its name, but the reader still holds it open. No error is
                       // expected: the reader must get the whole list while the path keeps the
                       // planted file.
                       PlantOver(dir, target.path);
                   }},
         .content = After::Planted, .inode = Inode::Other},
        {.name = "FIFO without a reader", .make = [](const QString &dir) { return Target{MakeFifo(dir + "/list.txt")}; },
         .content = After::Nothing, .type = S_IFIFO,
         .errorCode = ENXIO},
        {.name = "FIFO whose reader stops early",
         .make =
             [](const QString &dir) {
                 Target target = WithReader(MakeFifo(dir + "/list.txt"));
                 // The descriptor now belongs to the thread. With -1 left in the target, the test
                 // neither reads from it nor closes it a second time.
                 const int reader = std::exchange(target.reader, -1);
                 // The writer must still be busy when the reader leaves. By ReferenceSeriesSize
                 // the row's 88 characters give 8,518 entries, several hundred KB in all, while a
                 // pipe holds 64 KB by default, so the write cannot finish into the buffer.
                 target.stopsEarly = std::make_shared<std::thread>([reader] {
                     // read() returns 0 while no writer has the FIFO open, so the loop waits
                     // again. The first byte read ends it, as does an error or ten seconds without
                     // an event, and then the descriptor is closed.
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
                 // Device 1,7 is Linux's /dev/full, where a write fails with ENOSPC. As with the
                 // FIFO, chmod follows because the umask cuts the mode given to mknod.
                 const QByteArray path = QFile::encodeName(dir + "/full.txt");
                 ::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 7));
                 ::chmod(path.constData(), 0666);
                 return Target{dir + "/full.txt"};
             },
         .content = After::Nothing, .type = S_IFCHR, .owner = 0, .mode = 0666, .error = "Failed to Save Stream."},
        {.name = "link loop",
         .make =
             [](const QString &dir) {
                 // b.txt is made first and points to a name that does not exist yet; a.txt then
                 // closes the circle. InodeAt finds no file before or after, so the row passes as
                 // Inode::Same.
                 MakeLink(dir + "/b.txt", dir + "/a.txt", ::geteuid());
                 return Target{MakeLink(dir + "/a.txt", dir + "/b.txt", ::geteuid())};
             },
         .content = After::Nothing, .type = S_IFLNK, .mode = 0777,
         .errorCode = ELOOP},
        {.name = "other's link in a sticky folder", .needsRoot = true,
         .make =
             [](const QString &dir) {
                 // The link belongs to uid 1234, who is neither the saver nor the owner of the
                 // world-writable sticky folder. mine.txt is the saver's own 0644 file, so its
                 // permissions would not stop the save; the row expects the link not to be
                 // followed.
                 Target target{MakeLink(MakeFolder(dir, 01777) + "/list.txt", MakeFile(dir + "/mine.txt", 0644, ::geteuid()),
                                        OtherId)};
                 target.content = dir + "/mine.txt";
                 return target;
             },
         .content = After::Old, .type = S_IFLNK, .owner = OtherId, .mode = 0777,
         .errorCode = EACCES},
        {.name = "own link in a sticky folder",
         .make =
             [](const QString &dir) {
                 // The same layout with link and folder owned by the saver: the list has to arrive
                 // in mine.txt, and the link must remain a link.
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
                 // The list must land in real/target.txt, whose folder then joins link.txt's
                 // folder in the search for leftovers.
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

// A child of this test program that saves `word`'s list to `path`, as
// `role` says; it prints the error box's text.
void StartSaveChild(QProcess &child, const QString &role, const QString &path, const QString &word,
                    const QString &killAt = {})
{
    // Starting from the current environment lets the child find the same display platform,
    // libraries and locale as its parent.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TYPONAUT_TEST_CHILD"), role);
    env.insert(QStringLiteral("TYPONAUT_TEST_TARGET"), path);
    env.insert(QStringLiteral("TYPONAUT_TEST_WORD"), word);
    // An empty value reads as 0 in the child. The count of calls starts at 1, so such a child is
    // never killed.
    env.insert(QStringLiteral("TYPONAUT_TEST_KILL_AT"), killAt);
    child.setProcessEnvironment(env);
    // Errors and warnings go to the parent's own stderr, so stdout carries nothing but the text of
    // the error box.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // No arguments are passed: main() learns the child's part from the variables set above.
    child.start(QCoreApplication::applicationFilePath(), {});
}

// The error text of a save to `path` by a child that runs as uid and gid
// 65534, or "<child failed>".
QString SaveAsNobody(const QString &path, const QString &word)
{
    QProcess child;
    StartSaveChild(child, QStringLiteral("save-as-nobody"), path, word);
    // A timeout, a crash and a nonzero exit code all give this marker, which equals no error text
    // in the table, so the row fails.
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QStringLiteral("<child failed>");
    // An empty result means that the child's save showed no error box.
    return QString::fromUtf8(child.readAllStandardOutput());
}

} // namespace

class SaveTest : public WindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and each data row, so a name
    // remembered by one window does not reach the next case.
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void onlyAConfirmedNameIsOffered()
    {
        QTemporaryDir dir;
        // Opens the Save dialog, notes the name it offers, types another and cancels. Each call
        // therefore reports what the calls before it left behind.
        const auto typeAndCancel = [&](const QString &name) {
            QString offered;
            // The handler has to be in place before trigger() brings up the dialog it closes.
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
        // The name typed and cancelled in the call before must not come back, so the offer is
        // still empty.
        QCOMPARE(typeAndCancel(QString()), QString());
        QVERIFY(!saveAs(dir.filePath(QStringLiteral("kept.txt"))));
        // A save was confirmed in between, so kept.txt is offered. Cancelling with other.txt typed
        // must not displace it, as the next line shows.
        QCOMPARE(typeAndCancel(dir.filePath(QStringLiteral("other.txt"))), QStringLiteral("kept.txt"));
        QCOMPARE(typeAndCancel(QString()), QStringLiteral("kept.txt"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.txt"});
    }

    void saveWritesTheViewThroughTheDialog()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        generate(QStringLiteral("a"));

        QString offered;
        // saveAs() yields the error box if there was one, so the negation means success. The name
        // is typed without a suffix and the file is then read as list.txt.
        QVERIFY(!saveAs(dir.filePath(QStringLiteral("list")), &offered));
        QVERIFY(offered.isEmpty());
        const QByteArray bytes = ReadAll(dir.filePath(QStringLiteral("list.txt")));
        QCOMPARE(bytes, ExpectedFile(U"a"));
        // One letter gives 1 deletion, 26 substitutions, 26 insertions at each of 2 places and no
        // exchange: 1 + 26 + 52 = 79 entries, each ending in a line break.
        QCOMPARE(bytes.count("\r\n"), 79);
        // Deleting the only letter leaves an empty word, so the file opens with a bare line break
        // before the substitutions a, b and so on.
        QVERIFY(bytes.startsWith("\r\na\r\nb\r\n"));

        // The second Save offers the last name and replaces that file.
        view_->setPlainText(QString::fromUtf8("edited \xC3\xA9\nline"));
        QVERIFY(!saveAs(dir.filePath(QStringLiteral("list.txt")), &offered));
        QCOMPARE(offered, QStringLiteral("list.txt"));
        // The file holds the edited view, not the generated list: é as two bytes of UTF-8, the
        // line break as CR LF, and none added after the last line.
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
        // QChar::LineSeparator (U+2028) breaks the line without starting a new paragraph, so a
        // conversion of paragraph ends alone would miss it.
        end.insertText(QString(QChar::LineSeparator) + QStringLiteral("three"));
        QVERIFY(!saveAs(dir.filePath(QStringLiteral("breaks.txt"))));
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("breaks.txt"))), QByteArray("one\r\ntwo\r\nthree"));
    }

    void saveOfAnEmptyViewWritesNoBytes()
    {
        QTemporaryDir dir;
        QVERIFY(!saveAs(dir.filePath(QStringLiteral("empty.txt"))));
        QFile file(dir.filePath(QStringLiteral("empty.txt")));
        // This has to be checked on its own, because QFile reports size 0 for a missing file as
        // well.
        QVERIFY(file.exists());
        QCOMPARE(file.size(), 0);
    }

    void cancelWritesNothing()
    {
        QTemporaryDir dir;
        generate(QStringLiteral("cat"));
        QVERIFY(!saveAs(dir.filePath(QStringLiteral("kept.txt"))));
        const QByteArray saved = ReadAll(dir.filePath(QStringLiteral("kept.txt")));
        // The view now differs from the file, so a write in spite of the cancel would show in the
        // bytes.
        view_->setPlainText(QStringLiteral("changed"));

        WhenModal<QFileDialog> canceller([](QFileDialog *dialog) { dialog->reject(); });
        save_->trigger();
        // Without this the test would also pass if no dialog had come up.
        QVERIFY(canceller.done());
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("kept.txt"))), saved);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.txt"});
    }

    void pathsThatNameNoFileAreRefused_data()
    {
        // The path is appended to the temporary folder's own, so an empty one names that folder.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("reason");
        QTest::newRow("a folder") << "" << EISDIR;
        QTest::newRow("a folder, with a slash") << "/" << EISDIR;
        QTest::newRow("a file as a folder") << "/old.txt/." << ENOTDIR;
        QTest::newRow("a file with a slash") << "/old.txt/" << ENOTDIR;
        QTest::newRow("a link to a file as a folder") << "/link.txt/." << ENOTDIR;
        QTest::newRow("a missing folder") << "/missing/." << ENOENT;
        // Nothing exists at this name yet. EISDIR is also what Linux's open() gives when asked to
        // create a file whose name ends in a slash.
        QTest::newRow("a new name with a slash") << "/new.txt/" << EISDIR;
    }

    // Nothing is written, and the file that the path runs through stays.
    void pathsThatNameNoFileAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(int, reason);
        QTemporaryDir dir;
        const QString old = dir.filePath(QStringLiteral("old.txt"));
        QVERIFY(WriteAll(old, "old\r\n"));
        QVERIFY(QFile::link(old, dir.filePath(QStringLiteral("link.txt"))));
        try {
            // The function is called directly, without the dialog, so the trailing slash or dot
            // reaches it as written in the row.
            SaveListFile(dir.path() + path, QTextDocument(QStringLiteral("x")));
            QFAIL("the save succeeded");
        } catch (const std::runtime_error &e) {
            // The exception's text ends without a full stop, whereas the error box in
            // saveKeepsTheFileWhatItWas shows one after the system's text.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Cannot create file \"%1\". %2")
                         .arg(QFileInfo(dir.path() + path).absoluteFilePath(), SystemText(reason)));
        }
        QCOMPARE(ReadAll(old), QByteArray("old\r\n"));
        // Hidden entries are listed too, because the save's temporary files begin with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"link.txt", "old.txt"}));
    }

    void saveKeepsTheFileWhatItWas_data()
    {
        // Only the index travels through Qt's data table; the row itself is fetched from
        // SaveCases() again.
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
        // Two separate conditions: the first concerns who saves, the second what it takes to build
        // the target.
        if (c.saver == Saver::Nobody && !root)
            QSKIP("saving as uid 65534 needs root to drop to it");
        if (c.needsRoot && !root)
            QSKIP("making this target needs root");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // This makes the folder 0711. A QTemporaryDir is open to its owner alone, and uid 65534
        // has to pass through it to reach the target.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ExeGroup | QFile::ExeOther));
        // Declared after `dir`, so it is destroyed first: mounts are undone and flags cleared
        // before the temporary folder is deleted.
        const Target target = c.make(dir.path());
        if (!target.skip.isEmpty())
            QSKIP(qPrintable(target.skip));
        QVERIFY2(!target.path.isEmpty(), "the target could not be made");
        // A failed check returns from the test at once, so this cannot wait for the end of the
        // function. Destroying a std::thread that is still joinable would end the whole program.
        const auto cleanUp = qScopeGuard([&] {
            if (target.reader >= 0)
                ::close(target.reader);
            if (target.stopsEarly && target.stopsEarly->joinable())
                target.stopsEarly->join();
        });
        // For links, bindfs and the rows beside old.txt, the file that tells the outcome is not
        // the target.
        const QString contentPath = target.content.isEmpty() ? target.path : target.content;
        QStringList folders = {QFileInfo(target.path).path(), QFileInfo(contentPath).path()};
        folders.removeDuplicates();
        const auto entriesIn = [](const QString &folder) {
            // QDir::System brings in FIFOs, devices and dangling links, and QDir::Hidden the dot
            // files.
            return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
        };
        std::vector<QStringList> before;
        for (const QString &folder : folders)
            before.push_back(entriesIn(folder));
        // Taken after make() and before the save, so mounts and flags are already in effect.
        const ino_t inodeBefore = InodeAt(contentPath);
        const QStringList attributesBefore = AttributesAt(contentPath);
        // With `content` empty this is a Node of zeros, and it is not looked at below.
        const Node contentBefore = NodeAt(target.content);
        const QString linkBefore = QFile::symLinkTarget(target.path);

        QString error;
        // Declared outside the branch because its record of names and folder flushes is read after
        // the save.
        FaultyCalls calls;
        if (c.saver == Saver::Nobody) {
            // The child has a file layer of its own, so a fault set in such a row would have no
            // effect and the row would prove nothing.
            QVERIFY2(!c.fault.creation && !c.fault.sync && !c.fault.namesOnlyByReplacing && !c.fault.chmod
                         && !c.fault.modeIgnored && !c.fault.fileSystemType && !c.fault.meanwhile
                         && !c.fault.duringWrite,
                     "faults go into this process only");
            error = SaveAsNobody(target.path, QString::fromUtf8(c.word));
        } else {
            calls.creationError = c.fault.creation;
            calls.syncError = c.fault.sync;
            // One switch of the row sets three refusals: no O_TMPFILE, no renameat2 flags and,
            // below, EPERM for hard links.
            calls.noTmpfile = calls.noRenameFlags = c.fault.namesOnlyByReplacing;
            calls.linkError = c.fault.namesOnlyByReplacing ? EPERM : 0;
            calls.chmodError = c.fault.chmod;
            calls.chmodIgnored = c.fault.modeIgnored;
            calls.fileSystemType = c.fault.fileSystemType;
            if (c.fault.meanwhile)
                calls.meanwhile = [&] { c.fault.meanwhile(dir.path(), target); };
            if (c.fault.duringWrite)
                calls.duringWrite = [&] { c.fault.duringWrite(dir.path(), target); };
            // In force until the end of this block, so the checks further down do not run with it.
            const file::CallsInEffect faulty(calls);
            generate(QString::fromUtf8(c.word));
            // A save must leave the view as it was, whether it succeeds or fails.
            const QString shown = view_->toPlainText();
            if (const auto box = saveAs(target.path)) {
                error = box->text;
                QCOMPARE(box->icon, QMessageBox::Critical);
            }
            QCOMPARE(view_->toPlainText(), shown);
        }
        // The thread is joined here for its work to be over before the checks; the guard then
        // finds it no longer joinable.
        if (target.stopsEarly)
            target.stopsEarly->join();

        // An errorCode takes precedence over the text. The path is filled in only where a %
        // occurs, because arg() warns about a string without a place for it.
        QString expectedError = QString::fromUtf8(c.error);
        if (c.errorCode)
            expectedError = QStringLiteral("Cannot create file \"%1\". %2.").arg(target.path, SystemText(c.errorCode));
        else if (expectedError.contains(u'%'))
            expectedError = expectedError.arg(target.path);
        QCOMPARE(error, expectedError);
        // NodeAt does not follow links, so for a link these are the link's own type, owner and
        // mode 0777.
        const Node node = NodeAt(target.path);
        QCOMPARE(node.type, c.type);
        if (c.type != 0) {
            // In rows saved by the child, geteuid() is still root here, which is why those rows
            // state their owner.
            const uid_t owner = c.owner == SaverId ? ::geteuid() : c.owner;
            QCOMPARE(node.owner, owner);
            // This mirrors SetOwnerAndMode: uid 65534 goes with gid 65534, while the test's own
            // user goes with its effective group.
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
        // A file replaced by another must have its attributes carried over; one made where there
        // was none must have none.
        QCOMPARE(AttributesAt(contentPath), c.inode == Inode::New ? QStringList() : attributesBefore);
        const ino_t inodeAfter = InodeAt(contentPath);
        switch (c.inode) {
        case Inode::Same:
            QCOMPARE(inodeAfter, inodeBefore);
            break;
        case Inode::Other:
            // The number must differ and must not be 0, which would mean that the file is gone.
            QVERIFY(inodeAfter != inodeBefore && inodeAfter != 0);
            break;
        case Inode::New:
            QVERIFY(inodeBefore == 0 && inodeAfter != 0);
            break;
        }
        // Only successful saves in this process that gave a file a name are judged, as the child's
        // calls cannot be seen. FaultyCalls sets the flag when a name is made and clears it when a
        // folder is flushed, so the flush has to come last.
        if (c.saver == Saver::Self && c.content == After::List && c.inode != Inode::Same)
            QVERIFY2(calls.named && !calls.namedSinceFolderSync, "the new name's folder was not flushed");

        QByteArray readerGot;
        if (target.reader >= 0) {
            char block[4096];
            // The FIFO is emptied only after the save, so the list has to fit the pipe's buffer:
            // "cat" makes 188 entries, 1,041 bytes. The descriptor does not block, so the loop
            // ends at end of file or when nothing is left.
            for (ssize_t n; (n = ::read(target.reader, block, sizeof block)) > 0;)
                readerGot.append(block, n);
            if (error.isEmpty())
                QCOMPARE(readerGot, ExpectedFile(QString::fromUtf8(c.word).toStdU32String()));
        }
        QByteArray content = readerGot;
        // Only regular files are read here. Opening a FIFO could wait for ever, and /dev/full
        // never comes to an end.
        if (QFileInfo(contentPath).isFile())
            content = ReadAll(contentPath);
        if (c.content != After::Any) {
            // After::Nothing falls through to an empty array, which also matches a path where no
            // file exists.
            const QByteArray expected = c.content == After::List      ? ExpectedFile(QString::fromUtf8(c.word).toStdU32String())
                                        : c.content == After::Old     ? QByteArray("old\r\n")
                                        : c.content == After::Planted ? QByteArray("planted\r\n")
                                                                      : QByteArray();
            QCOMPARE(content, expected);
        }
        // Nothing left beside it, nor beside the file it leads to.
        for (std::size_t at = 0; at < before.size(); ++at) {
            // The target's name may be new, and other.txt may have been made by the row. Any other
            // name that was not there before is a leftover.
            QStringList after = entriesIn(folders[qsizetype(at)]);
            after.removeAll(QFileInfo(target.path).fileName());
            after.removeAll(QStringLiteral("other.txt"));
            for (const QString &name : after)
                QVERIFY2(before[at].contains(name), qPrintable(name));
        }
    }

    void aKillAtAnyCallLeavesWholeFiles_data()
    {
        QTest::addColumn<bool>("onBtrfs");
        QTest::addColumn<bool>("exists");
        QTest::newRow("replaced, on btrfs") << true << true;
        QTest::newRow("new, on btrfs") << true << false;
        QTest::newRow("replaced, on the test folder's file system") << false << true;
        QTest::newRow("new, on the test folder's file system") << false << false;
    }

    // A save killed (SIGKILL) in place of each call of the file layer in
    // turn, until one runs to its end: the name holds the old file or the
    // whole list (or, for a new file, nothing), and at most one temporary
    // file is left beside it, holding one or the other too.
    void aKillAtAnyCallLeavesWholeFiles()
    {
        QFETCH(bool, onBtrfs);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Off btrfs the target is just the temporary folder, with nothing to keep. As above, it is
        // declared after `dir` so that the unmount comes first.
        const Target fs = onBtrfs ? BtrfsFolder(dir.path()) : Target{dir.path()};
        if (!fs.skip.isEmpty())
            QSKIP(qPrintable(fs.skip));
        QVERIFY2(!fs.path.isEmpty(), "the file system could not be made");
        const QString word = QStringLiteral("cat");
        const QByteArray list = ExpectedFile(word.toStdU32String()), old = "old\r\n";
        int killed = 0;
        // The number of calls is not known in advance: each round kills one call later, until a
        // child gets through. The bound of 100 stops a save that never finishes.
        for (int at = 1;; ++at) {
            QVERIFY2(at < 100, "the save never ran to its end");
            // A folder per round keeps what one killed child leaves from being counted in the
            // next.
            const QString folder = MakeFolder(fs.path, 0755, ::geteuid(), QString::number(at));
            const QString path = folder + "/list.txt";
            if (exists)
                MakeFile(path, 0644, ::geteuid());
            QProcess child;
            StartSaveChild(child, QStringLiteral("save-killed"), path, word, QString::number(at));
            QVERIFY(child.waitForFinished(60000));
            // A child ended by a signal is reported as a crash, with the signal's number as its
            // exit code, so anything but SIGKILL fails the test.
            const bool finished = child.exitStatus() == QProcess::NormalExit;
            QVERIFY2(finished || child.exitCode() == SIGKILL, "the child died otherwise");
            const QString at_ = QStringLiteral("killed at call %1").arg(at);
            QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            if (QFileInfo::exists(path)) {
                const QByteArray content = ReadAll(path);
                QVERIFY2(content == list || (exists && content == old), qPrintable(at_));
                left.removeOne(QStringLiteral("list.txt"));
            } else {
                // A replaced file must be there at every moment; only a new one may still be
                // missing.
                QVERIFY2(!exists, qPrintable(at_));
            }
            // A killed save may leave one temporary file, a finished one none.
            QVERIFY2(left.size() <= (finished ? 0 : 1), qPrintable(at_ + ": " + left.join(u' ')));
            for (const QString &name : left) {
                QVERIFY2(name.startsWith(QLatin1String(".typonaut-")), qPrintable(name));
                const QByteArray content = ReadAll(folder + u'/' + name);
                // Empty: made, not yet written, where there is no O_TMPFILE.
                QVERIFY2(content == list || content == old || content.isEmpty(), qPrintable(at_));
            }
            if (finished) {
                // Empty output means that no error box came up, so the finished save must have
                // written the whole list.
                QCOMPARE(child.readAllStandardOutput(), QByteArray());
                QCOMPARE(ReadAll(path), list);
                break;
            }
            ++killed;
        }
        // The round that finishes is not counted, so this asks for at least four kills: the first
        // child to finish must be the fifth or a later one.
        QVERIFY2(killed >= 4, "the save made fewer calls than it can make");
    }
};

// The save of one target by a child: prints the error box's text. One
// killed in place of a call of the file layer is told which.
static int SaveChild()
{
    TForm1 form;
    form.show();
    Generate(form, qEnvironmentVariable("TYPONAUT_TEST_WORD"));
    // The count starts when CallsInEffect is set up, so nothing done for the form or the list is
    // included. `killing` is declared first because it has to outlive that object.
    KillingCalls killing(qEnvironmentVariableIntValue("TYPONAUT_TEST_KILL_AT"));
    const file::CallsInEffect calls(killing);
    if (const auto box = SaveAs(form, qEnvironmentVariable("TYPONAUT_TEST_TARGET")))
        std::fputs(box->text.toUtf8().constData(), stdout);
    // A refused save also exits with 0: the printed text reports it, and a nonzero code is left
    // for a child that could not do its work.
    return 0;
}

int main(int argc, char *argv[])
{
    // Read before any QApplication is made, so that the drop to another user comes before the
    // window system is touched.
    const QString child = qEnvironmentVariable("TYPONAUT_TEST_CHILD");
    if (child == QLatin1String("save-as-nobody")) {
        // The order matters: once the user is no longer root, groups cannot be changed. Setting
        // the real, effective and saved ids leaves no way back to root. A failure exits with 125,
        // which SaveAsNobody reports as "<child failed>".
        if (::setgroups(0, nullptr) != 0 || ::setresgid(NobodyId, NobodyId, NobodyId) != 0
            || ::setresuid(NobodyId, NobodyId, NobodyId) != 0)
            return 125;
        QApplication app(argc, argv);
        return SaveChild();
    }
    // This child keeps its parent's user; the variable TYPONAUT_TEST_KILL_AT tells it which call
    // to die at.
    if (child == QLatin1String("save-killed")) {
        QApplication app(argc, argv);
        return SaveChild();
    }
    return RunWindowTests<SaveTest>(argc, argv);
}

#include "SaveTest.moc"
