// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/findfile_mounts.h"

#include "sys/mounttable.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>

namespace sys {

namespace {

// The path the directory was opened at, read from /proc: no lookup of any
// path, so that it cannot wait on a volume that no longer answers.
std::optional<QByteArray> pathOfDirectory(int dirFd)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(dirFd);
    char target[PATH_MAX];
    const ssize_t length = readlink(link.constData(), target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target || target[0] != '/')
        return std::nullopt;
    return QByteArray(target, length);
}

} // namespace

std::optional<std::vector<QByteArray>> mountPointNamesIn(int dirFd)
{
    const auto here = pathOfDirectory(dirFd);
    const auto table = readMountTableText();
    if (!here || !table)
        return std::nullopt;
    std::vector<QByteArray> names;
    for (const MountEntry &entry : parseMountTable(*table)) {
        const QByteArray &point = entry.mountPoint;
        const qsizetype slash = point.lastIndexOf('/');
        if (slash < 0 || slash + 1 == point.size())
            continue; // the root, or not a path
        const QByteArray parent = slash == 0 ? QByteArray("/") : point.left(slash);
        if (parent == *here)
            names.push_back(point.mid(slash + 1));
    }
    return names;
}

} // namespace sys
