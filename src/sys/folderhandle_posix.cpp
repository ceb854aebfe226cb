// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/folderhandle.h"

#include "sys/drivepath.h"
#include "sys/drives.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace sys {

namespace {

constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Throws the failure to open a folder that errno names, read before making
// the folder's paths can change it.
[[noreturn]] void throwOpenFailure(const FolderLocation &folder)
{
    const int error = errno;
    throw ioErrorFromErrno(error, Operation::OpenFolder, folder.placeOf({}));
}

// Closes a descriptor on every way out of a scope unless released.
class FdGuard
{
public:
    explicit FdGuard(int fd) : m_fd(fd) { }
    ~FdGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdGuard(const FdGuard &) = delete;
    FdGuard &operator=(const FdGuard &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The kernel resolves the whole relative path and refuses any link in it (Linux 5.6 and later).
int openWithoutLinks(int rootFd, const QByteArray &relative)
{
    struct open_how how = {};
    how.flags = FolderFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return int(syscall(SYS_openat2, rootFd, relative.constData(), &how, sizeof how));
}

// Older kernels: one name at a time, each opened with O_NOFOLLOW.
int openNameByName(int rootFd, const QByteArray &relative)
{
    int current = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    for (const QByteArray &name : relative.split('/')) {
        if (current < 0)
            return -1;
        if (name.isEmpty())
            continue;
        const int next = openat(current, name.constData(), FolderFlags);
        const int error = errno;
        ::close(current);
        errno = error;
        current = next;
    }
    return current;
}

// The descriptor of the folder at a drive path, or -1 with errno set.
int openFolder(const FolderLocation &parts)
{
    FdGuard root(open(parts.mountPoint.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0 || parts.relative.isEmpty())
        return root.release();
    const int fd = openWithoutLinks(root.get(), parts.relative);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
        return fd; // EPERM: a sandbox that filters the new call
    return openNameByName(root.get(), parts.relative);
}

// Throws the platform's error unless the folder held by `heldFd` is the one
// now found at the host path (same device and inode, reached without links).
void checkSameFolder(int heldFd, const FolderLocation &parts)
{
    const FdGuard now(openFolder(parts));
    if (now.get() < 0)
        throwOpenFailure(parts);
    struct stat held = {};
    struct stat found = {};
    if (fstat(heldFd, &held) != 0 || fstat(now.get(), &found) != 0)
        throwOpenFailure(parts);
    if (held.st_dev != found.st_dev || held.st_ino != found.st_ino) // the folder shown was moved away or replaced
        throw ioError(win32::PathNotFound, Operation::OpenFolder, parts.placeOf({}));
}

} // namespace

QByteArray FolderLocation::hostPathOf(const QByteArray &name) const
{
    QByteArray host = mountPoint;
    if (!relative.isEmpty())
        host += (host.endsWith('/') ? "" : "/") + relative;
    if (name.isEmpty())
        return host;
    return host + (host.endsWith('/') ? "" : "/") + name;
}

FilePlace FolderLocation::placeOf(const QByteArray &name) const
{
    if (drivePath.isEmpty())
        return {}; // no folder: nothing to name
    return {name.isEmpty() ? drivePath : childPath(drivePath, name), hostPathOf(name)};
}

FolderLocation locateFolder(const DriveTable &drives, const QByteArray &drivePath)
{
    const QByteArray host = drives.hostPathOrThrow(drivePath);
    const auto drive = drives.driveOf(drivePath[0]);
    if (!drive)
        throw ioError(win32::InvalidDrive, Operation::FindDrive, {drivePath, {}});
    QByteArray relative = host.mid(drive->mountPoint.size());
    while (relative.startsWith('/'))
        relative.remove(0, 1);
    return {drivePath, drive->mountPoint, relative};
}

FolderHandle::FolderHandle(const DriveTable &drives, const QByteArray &drivePath)
    : FolderHandle(locateFolder(drives, drivePath))
{
}

FolderHandle::FolderHandle(const FolderLocation &location)
    : m_location(location), m_drivePath(location.drivePath), m_isDriveRoot(location.isDriveRoot())
{
    m_fd = openFolder(m_location);
    if (m_fd < 0)
        throwOpenFailure(m_location);
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderHandle::FolderHandle(FolderHandle &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_location(std::move(other.m_location))
    , m_drivePath(std::move(other.m_drivePath))
    , m_isDriveRoot(other.m_isDriveRoot)
{
}

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_location = std::move(other.m_location);
        m_drivePath = std::move(other.m_drivePath);
        m_isDriveRoot = other.m_isDriveRoot;
    }
    return *this;
}

FolderHandle FolderHandle::duplicate() const
{
    FolderHandle copy;
    if (m_fd < 0)
        return copy;
    copy.m_fd = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (copy.m_fd < 0)
        throwOpenFailure(m_location);
    copy.m_location = m_location;
    copy.m_drivePath = m_drivePath;
    copy.m_isDriveRoot = m_isDriveRoot;
    return copy;
}

FolderHandle FolderHandle::reopen(const ListedFolder &listed)
{
    FolderHandle folder(listed.location);
    struct stat now = {};
    if (fstat(folder.fd(), &now) != 0)
        throwOpenFailure(listed.location);
    if (now.st_dev != listed.device || now.st_ino != listed.inode) // the folder shown was moved away or replaced
        throw ioError(win32::PathNotFound, Operation::OpenFolder, listed.location.placeOf({}));
    return folder;
}

ListedFolder FolderHandle::listed() const
{
    ListedFolder listed{m_location, 0, 0};
    struct stat held = {};
    if (m_fd >= 0 && fstat(m_fd, &held) == 0) {
        listed.device = held.st_dev;
        listed.inode = held.st_ino;
    }
    return listed;
}

void FolderHandle::checkStillAtPath() const
{
    if (m_fd < 0)
        throw ioError(win32::PathNotFound, Operation::OpenFolder, {m_drivePath, {}});
    checkSameFolder(m_fd, m_location);
}

} // namespace sys
