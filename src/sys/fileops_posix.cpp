#include "sys/fileops.h"

#include "sys/drives.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sys {

namespace {

bool isDirectoryEntry(const QByteArray &host)
{
    struct stat st = {};
    return lstat(host.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where the file system has no RENAME_NOREPLACE: a hard link fails on a taken
// name, so the new name is made first and the old one removed after.
bool renameByLink(const QByteArray &from, const QByteArray &to)
{
    if (linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) != 0)
        return false;
    if (unlink(from.constData()) != 0) {
        unlink(to.constData());
        return false;
    }
    return true;
}

} // namespace

FileOpResult removeFile(const QByteArray &drivePath)
{
    const auto host = hostPath(drivePath);
    if (!host || isDirectoryEntry(*host))
        return FileOpResult::Failed;
    return unlink(host->constData()) == 0 ? FileOpResult::Done : FileOpResult::Failed;
}

FileOpResult renameFile(const QByteArray &oldDrivePath, const QByteArray &newDrivePath)
{
    const auto from = hostPath(oldDrivePath);
    const auto to = hostPath(newDrivePath);
    if (!from || !to || isDirectoryEntry(*from))
        return FileOpResult::Failed;
    if (renameat2(AT_FDCWD, from->constData(), AT_FDCWD, to->constData(), RENAME_NOREPLACE) == 0)
        return FileOpResult::Done;
    if (errno != EINVAL && errno != ENOSYS)
        return FileOpResult::Failed; // taken (EEXIST), refused, or missing
    return renameByLink(*from, *to) ? FileOpResult::Done : FileOpResult::Failed;
}

} // namespace sys
