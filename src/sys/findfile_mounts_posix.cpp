// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/findfile_mounts.h"

#include <QList>

#include <fcntl.h>
#include <unistd.h>

#include <climits>

namespace sys {

namespace {

std::optional<QByteArray> readProcFile(const char *path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray text;
    char buffer[16384];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, got);
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    return text;
}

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

QByteArray unescapeMountPath(const QByteArray &field)
{
    QByteArray path;
    path.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const bool octal = field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3'
            && field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7';
        if (octal) {
            path.append(char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            path.append(field[i]);
        }
    }
    return path;
}

std::optional<std::vector<QByteArray>> mountPointNamesIn(int dirFd)
{
    const auto here = pathOfDirectory(dirFd);
    const auto table = readProcFile("/proc/self/mountinfo");
    if (!here || !table)
        return std::nullopt;
    std::vector<QByteArray> names;
    for (const QByteArray &line : table->split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QByteArray point = unescapeMountPath(fields[4]);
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
