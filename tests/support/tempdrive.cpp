// SPDX-License-Identifier: GPL-3.0-or-later
#include "tempdrive.h"

#include "forkalone.h"

#include <QTest>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Shows `shown` under `letter` in the table (none: no folder there).
void showUnder(sys::DriveTable &table, char letter, const std::optional<sys::Drive> &shown)
{
    // The table takes its shown folders as one whole list, so the folders of other letters are
    // read first and handed back with the change.
    QList<sys::Drive> folders = table.shownFolders();
    folders.removeIf([letter](const sys::Drive &drive) { return drive.letter == letter; });
    if (shown)
        folders.append(*shown);
    table.showFolders(folders);
}

} // namespace

TempDrive::TempDrive(char letter, sys::DriveKind kind) : TempDrive(sys::DriveTable(), letter, kind) { }

TempDrive::TempDrive(const sys::DriveTable &table, char letter, sys::DriveKind kind) : m_table(table), m_letter(letter)
{
    // This must come before showUnder(), which drops the entry that the destructor later puts
    // back.
    for (const sys::Drive &drive : m_table.shownFolders()) {
        if (drive.letter == letter)
            m_hidden = drive;
    }
    showUnder(m_table, letter, sys::Drive{letter, kind, QFile::encodeName(m_dir.path()), "TESTVOL", {}});
    // Readable by others, so that checks run as an unprivileged user reach it.
    chmod(host().constData(), 0755);
}

namespace {
// A non-zero return ends the nftw() walk, so the first entry that cannot be removed stops it.
int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}
} // namespace

// QTemporaryDir cannot remove names that are not UTF-8: remove by raw bytes first.
TempDrive::~TempDrive()
{
    // With nothing hidden before, this just takes the letter out of the table.
    showUnder(m_table, m_letter, m_hidden);
    // FTW_DEPTH visits a folder after its content, since remove() fails on a folder that is not
    // empty. FTW_PHYS reports links without following them, so their targets outside the drive
    // stay.
    nftw(host().constData(), removeEntry, 64, FTW_DEPTH | FTW_PHYS);
}

QByteArray TempDrive::host(const QByteArray &relative) const
{
    const QByteArray root = QFile::encodeName(m_dir.path());
    return relative.isEmpty() ? root : root + '/' + relative;
}

QByteArray TempDrive::path(const QByteArray &relative) const
{
    QByteArray rest = relative;
    rest.replace('/', '\\');
    return QByteArray(1, m_letter) + ":\\" + rest;
}

void TempDrive::makeDir(const QByteArray &relative) const
{
    // A failed QVERIFY2 returns from this helper only; the calling test is marked as failed but
    // runs on.
    QVERIFY2(mkdir(host(relative).constData(), 0755) == 0, relative.constData());
}

void TempDrive::makeFile(const QByteArray &relative, const QByteArray &content) const
{
    const int fd = open(host(relative).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, relative.constData());
    QCOMPARE(write(fd, content.constData(), content.size()), ssize_t(content.size()));
    close(fd);
}

void TempDrive::makeLink(const QByteArray &relative, const QByteArray &target) const
{
    // The target is stored as given and need not exist, so a dangling link can be made too.
    QVERIFY2(symlink(target.constData(), host(relative).constData()) == 0, relative.constData());
}

void TempDrive::makeFifo(const QByteArray &relative) const
{
    QVERIFY2(mkfifo(host(relative).constData(), 0644) == 0, relative.constData());
}

void TempDrive::setTimes(const QByteArray &relative, const QDateTime &access, const QDateTime &write) const
{
    // Whole seconds only: milliseconds of the given times are dropped. The order is fixed by
    // utimensat(): access, then write.
    const struct timespec times[2] = {{time_t(access.toSecsSinceEpoch()), 0}, {time_t(write.toSecsSinceEpoch()), 0}};
    QVERIFY2(utimensat(AT_FDCWD, host(relative).constData(), times, AT_SYMLINK_NOFOLLOW) == 0, relative.constData());
}

QByteArray contentOf(const QByteArray &hostPath)
{
    const int fd = open(hostPath.constData(), O_RDONLY);
    // Any failed open gives this text, not only a missing file.
    if (fd < 0)
        return "<missing>";
    // A longer file is cut at 256 bytes; a failed read gives the same empty result as an empty
    // file.
    char buffer[256];
    const ssize_t length = read(fd, buffer, sizeof buffer);
    close(fd);
    return QByteArray(buffer, length > 0 ? length : 0);
}

bool exists(const QByteArray &hostPath)
{
    struct stat st = {};
    // lstat() looks at the link itself, so a dangling link exists.
    return lstat(hostPath.constData(), &st) == 0;
}

bool runningAsRoot()
{
    return geteuid() == 0;
}

} // namespace testsupport

namespace testsupport {

bool runUnprivileged(const std::function<bool()> &check)
{
    if (!runningAsRoot())
        return check();
    const pid_t child = forkAlone();
    if (child == 0) {
        // The group goes first: once the user is no longer root, setgid() would be refused.
        const bool ok = setgid(65534) == 0 && setuid(65534) == 0 && check();
        // _exit() skips the exit handlers and buffered output the child inherited from the test
        // process.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    // A failed fork or a child ended by a signal, such as forkAlone()'s alarm, counts as a failed
    // check.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testsupport
