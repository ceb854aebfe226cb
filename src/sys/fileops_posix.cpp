// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/fileops.h"

#include "sys/errors.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// The steps below throw the bare code of what failed; removeFile and
// renameFile tell it as the failure of their operation on the entry.
namespace sys {

namespace {

// A name of one entry of the folder: no separator, nothing that leads elsewhere.
void checkEntryName(const QByteArray &name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\0'))
        throw ioError(win32::InvalidName);
}

// A name typed for an entry: a "\\" would separate names on the platform of
// old, so it is refused there, though a name found on the volume may hold one.
void checkTypedName(const QByteArray &name)
{
    checkEntryName(name);
    if (name.contains('\\'))
        throw ioError(win32::InvalidName);
}

struct stat entryStatus(const FolderHandle &folder, const QByteArray &name)
{
    struct stat st = {};
    if (fstatat(folder.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw ioErrorFromErrno(errno);
    if (S_ISDIR(st.st_mode))
        throw ioError(win32::AccessDenied);
    return st;
}

bool isReadOnly(const struct stat &st)
{
    return !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// The errors by which a volume says it lacks a way of renaming, rather than
// that this rename is wrong.
bool lacksRenameFlag(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool lacksHardLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

enum class Outcome { Done, Unsupported };

Outcome renameWithKernelFlag(int fd, const QByteArray &from, const QByteArray &to)
{
    if (renameat2(fd, from.constData(), fd, to.constData(), RENAME_NOREPLACE) == 0)
        return Outcome::Done;
    if (lacksRenameFlag(errno))
        return Outcome::Unsupported;
    throw ioErrorFromErrno(errno);
}

// A hard link cannot be made over a taken name, so the new name is made first
// and the old one removed after.
Outcome renameByHardLink(int fd, const QByteArray &from, const QByteArray &to)
{
    if (linkat(fd, from.constData(), fd, to.constData(), 0) != 0) {
        if (lacksHardLinks(errno))
            return Outcome::Unsupported;
        throw ioErrorFromErrno(errno);
    }
    if (unlinkat(fd, from.constData(), 0) != 0) {
        const int error = errno;
        unlinkat(fd, to.constData(), 0);
        throw ioErrorFromErrno(error);
    }
    return Outcome::Done;
}

// The last resort on volumes without either. It leaves a race: another program
// that creates the new name between the check and the rename has its entry
// replaced. Such volumes offer no atomic way to close it.
void renameAfterCheck(int fd, const QByteArray &from, const QByteArray &to)
{
    struct stat st = {};
    if (fstatat(fd, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        throw ioError(win32::AlreadyExists);
    if (errno != ENOENT)
        throw ioErrorFromErrno(errno);
    if (renameat(fd, from.constData(), fd, to.constData()) != 0)
        throw ioErrorFromErrno(errno);
}

void renameWithoutReplacing(const FolderHandle &folder, const QByteArray &oldName, const QByteArray &newName)
{
    checkEntryName(oldName);
    checkTypedName(newName);
    folder.checkStillAtPath();
    entryStatus(folder, oldName);
    const int fd = folder.fd();
    if (renameWithKernelFlag(fd, oldName, newName) == Outcome::Done)
        return;
    if (renameByHardLink(fd, oldName, newName) == Outcome::Done)
        return;
    renameAfterCheck(fd, oldName, newName);
}

} // namespace

void removeFile(const FolderHandle &folder, const QByteArray &name)
{
    asPartOf(Operation::Delete, folder.location().placeOf(name), {}, [&] {
        checkEntryName(name);
        folder.checkStillAtPath();
        if (isReadOnly(entryStatus(folder, name)))
            throw ioError(win32::AccessDenied);
        if (unlinkat(folder.fd(), name.constData(), 0) != 0)
            throw ioErrorFromErrno(errno);
    });
}

void renameFile(const FolderHandle &folder, const QByteArray &oldName, const QByteArray &newName)
{
    asPartOf(Operation::Rename, folder.location().placeOf(oldName), newName,
             [&] { renameWithoutReplacing(folder, oldName, newName); });
}

} // namespace sys
