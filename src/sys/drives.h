// Drives: the mounted volumes of the machine seen as lettered Windows drives,
// and the mapping between drive paths ("D:\a\b") and host paths ("/media/x/a/b").
//
// The volume holding "/" is C:; every other volume gets the next free letter in
// the order of /proc/self/mountinfo, up to Z:. A and B are never assigned.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace sys {

enum class DriveKind { Removable, Fixed, Network, CdRom, RamDisk };

struct Drive {
    char letter = 'C';
    DriveKind kind = DriveKind::Fixed;
    QByteArray mountPoint; // host path, never with a trailing "/" except for "/" itself
    QByteArray volumeName; // the file-system label, empty when it has none
    QByteArray connection; // for network drives: the mount source, e.g. //server/share
};

// Where the drive table looks for the facts that mountinfo does not hold.
// Tests point these at fixture folders; the defaults are the real system's.
struct DriveProbes {
    QByteArray sysDevBlock = "/sys/dev/block"; // MAJ:MIN -> device folder with "removable"
    QByteArray byLabel = "/dev/disk/by-label"; // label -> device links
    // Whether a mount point is a directory (mounts of single files are not drives).
    std::function<bool(const QByteArray &mountPoint)> isDirectory;
    // The label of a mounted volume when there is no by-label folder (no udev).
    std::function<QByteArray(const QByteArray &mountPoint)> labelOfMountPoint;
};

DriveProbes systemDriveProbes();

// The drive table for the text of a mountinfo file. Pure but for the probes.
QList<Drive> parseMountInfo(const QByteArray &mountInfo, const DriveProbes &probes);

// The machine's drives, read once from /proc/self/mountinfo (or as set for tests).
const QList<Drive> &drives();
// Replaces the drive table (tests).
void setDrives(const QList<Drive> &table);
// Reads mountinfo again: volumes still mounted keep their letters, new ones
// take the lowest free letter.
void reloadDrives();

// The fresh table with the letters of `previous` kept for the mount points
// that are still there; the others get the lowest free letters, C: excepted.
QList<Drive> keepLetters(const QList<Drive> &previous, QList<Drive> fresh);

// The drive with this letter (either case), or none.
std::optional<Drive> driveOf(char letter);

// "D:\a\b" -> "<mount point of D>/a/b". None when the path names no known drive
// or is not absolute.
std::optional<QByteArray> hostPath(const QByteArray &drivePath);
// Like hostPath, but throws the platform's error for a path on no drive.
QByteArray hostPathOrThrow(const QByteArray &drivePath);
// A host path -> the path on the drive whose volume holds it (the deepest mount
// point that contains it). Falls back to C: for a path outside every drive.
QByteArray drivePath(const QByteArray &hostPath);

// The drive root of a drive path: its first three characters, e.g. "C:\".
QByteArray driveRoot(const QByteArray &drivePath);

} // namespace sys
