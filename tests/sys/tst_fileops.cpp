// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting and renaming: exactly the named entry of the folder held open, never
// over another file, never in a folder that replaced the one listed, and every
// refusal reported with the platform's error.
#include "support/tempdrive.h"
#include "sys/errors.h"
#include "sys/fileops.h"

#include <QTest>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

using sys::FolderHandle;
using sys::Operation;
namespace win32 = sys::win32;
using testsupport::TempDrive;

using testsupport::contentOf;
using testsupport::exists;

// The ways of renaming without replacing that the volume under a rename
// offers. A volume that lacks some is played by a thread on which the kernel
// refuses them as such a volume does.
enum class RenameWays { All, NoRenameFlag, NoRenameFlagNorHardLinks };
Q_DECLARE_METATYPE(RenameWays)

namespace {

// The platform error an action throws, or none when it succeeds.
std::optional<sys::PlatformError> failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const sys::PlatformError &error) {
        return error;
    }
    return std::nullopt;
}

// The Win32 code of the platform error an action throws, or 0 when it succeeds.
int errorOf(const std::function<void()> &action)
{
    const auto failure = failureOf(action);
    return failure ? failure->code() : 0;
}

// Whether a failure names the entry `name` of the drive's root folder, by its
// drive path and its host path, and the operation that failed.
bool namesEntry(const sys::PlatformError &failure, Operation operation, const TempDrive &drive, const QByteArray &name)
{
    return failure.operation() == operation && failure.file().drivePath == drive.path() + name
        && failure.file().hostPath == drive.host(name);
}

// Entries every row starts with, each holding its own name as content.
const QList<QByteArray> FixtureFiles = {"a.txt", "b.txt", "target", "read-only.txt", "\xe9t\xe9.txt", "dir/x"};

void makeFixture(const TempDrive &drive)
{
    drive.makeDir("dir");
    for (const QByteArray &file : FixtureFiles)
        drive.makeFile(file, file);
    drive.makeLink("link", "target");
    drive.makeLink("dangling", "nowhere");
    chmod(drive.host("read-only.txt").constData(), 0444);
}

// Every fixture file but `changed` still holds its content.
void verifyUntouched(const TempDrive &drive, const QByteArray &changed = {})
{
    for (const QByteArray &file : FixtureFiles) {
        if (file != changed)
            QCOMPARE(contentOf(drive.host(file)), file);
    }
    QVERIFY(!exists(drive.host("nowhere")));
}

// Runs a check on a thread of its own under a seccomp filter, which binds that
// thread alone (and any it starts), and returns its result (255 when the
// filter cannot be set). A thread, not a child process: this process has
// helper threads, and a child forked beside them could inherit a lock one of
// them held and wait on it for ever.
int runFiltered(std::vector<struct sock_filter> filter, const std::function<int()> &check)
{
    int result = 255;
    std::thread([&] {
        struct sock_fprog program = {static_cast<unsigned short>(filter.size()), filter.data()};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0)
            result = check();
    }).join();
    return result;
}

// Runs a check on a thread on which openat2 fails with ENOSYS, as on
// kernels older than 5.6, and returns its result.
bool runWithoutOpenat2(const std::function<bool()> &check)
{
    return runFiltered(
               {
                   BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
                   BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
                   BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
                   BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
               },
               [&] { return check() ? 0 : 1; })
        == 0;
}

// Runs `rename` (which returns a Win32 code, 0 for done) on a volume that
// offers `ways`, and returns its code: renameat2 with a flag fails with
// EINVAL and linkat with EPERM where the volume lacks them, as FAT through
// FUSE answers. 254: the stand-in for such a volume did not take.
int renameOn(RenameWays ways, const std::function<int()> &rename)
{
    if (ways == RenameWays::All)
        return rename();
    const bool refuseLinks = ways == RenameWays::NoRenameFlagNorHardLinks;
    return runFiltered(
        {
            /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 2),
            /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[4])), // flags, low word
            /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 3, 1),
            /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 1, 2),
            /* 5 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
            /* 6 */
            BPF_STMT(BPF_RET | BPF_K, refuseLinks ? SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA) : SECCOMP_RET_ALLOW),
            /* 7 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        },
        [&] {
            const bool flagRefused =
                renameat2(AT_FDCWD, "/nowhere/a", AT_FDCWD, "/nowhere/b", RENAME_NOREPLACE) != 0 && errno == EINVAL;
            const bool linksRefused = linkat(AT_FDCWD, "/nowhere/a", AT_FDCWD, "/nowhere/b", 0) != 0 && errno == EPERM;
            if (!flagRefused || linksRefused != refuseLinks)
                return 254;
            return rename();
        });
}

} // namespace

class TestFileOps : public QObject
{
    Q_OBJECT

private slots:
    void remove_data();
    void remove();
    void rename_data();
    void rename();
    void folderReplacedAfterListing_data();
    void folderReplacedAfterListing();
    void handleOfNoFolderRefusesEverything();
    void kernelsWithoutOpenat2OpenNameByName_data();
    void kernelsWithoutOpenat2OpenNameByName();
};

void TestFileOps::remove_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("error"); // a Win32 code; 0: removed

    QTest::newRow("a file") << QByteArray("a.txt") << 0;
    QTest::newRow("a link, not its target") << QByteArray("link") << 0;
    QTest::newRow("a dangling link") << QByteArray("dangling") << 0;
    QTest::newRow("a name that is not UTF-8") << QByteArray("\xe9t\xe9.txt") << 0;
    QTest::newRow("a read-only file is refused") << QByteArray("read-only.txt") << win32::AccessDenied;
    QTest::newRow("a directory is refused") << QByteArray("dir") << win32::AccessDenied;
    QTest::newRow("a missing file") << QByteArray("missing") << win32::FileNotFound;
    QTest::newRow("an empty name") << QByteArray() << win32::InvalidName;
    QTest::newRow("a name that leads into a folder") << QByteArray("dir/x") << win32::InvalidName;
    QTest::newRow("a name that leads out of the folder") << QByteArray("..") << win32::InvalidName;
}

void TestFileOps::remove()
{
    QFETCH(QByteArray, name);
    QFETCH(int, error);
    TempDrive drive;
    makeFixture(drive);
    const FolderHandle folder(drive.table(), drive.path());

    const auto failure = failureOf([&] { sys::removeFile(folder, name); });
    QCOMPARE(failure ? failure->code() : 0, error);
    if (failure && !name.isEmpty())
        QVERIFY(namesEntry(*failure, Operation::Delete, drive, name));
    QCOMPARE(exists(drive.host(name)), error != 0 && name != "missing");
    verifyUntouched(drive, error == 0 ? name : QByteArray());
    QCOMPARE(contentOf(drive.host("target")), QByteArray("target"));
}

void TestFileOps::rename_data()
{
    QTest::addColumn<RenameWays>("ways");
    QTest::addColumn<QByteArray>("oldName");
    QTest::addColumn<QByteArray>("newName");
    QTest::addColumn<int>("error"); // a Win32 code; 0: renamed

    const QList<std::pair<const char *, RenameWays>> volumes = {
        {"kernel flag", RenameWays::All},
        {"hard link (a volume without the flag)", RenameWays::NoRenameFlag},
        {"check then rename (a volume without the flag or hard links)", RenameWays::NoRenameFlagNorHardLinks}};
    struct Case {
        const char *meaning;
        QByteArray oldName;
        QByteArray newName;
        int error;
    };
    const QList<Case> cases = {
        {"a free name", "a.txt", "c.txt", 0},
        {"a taken name keeps both files", "a.txt", "b.txt", win32::AlreadyExists},
        {"a dangling link is not written through", "a.txt", "dangling", win32::AlreadyExists},
        {"the same name", "a.txt", "a.txt", win32::AlreadyExists},
        {"names that are not UTF-8", "\xe9t\xe9.txt", "\xff.txt", 0},
        {"a read-only file may be renamed", "read-only.txt", "r.txt", 0},
        {"a directory is refused", "dir", "d2", win32::AccessDenied},
        {"a missing file", "missing", "new", win32::FileNotFound},
        {"a new name that leads into a folder", "a.txt", "dir/a.txt", win32::InvalidName},
        {"a new name with a backslash", "a.txt", "x\\y", win32::InvalidName},
        {"a new name that leads out of the folder", "a.txt", "..", win32::InvalidName},
        {"a new name too long for the volume", "a.txt", QByteArray(300, 'n'), win32::FilenameTooLong},
    };
    for (const auto &[volumeName, ways] : volumes) {
        for (const Case &c : cases)
            QTest::addRow("%s, %s", c.meaning, volumeName) << ways << c.oldName << c.newName << c.error;
    }
}

void TestFileOps::rename()
{
    QFETCH(RenameWays, ways);
    QFETCH(QByteArray, oldName);
    QFETCH(QByteArray, newName);
    QFETCH(int, error);
    TempDrive drive;
    makeFixture(drive);
    const FolderHandle folder(drive.table(), drive.path());

    constexpr int FailureMisnamed = 253;
    const int code = renameOn(ways, [&] {
        const auto failure = failureOf([&] { sys::renameFile(folder, oldName, newName); });
        if (failure && !(namesEntry(*failure, Operation::Rename, drive, oldName) && failure->newName() == newName))
            return FailureMisnamed; // the failure must name the entry and the new name
        return failure ? failure->code() : 0;
    });
    QCOMPARE(code, error);
    if (error == 0) {
        QVERIFY(!exists(drive.host(oldName)));
        QCOMPARE(contentOf(drive.host(newName)), oldName);
        verifyUntouched(drive, oldName);
    } else {
        verifyUntouched(drive);
        QVERIFY(exists(drive.host("dangling")));
    }
}

void TestFileOps::folderReplacedAfterListing_data()
{
    QTest::addColumn<QByteArray>("move");
    QTest::addColumn<QByteArray>("putInItsPlace"); // a link target, or empty for a new real folder
    QTest::addColumn<int>("error");

    QTest::newRow("the folder replaced by a link to another")
        << QByteArray("w/sub") << QByteArray("../private") << win32::PathNotFound;
    QTest::newRow("a parent replaced by a link to a look-alike")
        << QByteArray("w") << QByteArray("look-alike") << win32::PathNotFound;
    QTest::newRow("the folder replaced by a new folder") << QByteArray("w/sub") << QByteArray() << win32::PathNotFound;
}

// Another program renames the listed folder away and puts something else at
// its path: neither the file shown nor any file elsewhere may change.
void TestFileOps::folderReplacedAfterListing()
{
    QFETCH(QByteArray, move);
    QFETCH(QByteArray, putInItsPlace);
    QFETCH(int, error);
    TempDrive drive;
    for (const QByteArray folder : {"w", "w/sub", "private", "look-alike", "look-alike/sub"})
        drive.makeDir(folder);
    for (const QByteArray file : {"w/sub/report.txt", "private/report.txt", "look-alike/sub/report.txt"})
        drive.makeFile(file, file);
    const FolderHandle folder(drive.table(), drive.path("w\\sub"));

    QCOMPARE(::rename(drive.host(move).constData(), drive.host(move + ".moved").constData()), 0);
    if (putInItsPlace.isEmpty()) {
        drive.makeDir(move);
        drive.makeFile(move + "/report.txt", "new");
    } else {
        drive.makeLink(move, putInItsPlace);
    }

    QCOMPARE(errorOf([&] { sys::removeFile(folder, "report.txt"); }), error);
    QCOMPARE(errorOf([&] { sys::renameFile(folder, "report.txt", "renamed.txt"); }), error);
    const QByteArray shown = move == "w" ? "w.moved/sub/report.txt" : "w/sub.moved/report.txt";
    QCOMPARE(contentOf(drive.host(shown)), QByteArray("w/sub/report.txt"));
    QCOMPARE(contentOf(drive.host("private/report.txt")), QByteArray("private/report.txt"));
    QCOMPARE(contentOf(drive.host("look-alike/sub/report.txt")), QByteArray("look-alike/sub/report.txt"));
    QVERIFY(!exists(drive.host("private/renamed.txt")));
    QVERIFY(!exists(drive.host("look-alike/sub/renamed.txt")));
    if (putInItsPlace.isEmpty())
        QCOMPARE(contentOf(drive.host(move + "/report.txt")), QByteArray("new"));
}

void TestFileOps::handleOfNoFolderRefusesEverything()
{
    TempDrive drive;
    drive.makeFile("a.txt");
    drive.makeDir("real");
    drive.makeLink("linked", "real");
    const FolderHandle none;
    QCOMPARE(errorOf([&] { sys::removeFile(none, "a.txt"); }), win32::PathNotFound);
    QCOMPARE(errorOf([&] { FolderHandle(drive.table(), drive.path("linked")); }), win32::PathNotFound);
    QCOMPARE(errorOf([&] { FolderHandle(drive.table(), drive.path("missing")); }), win32::FileNotFound);
    QCOMPARE(errorOf([&] { FolderHandle(drive.table(), drive.path("a.txt")); }), win32::PathNotFound);
    QCOMPARE(errorOf([&] { FolderHandle(drive.table(), "Q:\\nowhere"); }), win32::InvalidDrive);
    QVERIFY(FolderHandle(drive.table(), drive.path("real")).isOpen());
    // A folder that cannot be opened is named in the failure, by both its paths.
    const auto missing = failureOf([&] { FolderHandle(drive.table(), drive.path("missing")); });
    QVERIFY(missing);
    QCOMPARE(missing->operation(), Operation::OpenFolder);
    QCOMPARE(missing->file().drivePath, drive.path("missing"));
    QCOMPARE(missing->file().hostPath, drive.host("missing"));
    QVERIFY(exists(drive.host("a.txt")));
}

void TestFileOps::kernelsWithoutOpenat2OpenNameByName_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<int>("error"); // a Win32 code; 0: opened

    QTest::newRow("a folder two levels down") << QByteArray("real\\sub") << 0;
    QTest::newRow("the drive's root") << QByteArray() << 0;
    QTest::newRow("a link in the middle of the path") << QByteArray("linked\\sub") << win32::PathNotFound;
    QTest::newRow("a link at the end of the path") << QByteArray("linked") << win32::PathNotFound;
    QTest::newRow("a missing folder") << QByteArray("real\\missing") << win32::FileNotFound;
}

void TestFileOps::kernelsWithoutOpenat2OpenNameByName()
{
    QFETCH(QByteArray, folder);
    QFETCH(int, error);
    TempDrive drive;
    drive.makeDir("real");
    drive.makeDir("real/sub");
    drive.makeFile("real/sub/a.txt");
    drive.makeLink("linked", "real");
    const QByteArray path = drive.path(folder);
    QVERIFY(runWithoutOpenat2([&] {
        if (syscall(SYS_openat2, AT_FDCWD, ".", nullptr, 0) == 0 || errno != ENOSYS)
            return false; // the stand-in for an older kernel did not take
        int found = 0;
        try {
            const FolderHandle handle(drive.table(), path);
            if (folder == "real\\sub")
                sys::removeFile(handle, "a.txt"); // the descriptor found is one to act in
        } catch (const sys::PlatformError &failure) {
            found = failure.code();
        }
        return found == error;
    }));
    QCOMPARE(exists(drive.host("real/sub/a.txt")), folder != "real\\sub");
}

QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
