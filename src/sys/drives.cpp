// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/drives.h"

#include "sys/errors.h"
#include "sys/letterstatefile.h"
#include "sys/typedpath.h"

#include <QDateTime>

#include <algorithm>
#include <mutex>
#include <utility>

namespace sys {

namespace {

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

// Makes `table` the drives of `current` and returns the letters of the drives it no longer has.
QList<char> replaceTable(QList<Drive> &current, QList<Drive> table)
{
    QList<char> gone;
    for (const Drive &old : std::as_const(current)) {
        if (!isAmong(table, old))
            gone.append(old.letter);
    }
    current = std::move(table);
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

struct DriveTable::State {
    std::mutex mutex;
    bool isRead = false;
    QList<Drive> table; // the volumes of the last reading and the folders shown
    QList<MountEntry> mounts;
    LetterState letters;
    std::optional<Failure> problem; // why the letters hold for this run only
    QList<Drive> shownFolders;
    const VolumeBoundary boundary; // what the table reads by itself goes through
    std::function<void(const Failure &)> sayLetters; // whenLettersAreForThisRun's, until called

    explicit State(const VolumeBoundary &readingBoundary) : boundary(readingBoundary) { }
};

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

DriveTable::DriveTable(const QList<Drive> &shownFolders, const VolumeBoundary &boundary)
    : m_state(std::make_shared<State>(boundary))
{
    m_state->shownFolders = shownFolders;
}

// The first question reads the table on the caller's thread, without holding
// the lock: the reading may wait on volumes, and every other question must
// still be answered meanwhile.
QList<Drive> DriveTable::drives() const
{
    if (!isRead())
        DriveTable(*this).reload(); // a copy shares the table it reads into
    const std::lock_guard lock(m_state->mutex);
    return m_state->table;
}

bool DriveTable::isRead() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->isRead;
}

std::optional<Drive> DriveTable::driveOf(char letter) const
{
    const char upper = upperDriveLetter(letter);
    for (const Drive &drive : drives()) {
        if (drive.letter == upper)
            return drive;
    }
    return std::nullopt;
}

std::optional<DriveLocation> DriveTable::locate(const QByteArray &host) const
{
    const QList<Drive> table = drives();
    const Drive *drive = deepestDriveHolding(table, host);
    if (!drive)
        return std::nullopt;
    // The mount that really holds the path may be one that is no drive
    // (/proc under C:) and then the path is on no drive.
    const QList<MountEntry> mounts = [this] {
        const std::lock_guard lock(m_state->mutex);
        return m_state->mounts;
    }();
    const MountEntry *holding = mountHolding(mounts, host);
    if (!drive->device.isEmpty() && holding && holding->device != drive->device)
        return std::nullopt;
    return DriveLocation{*drive, pathOnDrive(*drive, host), host};
}

std::optional<DriveReadings> DriveTable::locateTyped(const QByteArray &typed) const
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

std::optional<QByteArray> DriveTable::hostPath(const QByteArray &path) const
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

QByteArray DriveTable::hostPathOrThrow(const QByteArray &path) const
{
    const auto host = hostPath(path);
    if (!host)
        throw ioError(win32::InvalidDrive, Operation::FindDrive, {path, {}});
    return *host;
}

QByteArray DriveTable::drivePath(const QByteArray &host) const
{
    const QList<Drive> table = drives();
    const Drive *best = deepestDriveHolding(table, host);
    if (!best) {
        QByteArray rest = carriedRest(host);
        if (rest.isEmpty() || rest[0] != '\\')
            rest.prepend('\\');
        return "C:" + rest;
    }
    return pathOnDrive(*best, host);
}

LetterState DriveTable::knownLetters() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->letters;
}

QList<Drive> DriveTable::shownFolders() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->shownFolders;
}

QSet<char> DriveTable::shownFolderLetters() const
{
    QSet<char> letters;
    for (const Drive &drive : shownFolders())
        letters.insert(drive.letter);
    return letters;
}

QList<char> DriveTable::apply(const DriveTableReading &reading)
{
    QList<char> gone;
    std::function<void(const Failure &)> sayLetters;
    {
        const std::lock_guard lock(m_state->mutex);
        State &current = *m_state;
        current.isRead = true;
        current.mounts = reading.mounts;
        current.letters = reading.letters;
        current.problem = reading.problem;
        gone = replaceTable(current.table, withShownFolders(reading.table, current.shownFolders));
        if (current.problem)
            sayLetters = std::exchange(current.sayLetters, nullptr); // once
    }
    if (sayLetters)
        sayLetters(*reading.problem); // outside the lock: it may ask the table
    return gone;
}

void DriveTable::whenLettersAreForThisRun(std::function<void(const Failure &)> say)
{
    std::optional<Failure> problem;
    {
        const std::lock_guard lock(m_state->mutex);
        problem = m_state->problem;
        if (!problem) {
            m_state->sayLetters = std::move(say);
            return;
        }
    }
    if (say)
        say(*problem); // outside the lock: it may ask the table
}

QList<char> DriveTable::dropUnmounted(const QList<MountEntry> &mounts)
{
    QList<char> gone;
    const std::lock_guard lock(m_state->mutex);
    m_state->table.removeIf([&](const Drive &drive) {
        if (drive.device.isEmpty())
            return false;
        const bool mounted = std::any_of(mounts.cbegin(), mounts.cend(), [&](const MountEntry &entry) {
            return entry.device == drive.device && entry.mountPoint == drive.mountPoint;
        });
        if (!mounted)
            gone.append(drive.letter);
        return !mounted;
    });
    m_state->mounts = mounts;
    return gone;
}

QList<char> DriveTable::reload()
{
    return apply(readDriveTable(m_state->boundary, knownLetters(), shownFolderLetters()));
}

QList<char> DriveTable::showFolders(const QList<Drive> &folders)
{
    const std::lock_guard lock(m_state->mutex);
    State &current = *m_state;
    const QList<Drive> before = std::exchange(current.shownFolders, folders);
    if (!current.isRead)
        return {}; // the first reading adds them
    QList<Drive> volumes = current.table;
    volumes.removeIf([&](const Drive &drive) { return isAmong(before, drive); });
    return replaceTable(current.table, withShownFolders(volumes, folders));
}

std::optional<Failure> DriveTable::lettersProblem() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->problem;
}

QList<Drive> DriveTable::fromMountTable() const
{
    DriveProbes probes = systemDriveProbes();
    probes.isDirectory = nullptr; // no volume is asked
    probes.labelOfMountPoint = nullptr;
    const QList<Drive> volumes =
        volumesOfMountTable(parseMountTable(readMountTableText().value_or(QByteArray())), probes);
    LetterState state = readLetterState(m_state->boundary, letterStateFolder()).value_or(knownLetters());
    QList<Drive> table = assignLetters(state, volumes, QDateTime::currentSecsSinceEpoch(), shownFolderLetters());
    const std::lock_guard lock(m_state->mutex);
    for (const Drive &shown : std::as_const(m_state->table)) {
        if (shown.device.isEmpty() && shown.mountPoint != "/")
            table.append(shown); // a folder shown as a drive
    }
    std::sort(table.begin(), table.end(), [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
    return table;
}

} // namespace sys
