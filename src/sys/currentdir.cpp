// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/currentdir.h"

#include "sys/drives.h"
#include "sys/errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace sys {

QByteArray currentDirectory()
{
    char *path = getcwd(nullptr, 0);
    if (!path)
        return drivePath("/");
    const QByteArray host(path);
    std::free(path);
    return drivePath(host);
}

void setCurrentDirectory(const QByteArray &path)
{
    const QByteArray host = hostPathOrThrow(path);
    if (chdir(host.constData()) != 0)
        throw ioErrorFromErrno(errno);
}

// Opening a folder of a network volume whose server is gone waits in the
// kernel until the server comes back, which may be never.
void checkDirectoryListable(const QByteArray &path)
{
    const QByteArray host = hostPathOrThrow(path);
    const int error = askWithinTimeLimit<int>(VolumeRequest::ListFolder, path[0], [host] {
        const int fd = open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        close(fd);
        return 0;
    });
    if (error != 0)
        throw ioErrorFromErrno(error);
}

} // namespace sys
