// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/drives.h"

#include "sys/errors.h"

#include <algorithm>

namespace sys {

namespace {

bool isUnder(const QByteArray &path, const QByteArray &folder)
{
    return path == folder || path.startsWith(folder + '/');
}

// The mount points of the volumes as the mount table last showed them, to
// tell a volume that went away from a drive set by hand.
QList<QByteArray> &lastMounted()
{
    static QList<QByteArray> mountPoints;
    return mountPoints;
}

void rememberMounted(const QList<Drive> &system)
{
    lastMounted().clear();
    for (const Drive &drive : system)
        lastMounted().append(drive.mountPoint);
}

QList<Drive> &driveTable()
{
    static QList<Drive> table = [] {
        QList<Drive> system = readSystemDrives();
        rememberMounted(system);
        return system;
    }();
    return table;
}

// Splits a drive path's rest into names: "\" separates, "." stays, ".." goes
// up but never above the root. A "/" is a "\" of a name, as a drive path
// carries it (sys/displayname.h).
QList<QByteArray> normalizedNames(const QByteArray &rest)
{
    QList<QByteArray> names = withoutDotSteps(rest.split('\\'));
    for (QByteArray &name : names)
        name.replace('/', '\\');
    return names;
}

// A host path's rest as a drive path carries it: "/" separates, and a name's
// "\" is carried as "/".
QByteArray carriedRest(const QByteArray &rest)
{
    QByteArray carried = rest;
    for (char &byte : carried) {
        if (byte == '/')
            byte = '\\';
        else if (byte == '\\')
            byte = '/';
    }
    return carried;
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
    const QList<Drive> system = readSystemDrives();
    setDrives(keepLetters(drives(), system));
    rememberMounted(system);
}

QList<char> followMountTable()
{
    const QList<Drive> &before = drives(); // read before the table is set below
    const QList<Drive> system = readSystemDrives();
    QList<Drive> table = keepLetters(before, system);
    QList<char> gone;
    for (const Drive &drive : before) {
        const bool stillThere = std::any_of(table.cbegin(), table.cend(), [&](const Drive &d) {
            return d.letter == drive.letter && d.mountPoint == drive.mountPoint;
        });
        if (stillThere)
            continue;
        const bool wasMounted = lastMounted().contains(drive.mountPoint);
        const bool letterFree =
            std::none_of(table.cbegin(), table.cend(), [&](const Drive &d) { return d.letter == drive.letter; });
        if (wasMounted || !letterFree)
            gone.append(drive.letter);
        else
            table.append(drive); // a drive set by hand, not a mounted volume: it stays
    }
    setDrives(table);
    rememberMounted(system);
    return gone;
}

std::optional<Drive> driveOf(char letter)
{
    const char upper = upperDriveLetter(letter);
    for (const Drive &drive : drives()) {
        if (drive.letter == upper)
            return drive;
    }
    return std::nullopt;
}

std::optional<QByteArray> hostPath(const QByteArray &path)
{
    // A "/" after the drive is no separator: inside a drive path it carries a
    // name's own backslash.
    if (!startsWithDrive(path) || (path.size() > 2 && path[2] != '\\'))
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
        throw ioError(win32::InvalidDrive, Operation::FindDrive, {path, {}});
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
    QByteArray rest = carriedRest(best ? host.mid(best->mountPoint == "/" ? 0 : best->mountPoint.size()) : host);
    if (rest.isEmpty() || rest[0] != '\\')
        rest.prepend('\\');
    const char letter = best ? best->letter : 'C';
    return QByteArray(1, letter) + ':' + rest;
}

} // namespace sys
