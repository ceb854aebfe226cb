// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/drivepath.h"

namespace sys {

namespace {

bool isDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The index of the delimiter that ends a path's directory part, or -1.
qsizetype lastDelimiter(const QByteArray &path)
{
    const qsizetype backslash = path.lastIndexOf('\\');
    if (backslash >= 0)
        return backslash;
    const bool startsWithDrive = path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':';
    return startsWithDrive ? 1 : -1;
}

} // namespace

QByteArray childPath(const QByteArray &directory, const QByteArray &name)
{
    QByteArray carried = name;
    carried.replace('\\', '/');
    return (directory.endsWith('\\') ? directory : directory + '\\') + carried;
}

QByteArray driveRoot(const QByteArray &path)
{
    return path.left(3);
}

QByteArray withoutTrailingSeparator(const QByteArray &directory)
{
    return directory.size() > 3 && directory.endsWith('\\') ? directory.chopped(1) : directory;
}

QByteArray extractFileName(const QByteArray &path)
{
    return path.mid(lastDelimiter(path) + 1);
}

QByteArray extractFilePath(const QByteArray &path)
{
    return path.left(lastDelimiter(path) + 1);
}

QByteArray extractFileExt(const QByteArray &path)
{
    const qsizetype dot = path.lastIndexOf('.');
    return dot > lastDelimiter(path) ? path.mid(dot) : QByteArray();
}

QList<QByteArray> withoutDotSteps(const QList<QByteArray> &names)
{
    QList<QByteArray> kept;
    for (const QByteArray &name : names) {
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(name);
    }
    return kept;
}

} // namespace sys
