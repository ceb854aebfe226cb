// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/dirreader.h"

#include "sys/direntry.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sys {

namespace {

constexpr std::size_t ReadBufferSize = std::size_t(64) * 1024;
constexpr int OpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// An opening's outcome from a descriptor or a negative error number.
OpenedDir openedOrFailed(int fdOrError)
{
    OpenedDir result;
    if (fdOrError >= 0)
        result.fd = DirFd(fdOrError);
    else
        result.failure = failureFromErrno(-fdOrError, Operation::OpenFolder);
    return result;
}

// The same from a system call's result, whose error is in errno.
OpenedDir opened(int fd)
{
    return openedOrFailed(fd >= 0 ? fd : -errno);
}

} // namespace

// ENOENT maps to "file not found", ENOTDIR and ELOOP (a link where a folder
// was) to "path not found"; EMFILE and ENFILE, and only they, to "too many
// open files" (win32ErrorFromErrno).
bool isGone(const Failure &failure)
{
    return failure.code == win32::FileNotFound || failure.code == win32::PathNotFound;
}

bool isOutOfDescriptors(const Failure &failure)
{
    return failure.code == win32::TooManyOpenFiles;
}

DirFd &DirFd::operator=(DirFd &&other) noexcept
{
    if (this != &other) {
        reset();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void DirFd::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

OpenedDir openHostDirectory(const QByteArray &hostPath)
{
    return opened(open(hostPath.constData(), OpenFlags));
}

OpenedDir openDirectoryAt(int parentFd, const char *name)
{
    return opened(openat(parentFd, name, OpenFlags | O_NOFOLLOW));
}

OpenedDir openDirectoryWithinVolume(int parentFd, const char *name, bool &otherVolume)
{
    // openat2 stops at the crossing of a mount point, before the other
    // volume's root is opened or looked at (Linux 5.6 and later).
    struct open_how how = {};
    how.flags = OpenFlags | O_NOFOLLOW;
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS;
    const auto fd = int(syscall(SYS_openat2, parentFd, name, &how, sizeof how));
    otherVolume = fd < 0 && errno == EXDEV;
    if (fd >= 0 || errno != ENOSYS)
        return opened(fd);
    // An older kernel: the mount point is told by what the kernel already
    // knows of it, without syncing with its server.
    struct statx sx = {};
    if (statx(parentFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &sx) == 0
        && (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT)) {
        otherVolume = true;
        errno = EXDEV;
        return opened(-1);
    }
    return openDirectoryAt(parentFd, name);
}

ReadBuffer::ReadBuffer() : m_bytes(ReadBufferSize) { }

bool readNames(int fd, std::uint32_t mask, ReadBuffer &buffer, PackedNames &names)
{
    for (;;) {
        const ssize_t got = getdents64(fd, buffer.data(), buffer.size());
        if (got == 0)
            return true;
        if (got < 0)
            return false;
        for (ssize_t offset = 0; offset < got;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer.data() + offset);
            offset += entry->d_reclen;
            if (!mayMatch(entry->d_name, entry->d_type, mask))
                continue;
            names.push_back(char(entry->d_type));
            names.insert(names.end(), entry->d_name, entry->d_name + std::strlen(entry->d_name) + 1);
        }
    }
}

int openDirectoryBudget(int walkers)
{
    // A quarter of the soft limit for all walkers together; at least three
    // each: the directory being read, a child being opened, and one ancestor.
    constexpr int MinimumPerWalker = 3;
    constexpr int MaximumPerWalker = 64;
    struct rlimit limit = {};
    rlim_t soft = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        soft = limit.rlim_cur;
    const rlim_t share = soft / 4 / rlim_t(std::max(walkers, 1));
    return int(std::clamp<rlim_t>(share, MinimumPerWalker, MaximumPerWalker));
}

} // namespace sys
