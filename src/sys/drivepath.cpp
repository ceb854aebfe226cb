// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/drivepath.h"

namespace sys {

namespace {

// Takes drive paths apart and joins them purely as bytes, without asking the file system. The
// drive test at the start of a path underlies the root and absolute checks, and lastDelimiter
// gives the three extract functions one shared split point, so that directory and name always add
// up to the whole path.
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
    // "C:a.txt" splits after the colon, into "C:" and "a.txt". With -1 the callers' + 1 gives 0:
    // all name, no directory.
    return startsWithDrive(path) ? 1 : -1;
}

} // namespace

bool startsWithDrive(const QByteArray &path)
{
    return path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':';
}

bool isAbsoluteDrivePath(const QByteArray &path)
{
    return startsWithDrive(path) && (path.size() == 2 || path[2] == '\\' || path[2] == '/');
}

bool isDriveRootPath(const QByteArray &path)
{
    // Unlike isAbsoluteDrivePath, this refuses "E:/", since "/" stands for a byte of a name.
    return startsWithDrive(path) && (path.size() == 2 || (path.size() == 3 && path[2] == '\\'));
}

char upperDriveLetter(char letter)
{
    return (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : letter;
}

QByteArray rootOfDrive(char letter)
{
    return QByteArray(1, upperDriveLetter(letter)) + ":\\";
}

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

QByteArray withoutTrailingSeparator(const QByteArray &directory, RootSeparator root)
{
    // "C:\" stays whole with Keep and becomes "C:" with Drop; "C:\a\" becomes "C:\a" either way.
    const bool keep = root == RootSeparator::Keep && isDriveRootPath(directory);
    return directory.endsWith('\\') && !keep ? directory.chopped(1) : directory;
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
    // A dot before the delimiter belongs to a directory: "C:\a.b\c" has its dot at 4 and its
    // delimiter at 6, so no extension.
    return dot > lastDelimiter(path) ? path.mid(dot) : QByteArray();
}

QList<QByteArray> withoutDotSteps(const QList<QByteArray> &names)
{
    QList<QByteArray> kept;
    for (const QByteArray &name : names) {
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            // With nothing left to remove, ".." is dropped: a, .., .., b gives just b.
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(name);
    }
    return kept;
}

} // namespace sys
