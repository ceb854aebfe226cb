// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/drives.h"

#include "sys/errors.h"
#include "sys/letterstatefile.h"
#include "sys/typedpath.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

namespace sys {

namespace {

struct DriveTable {
    bool isRead = false;
    QList<Drive> table; // the volumes of the last reading and the folders shown
    QList<MountEntry> mounts;
    LetterState letters;
    std::optional<QString> problem; // why the letters hold for this run only
    QList<Drive> shownFolders; // the machine's (sys/machine.h)
    VolumeBoundary boundary; // what the table reads itself (reloadDrives) goes through
};

DriveTable &owner()
{
    static DriveTable table;
    return table;
}

DriveTable &readOwner()
{
    if (!owner().isRead)
        reloadDrives();
    return owner();
}

bool isSameVolume(const Drive &a, const Drive &b)
{
    return a.letter == b.letter && a.mountPoint == b.mountPoint && a.identity == b.identity;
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

// The drive whose mount point holds the host path most closely, by name.
const Drive *deepestDriveHolding(const QList<Drive> &table, const QByteArray &host)
{
    const Drive *best = nullptr;
    for (const Drive &drive : table) {
        if (isPathUnder(host, drive.mountPoint) && (!best || drive.mountPoint.size() > best->mountPoint.size()))
            best = &drive;
    }
    return best;
}

bool isAmong(const QList<Drive> &table, const Drive &drive)
{
    return std::any_of(table.cbegin(), table.cend(), [&](const Drive &d) { return isSameVolume(d, drive); });
}

// The volumes and the folders shown, by letter: a folder shown takes its
// letter from a volume that has it.
QList<Drive> withShownFolders(QList<Drive> volumes, const QList<Drive> &shown)
{
    volumes.removeIf([&](const Drive &volume) {
        return std::any_of(shown.cbegin(), shown.cend(), [&](const Drive &d) { return d.letter == volume.letter; });
    });
    volumes.append(shown);
    std::sort(volumes.begin(), volumes.end(), [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
    return volumes;
}

// Makes `table` the drive table and returns the letters of the drives it no longer has.
QList<char> replaceTable(QList<Drive> table)
{
    QList<char> gone;
    for (const Drive &old : std::as_const(owner().table)) {
        if (!isAmong(table, old))
            gone.append(old.letter);
    }
    owner().table = std::move(table);
    return gone;
}

QByteArray pathOnDrive(const Drive &drive, const QByteArray &host)
{
    QByteArray rest = carriedRest(host.mid(drive.mountPoint == "/" ? 0 : drive.mountPoint.size()));
    if (rest.isEmpty() || rest[0] != '\\')
        rest.prepend('\\');
    return QByteArray(1, drive.letter) + ':' + rest;
}

// The host path of a carried drive path ("D:\a\b") on its drive.
QByteArray hostOnDrive(const Drive &drive, const QByteArray &path)
{
    QByteArray host = drive.mountPoint;
    for (const QByteArray &name : normalizedNames(path.mid(2))) {
        if (!host.endsWith('/'))
            host += '/';
        host += name;
    }
    return host;
}

} // namespace

const QList<Drive> &drives()
{
    return readOwner().table;
}

bool isDriveTableRead()
{
    return owner().isRead;
}

DriveTableReading readDriveTable(const VolumeBoundary &boundary, const LetterState &known, const QSet<char> &reserved)
{
    DriveTableReading reading;
    reading.mounts = parseMountTable(readMountTableText().value_or(QByteArray()));
    DriveProbes probes = systemDriveProbes();
    probes.boundary = boundary;
    const QList<Drive> volumes = volumesOfMountTable(reading.mounts, probes);
    LetterOutcome outcome = rememberLetters(boundary, letterStateFolder(), known, volumes,
                                            QDateTime::currentSecsSinceEpoch(), LetterStateTimeLimit, reserved);
    reading.table = std::move(outcome.table);
    reading.letters = std::move(outcome.state);
    reading.problem = std::move(outcome.problem);
    return reading;
}

LetterState knownLetters()
{
    return owner().letters;
}

QSet<char> shownFolderLetters()
{
    QSet<char> letters;
    for (const Drive &drive : std::as_const(owner().shownFolders))
        letters.insert(drive.letter);
    return letters;
}

QList<char> applyDriveTable(const DriveTableReading &reading)
{
    if (reading.problem)
        sayLettersAreForThisRun(*reading.problem);
    DriveTable &current = owner();
    current.isRead = true;
    current.mounts = reading.mounts;
    current.letters = reading.letters;
    current.problem = reading.problem;
    return replaceTable(withShownFolders(reading.table, current.shownFolders));
}

QList<char> dropUnmounted(const QList<MountEntry> &mounts)
{
    QList<char> gone;
    owner().table.removeIf([&](const Drive &drive) {
        if (drive.device.isEmpty())
            return false;
        const bool mounted = std::any_of(mounts.cbegin(), mounts.cend(), [&](const MountEntry &entry) {
            return entry.device == drive.device && entry.mountPoint == drive.mountPoint;
        });
        if (!mounted)
            gone.append(drive.letter);
        return !mounted;
    });
    owner().mounts = mounts;
    return gone;
}

QList<char> reloadDrives()
{
    return applyDriveTable(readDriveTable(owner().boundary, owner().letters, shownFolderLetters()));
}

std::optional<QString> lettersProblem()
{
    return owner().problem;
}

// Said on standard error once a run, never in the window: the letters still
// work, they are only not remembered.
void sayLettersAreForThisRun(const QString &problem)
{
    static std::atomic<bool> said{false};
    if (said.exchange(true))
        return;
    std::fprintf(stderr, "folvik: drive letters are given for this run only: %s.\n", problem.toLocal8Bit().constData());
}

QList<Drive> drivesFromMountTable(const VolumeBoundary &boundary)
{
    DriveProbes probes = systemDriveProbes();
    probes.isDirectory = nullptr; // no volume is asked
    probes.labelOfMountPoint = nullptr;
    const QList<Drive> volumes =
        volumesOfMountTable(parseMountTable(readMountTableText().value_or(QByteArray())), probes);
    LetterState state = readLetterState(boundary, letterStateFolder()).value_or(owner().letters);
    QList<Drive> table = assignLetters(state, volumes, QDateTime::currentSecsSinceEpoch(), shownFolderLetters());
    for (const Drive &shown : owner().table) {
        if (shown.device.isEmpty() && shown.mountPoint != "/")
            table.append(shown); // a folder shown as a drive
    }
    std::sort(table.begin(), table.end(), [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
    return table;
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

namespace detail {

QList<char> showFolders(const QList<Drive> &folders)
{
    DriveTable &current = owner();
    const QList<Drive> before = std::exchange(current.shownFolders, folders);
    if (!current.isRead)
        return {}; // the first reading adds them
    QList<Drive> volumes = current.table;
    volumes.removeIf([&](const Drive &drive) { return isAmong(before, drive); });
    return replaceTable(withShownFolders(volumes, folders));
}

} // namespace detail

std::optional<DriveLocation> locate(const QByteArray &host)
{
    const DriveTable &current = readOwner();
    const Drive *drive = deepestDriveHolding(current.table, host);
    if (!drive)
        return std::nullopt;
    // The mount that really holds the path may be one that is no drive
    // (/proc under C:) and then the path is on no drive.
    const MountEntry *holding = mountHolding(current.mounts, host);
    if (!drive->device.isEmpty() && holding && holding->device != drive->device)
        return std::nullopt;
    return DriveLocation{*drive, pathOnDrive(*drive, host), host};
}

std::optional<DriveReadings> locateTyped(const QByteArray &typed)
{
    const auto readings = readTypedDrivePath(typed);
    if (!readings)
        return std::nullopt;
    const auto drive = driveOf(typed[0]);
    if (!drive)
        return std::nullopt;
    const auto located = [&drive](const QByteArray &path) {
        return DriveLocation{*drive, path, hostOnDrive(*drive, path)};
    };
    DriveReadings result{located(readings->plain), {}};
    for (const QByteArray &reading : readings->escaped)
        result.escaped.append(located(reading));
    return result;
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
    return hostOnDrive(*drive, path);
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
    const Drive *best = deepestDriveHolding(drives(), host);
    if (!best) {
        QByteArray rest = carriedRest(host);
        if (rest.isEmpty() || rest[0] != '\\')
            rest.prepend('\\');
        return "C:" + rest;
    }
    return pathOnDrive(*best, host);
}

} // namespace sys
