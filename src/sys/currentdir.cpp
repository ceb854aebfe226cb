// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/currentdir.h"

#include "sys/drives.h"

#include <unistd.h>

#include <cstdlib>

namespace sys {

QByteArray currentDirectory(const DriveTable &drives)
{
    return drives.drivePath(currentHostDirectory());
}

QByteArray currentHostDirectory()
{
    char *path = getcwd(nullptr, 0);
    if (!path)
        return "/";
    QByteArray host(path);
    std::free(path);
    return host;
}

void leaveCurrentDirectory()
{
    if (chdir("/") != 0)
        return; // the root cannot be refused; nothing else would do better
}

} // namespace sys
