// SPDX-License-Identifier: GPL-3.0-or-later
// The drive table of the machine: its mounted volumes, read from the text of
// /proc/self/mountinfo, with their kinds, labels and letters.
//
// The volume holding "/" is C:; every other volume gets the next free letter in
// the order of mountinfo, up to Z:. A and B are never assigned. Pseudo file
// systems, tmpfs under /run, /dev, /sys and /proc, second mounts of a volume,
// mounts covered by another mount on the same mount point and mounts of single
// files are not drives. Each btrfs subvolume mounted on its own is a drive.
#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

namespace sys {

enum class DriveKind { Removable, Fixed, Network, CdRom, RamDisk };

struct Drive {
    char letter = 'C';
    DriveKind kind = DriveKind::Fixed;
    QByteArray mountPoint; // host path, never with a trailing "/" except for "/" itself
    QByteArray volumeName; // the file-system label, empty when it has none
    QByteArray connection; // for network drives: the mount source, e.g. //server/share
    QByteArray mountOptions = {}; // the mount point's options, e.g. "rw,noatime"
    QByteArray fileSystem = {}; // the file system's type, e.g. "ext4", "nfs4", "fuse.sshfs"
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

// The table as it is now on the machine. Without a mount table the machine
// shows as one drive, C: for "/".
QList<Drive> readSystemDrives(const QByteArray &mountInfoPath = "/proc/self/mountinfo");

// The fresh table with the letters of `previous` kept for the mount points
// that are still there; the others get the lowest free letters, C: excepted.
QList<Drive> keepLetters(const QList<Drive> &previous, QList<Drive> fresh);

} // namespace sys
