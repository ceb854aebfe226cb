// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's volumes as drives: which mounts of the mount table are
// drives, of what kind, with what label and by what identity their letter
// is remembered. Letters are given elsewhere (sys/driveletters.h); this
// module only says which volumes there are.
//
// Pseudo file systems, tmpfs under /run, /dev, /sys and /proc, FUSE mounts
// under the user's runtime folder (the desktop's portals and bridges),
// second mounts of a volume, mounts covered by another mount on the same
// mount point and mounts of single files are not drives. Each btrfs
// subvolume mounted on its own is a drive.
//
// All that is decided from the text of the mount table, from sysfs and from
// the /dev/disk links, none of which is a volume. The two facts that only a
// volume can give (whether its mount point is a folder; its label where udev
// keeps no links) are asked through the volume boundary, all at once under
// one time limit, and never of a FUSE or network volume.
#pragma once

#include "sys/mounttable.h"
#include "sys/volumerequest.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <functional>

namespace sys {

enum class DriveKind { Removable, Fixed, Network, CdRom, RamDisk };

// Whether a volume answered the probes made while the table was read.
enum class VolumeAnswer { Answered, NotAnswering };

struct Drive {
    char letter = 'C'; // '\0' while none is given
    DriveKind kind = DriveKind::Fixed;
    QByteArray mountPoint; // host path, never with a trailing "/" except for "/" itself
    QByteArray volumeName; // the file-system label, empty when it has none
    QByteArray connection; // for network drives: the mount source, e.g. //server/share
    QByteArray mountOptions = {}; // the mount point's options, e.g. "rw,noatime"
    QByteArray fileSystem = {}; // the file system's type, e.g. "ext4", "nfs4", "fuse.sshfs"
    QByteArray device = {}; // "MAJ:MIN" of the mounted file system; empty for a folder shown as a drive
    QByteArray identity = {}; // what the drive's letter is remembered by (see volumeIdentity)
    QByteArray source = {}; // the mount source: "/dev/sdb1", "server:/export", an image file
    VolumeAnswer answer = VolumeAnswer::Answered; // whether it answered while the table was read
};

// Where the drive table looks for the facts that the mount table does not
// hold. Tests point these at fixture folders; the defaults are the real system's.
struct DriveProbes {
    QByteArray sysDevBlock = "/sys/dev/block"; // MAJ:MIN -> device folder with "removable"
    QByteArray byLabel = "/dev/disk/by-label"; // label -> device links
    QByteArray byUuid = "/dev/disk/by-uuid"; // file-system UUID -> device links (one per UUID)
    QByteArray udevData = "/run/udev/data"; // "b" MAJ:MIN -> what udev knows of a device, its UUID among it
    QByteArray runtimeDir = {}; // the user's runtime folder ($XDG_RUNTIME_DIR); its FUSE mounts are not drives
    // Whether a mount point is a folder (mounts of single files are not drives).
    std::function<bool(const QByteArray &mountPoint)> isDirectory;
    // The label of a mounted volume when there is no by-label folder (no udev).
    std::function<QByteArray(const QByteArray &mountPoint)> labelOfMountPoint;
    // How long the probes above may take, all together.
    std::chrono::milliseconds probeTimeLimit{1000};
    // What the probes above go through: that of whoever reads the table.
    VolumeBoundary boundary;
};

// The real system's facts, with the probes asked of the volumes.
DriveProbes systemDriveProbes();

// The volumes among the entries of a mount table, in mount order, the
// volume of "/" first (with letter C:), the others without a letter.
// Without a mount point "/" in it, the machine is one drive, C: for "/".
QList<Drive> volumesOfMountTable(const QList<MountEntry> &table, const DriveProbes &probes);

// The identity a volume's letter is remembered by: the file-system UUID and
// the btrfs subvolume where there is one, else the source and the mount
// point. Where a second mounted volume has the identity of an earlier one (a
// copied stick), volumesOfMountTable adds its source to the second.
QByteArray volumeIdentity(const QByteArray &uuid, const QByteArray &subvolume, const QByteArray &source,
                          const QByteArray &mountPoint);

// The table for a mountinfo text with the letters of a first run: C: for
// "/", then D:, E:, ... in mount order up to Z:.
QList<Drive> parseMountInfo(const QByteArray &mountInfo, const DriveProbes &probes);

} // namespace sys
