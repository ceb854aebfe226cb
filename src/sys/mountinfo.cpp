// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/mountinfo.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace sys {

namespace {

struct MountLine {
    QByteArray id;
    QByteArray parentId;
    QByteArray device; // "MAJ:MIN"
    QByteArray root;
    QByteArray mountPoint;
    QByteArray fsType;
    QByteArray source;
    QByteArray superOptions;
    QByteArray options; // the mount point's own options
};

// mountinfo writes space, tab, newline and backslash as \040, \011, \012, \134.
QByteArray unescapeOctal(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

std::optional<MountLine> parseLine(const QByteArray &line)
{
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype dash = fields.indexOf("-");
    if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size())
        return std::nullopt;
    return MountLine{fields[0],
                     fields[1],
                     fields[2],
                     unescapeOctal(fields[3]),
                     unescapeOctal(fields[4]),
                     fields[dash + 1],
                     unescapeOctal(fields[dash + 2]),
                     dash + 3 < fields.size() ? fields[dash + 3] : QByteArray(),
                     fields[5]};
}

// What tells one volume from another: the device, and for btrfs the
// subvolume, since every subvolume of one btrfs shows the same device here.
// Two mounts with the same identity show the same files (bind mounts).
QByteArray volumeIdentity(const MountLine &m)
{
    if (m.fsType != "btrfs")
        return m.device;
    for (const QByteArray &option : m.superOptions.split(',')) {
        if (option.startsWith("subvol="))
            return m.device + ' ' + option.mid(7);
    }
    return m.device + ' ' + m.root; // kernels that do not name the subvolume
}

// The ids of mounts hidden by another mount on the same mount point, and of
// the mounts made inside those: only the top of such a stack can be reached,
// so only it may become a drive.
QSet<QByteArray> coveredMounts(const QList<MountLine> &lines)
{
    QHash<QByteArray, const MountLine *> byId;
    for (const MountLine &line : lines)
        byId.insert(line.id, &line);
    QSet<QByteArray> covered;
    for (const MountLine &line : lines) {
        const MountLine *parent = byId.value(line.parentId);
        if (parent && parent != &line && parent->mountPoint == line.mountPoint)
            covered.insert(parent->id);
    }
    QSet<QByteArray> hidden = covered;
    for (const MountLine &line : lines) {
        // Walks up the parents; the step limit ends a loop in a damaged table.
        const MountLine *ancestor = byId.value(line.parentId);
        for (qsizetype steps = 0; ancestor && steps < lines.size(); ++steps) {
            if (covered.contains(ancestor->id) && ancestor->mountPoint != line.mountPoint) {
                hidden.insert(line.id);
                break;
            }
            ancestor = byId.value(ancestor->parentId);
        }
    }
    return hidden;
}

bool isUnder(const QByteArray &path, const QByteArray &folder)
{
    return path == folder || path.startsWith(folder + '/');
}

bool isNetworkType(const QByteArray &type)
{
    static const QSet<QByteArray> types = {"nfs",        "nfs4",        "cifs",      "smb3",           "smbfs",
                                           "9p",         "afs",         "ceph",      "glusterfs",      "davfs",
                                           "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.curlftpfs", "fuse.gcsfuse"};
    return types.contains(type);
}

// A volume served by a program of the user's (FUSE): when that program stops
// answering, any look at the mount point waits for it, so the table is read
// without touching such mount points.
bool isServedByUserProgram(const QByteArray &type)
{
    return type == "fuse" || type == "fuseblk" || type.startsWith("fuse.");
}

bool isBlockDevice(const MountLine &m)
{
    return m.source.startsWith("/dev/") && m.fsType != "squashfs";
}

QByteArray readSmallFile(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64).trimmed();
}

QByteArray canonical(const QByteArray &path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.constData(), resolved))
        return {};
    return QByteArray(resolved);
}

// USB hard disks report "removable" 0; their bus tells that they come and go.
bool isRemovable(const QByteArray &device, const DriveProbes &probes)
{
    const QByteArray folder = canonical(probes.sysDevBlock + '/' + device);
    if (folder.isEmpty())
        return false;
    if (folder.contains("/usb") || folder.contains("/mmc") || folder.contains("/firewire"))
        return true;
    QByteArray flag = readSmallFile(folder + "/removable");
    if (flag.isEmpty()) // a partition: the flag is on its disk
        flag = readSmallFile(folder.left(folder.lastIndexOf('/')) + "/removable");
    return flag == "1";
}

// by-label names escape blanks and other bytes as \xNN.
QByteArray unescapeHex(const QByteArray &name)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            bool ok = false;
            const int value = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(name[i]);
    }
    return out;
}

QByteArray baseName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

std::optional<QByteArray> labelFromLinks(const QByteArray &source, const DriveProbes &probes)
{
    QDir folder(QFile::decodeName(probes.byLabel));
    if (!folder.exists())
        return std::nullopt;
    QByteArray device = canonical(source);
    if (device.isEmpty())
        device = source;
    const QByteArray deviceName = baseName(device);
    const QStringList labels = folder.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &label : labels) {
        const QByteArray link = QFile::encodeName(folder.filePath(label));
        char target[PATH_MAX];
        const ssize_t length = readlink(link.constData(), target, sizeof target);
        if (length > 0 && baseName(QByteArray(target, length)) == deviceName)
            return unescapeHex(QFile::encodeName(label));
    }
    return QByteArray();
}

std::optional<DriveKind> kindOf(const MountLine &m, const DriveProbes &probes)
{
    if (m.fsType == "iso9660" || m.fsType == "udf")
        return DriveKind::CdRom;
    if (isNetworkType(m.fsType))
        return DriveKind::Network;
    if (m.fsType == "tmpfs" || m.fsType == "ramfs") {
        for (const char *hidden : {"/run", "/dev", "/sys", "/proc"}) {
            if (isUnder(m.mountPoint, hidden))
                return std::nullopt;
        }
        return DriveKind::RamDisk;
    }
    if (isBlockDevice(m))
        return isRemovable(m.device, probes) ? DriveKind::Removable : DriveKind::Fixed;
    return std::nullopt;
}

Drive makeDrive(char letter, DriveKind kind, const MountLine &m, const DriveProbes &probes)
{
    Drive drive{letter, kind, m.mountPoint, {}, {}, m.options, m.fsType};
    if (kind == DriveKind::Network) {
        drive.connection = m.source;
    } else if (isBlockDevice(m)) {
        const auto label = labelFromLinks(m.source, probes);
        if (label)
            drive.volumeName = *label;
        else if (probes.labelOfMountPoint && !isServedByUserProgram(m.fsType))
            drive.volumeName = probes.labelOfMountPoint(m.mountPoint);
    }
    return drive;
}

QByteArray labelByIoctl(const QByteArray &mountPoint)
{
    const int fd = open(mountPoint.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    char label[FSLABEL_MAX] = {};
    const int result = ioctl(fd, FS_IOC_GETFSLABEL, label);
    close(fd);
    return result == 0 ? QByteArray(label) : QByteArray();
}

bool isDirectoryOnDisk(const QByteArray &path)
{
    struct stat st = {};
    return stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

DriveProbes systemDriveProbes()
{
    DriveProbes probes;
    probes.isDirectory = isDirectoryOnDisk;
    probes.labelOfMountPoint = labelByIoctl;
    return probes;
}

QList<Drive> parseMountInfo(const QByteArray &mountInfo, const DriveProbes &probes)
{
    QList<MountLine> all;
    for (const QByteArray &text : mountInfo.split('\n')) {
        if (const auto line = parseLine(text))
            all.append(*line);
    }
    const QSet<QByteArray> covered = coveredMounts(all);
    QList<MountLine> lines;
    std::optional<MountLine> rootLine;
    for (const MountLine &line : all) {
        if (covered.contains(line.id))
            continue;
        if (line.mountPoint == "/")
            rootLine = line; // a later mount on "/" hides the earlier one
        else
            lines.append(line);
    }

    QList<Drive> table;
    QSet<QByteArray> seenVolumes;
    if (rootLine) {
        const DriveKind kind = kindOf(*rootLine, probes).value_or(DriveKind::Fixed);
        table.append(makeDrive('C', kind, *rootLine, probes));
        seenVolumes.insert(volumeIdentity(*rootLine));
    } else {
        // No mount table (a minimal container): the whole machine is one drive.
        table.append(Drive{'C', DriveKind::Fixed, "/", {}, {}});
    }
    char next = 'D';
    for (const MountLine &line : lines) {
        if (next > 'Z')
            break;
        if (seenVolumes.contains(volumeIdentity(line)))
            continue;
        const auto kind = kindOf(line, probes);
        if (!kind)
            continue;
        if (*kind != DriveKind::Network && !isServedByUserProgram(line.fsType) && probes.isDirectory
            && !probes.isDirectory(line.mountPoint))
            continue;
        seenVolumes.insert(volumeIdentity(line));
        table.append(makeDrive(next++, *kind, line, probes));
    }
    return table;
}

QList<Drive> keepLetters(const QList<Drive> &previous, QList<Drive> fresh)
{
    QSet<char> taken{'C'};
    QList<Drive *> unplaced;
    for (Drive &drive : fresh) {
        if (drive.mountPoint == "/")
            continue; // always C:
        const auto known = std::find_if(previous.cbegin(), previous.cend(), [&](const Drive &old) {
            return old.mountPoint == drive.mountPoint && old.letter != 'C';
        });
        if (known != previous.cend() && !taken.contains(known->letter)) {
            drive.letter = known->letter;
            taken.insert(drive.letter);
        } else {
            unplaced.append(&drive);
        }
    }
    char next = 'D';
    QList<Drive> placed;
    for (Drive *drive : unplaced) {
        while (next <= 'Z' && taken.contains(next))
            ++next;
        drive->letter = next <= 'Z' ? next++ : '\0';
    }
    for (const Drive &drive : fresh) {
        if (drive.letter != '\0')
            placed.append(drive);
    }
    std::sort(placed.begin(), placed.end(), [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
    return placed;
}

QList<Drive> readSystemDrives(const QByteArray &mountInfoPath)
{
    QFile file(QFile::decodeName(mountInfoPath));
    QByteArray text;
    if (file.open(QIODevice::ReadOnly))
        text = file.readAll();
    return parseMountInfo(text, systemDriveProbes());
}

} // namespace sys
