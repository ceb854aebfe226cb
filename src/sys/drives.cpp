// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/drives.h"

#include "sys/errors.h"

namespace sys {

namespace {

bool isUnder(const QByteArray &path, const QByteArray &folder)
{
    return path == folder || path.startsWith(folder + '/');
}

QList<Drive> &driveTable()
{
    static QList<Drive> table = readSystemDrives();
    return table;
}

// Splits a drive path's rest into names, as Windows reads it: "\" and "/"
// separate, "." stays, ".." goes up but never above the root.

QList<QByteArray> normalizedNames(const QByteArray &rest)
{
    QByteArray unified = rest;
    unified.replace('/', '\\');
    return withoutDotSteps(unified.split('\\'));
}

} // namespace

const QList<Drive> &drives()
{
    return driveTable();
}

void setDrives(const QList<Drive> &table)
{
    driveTable() = table;
}

void reloadDrives()
{
    setDrives(keepLetters(drives(), readSystemDrives()));
}

std::optional<Drive> driveOf(char letter)
{
    const char upper = (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : letter;
    for (const Drive &drive : drives()) {
        if (drive.letter == upper)
            return drive;
    }
    return std::nullopt;
}

std::optional<QByteArray> hostPath(const QByteArray &path)
{
    if (path.size() < 2 || path[1] != ':')
        return std::nullopt;
    if (path.size() > 2 && path[2] != '\\' && path[2] != '/')
        return std::nullopt; // "C:foo" is relative to a drive's own current directory
    const auto drive = driveOf(path[0]);
    if (!drive)
        return std::nullopt;
    QByteArray host = drive->mountPoint;
    for (const QByteArray &name : normalizedNames(path.mid(2))) {
        if (!host.endsWith('/'))
            host += '/';
        host += name;
    }
    return host;
}

QByteArray hostPathOrThrow(const QByteArray &path)
{
    const auto host = hostPath(path);
    if (!host)
        throw ioError(win32::InvalidDrive);
    return *host;
}

QByteArray drivePath(const QByteArray &host)
{
    const Drive *best = nullptr;
    for (const Drive &drive : drives()) {
        const bool contains = drive.mountPoint == "/" ? host.startsWith('/') : isUnder(host, drive.mountPoint);
        if (contains && (!best || drive.mountPoint.size() > best->mountPoint.size()))
            best = &drive;
    }
    QByteArray rest = best ? host.mid(best->mountPoint == "/" ? 0 : best->mountPoint.size()) : host;
    rest.replace('/', '\\');
    if (rest.isEmpty() || rest[0] != '\\')
        rest.prepend('\\');
    const char letter = best ? best->letter : 'C';
    return QByteArray(1, letter) + ':' + rest;
}

} // namespace sys
