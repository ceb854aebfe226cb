// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/mountinfo.h"

#include "sys/volumeprobes.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace sys {

namespace {

// The ids of mounts hidden by another mount on the same mount point, and of
// the mounts made inside those: only the top of such a stack can be reached,
// so only it may become a drive.
QSet<QByteArray> coveredMounts(const QList<MountEntry> &lines)
{
    QHash<QByteArray, const MountEntry *> byId;
    for (const MountEntry &line : lines)
        byId.insert(line.id, &line);
    QSet<QByteArray> covered;
    for (const MountEntry &line : lines) {
        const MountEntry *parent = byId.value(line.parentId);
        if (parent && parent != &line && parent->mountPoint == line.mountPoint)
            covered.insert(parent->id);
    }
    QSet<QByteArray> hidden = covered;
    for (const MountEntry &line : lines) {
        // Walks up the parents; the step limit ends a loop in a damaged table.
        const MountEntry *ancestor = byId.value(line.parentId);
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

// What tells one mounted file system from another in this table: the
// device, and for btrfs the subvolume, since every subvolume of one btrfs
// shows the same device here. Two mounts with the same one show the same
// files (bind mounts).
QByteArray subvolumeOf(const MountEntry &m)
{
    if (m.fsType != "btrfs")
        return {};
    for (const QByteArray &option : m.superOptions.split(',')) {
        if (option.startsWith("subvol="))
            return option.mid(7);
    }
    return m.root; // kernels that do not name the subvolume
}

QByteArray mountedFileSystem(const MountEntry &m)
{
    return m.device + ' ' + subvolumeOf(m);
}

bool isFuse(const QByteArray &type)
{
    return type == "fuse" || type == "fuseblk" || type.startsWith("fuse.");
}

bool isNetworkType(const QByteArray &type)
{
    static const QSet<QByteArray> types = {
        "nfs",       "nfs4",           "cifs",         "smb3",          "smbfs",       "9p",
        "afs",       "ceph",           "glusterfs",    "davfs",         "fuse.sshfs",  "fuse.rclone",
        "fuse.s3fs", "fuse.curlftpfs", "fuse.gcsfuse", "fuse.smbnetfs", "fuse.davfs2", "fuse.httpdirfs"};
    return types.contains(type);
}

// A FUSE source that names a remote place, as sshfs writes it: "host:path"
// or "user@host:path".
bool isRemoteSource(const QByteArray &source)
{
    const qsizetype colon = source.indexOf(':');
    return colon > 0 && !source.startsWith('/') && source.indexOf('/') > colon;
}

// A FUSE volume made from an image file (fusefat, fuse2fs, fuseiso, ...):
// its source is the image's absolute path. The source is never looked at.
std::optional<DriveKind> kindOfFuseImage(const MountEntry &m)
{
    if (!m.source.startsWith('/') || m.source.startsWith("/dev/"))
        return std::nullopt;
    const QByteArray type = m.fsType.toLower();
    if (m.source.toLower().endsWith(".iso") || type.contains("iso"))
        return DriveKind::CdRom;
    return DriveKind::Fixed;
}

bool isBlockDevice(const MountEntry &m)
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

// Only for paths under /dev and /sys, which are not volumes.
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

// udev's link names escape blanks and other bytes as \xNN.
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

// The name of the link in a /dev/disk/by-* folder that leads to the source's
// device: none when the folder is missing (no udev), empty when no link does.
std::optional<QByteArray> linkNameOf(const QByteArray &source, const QByteArray &linkFolder)
{
    QDir folder(QFile::decodeName(linkFolder));
    if (!folder.exists())
        return std::nullopt;
    QByteArray device = canonical(source);
    if (device.isEmpty())
        device = source;
    const QByteArray deviceName = baseName(device);
    const QStringList names = folder.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QByteArray link = QFile::encodeName(folder.filePath(name));
        char target[PATH_MAX];
        const ssize_t length = readlink(link.constData(), target, sizeof target);
        if (length > 0 && baseName(QByteArray(target, length)) == deviceName)
            return unescapeHex(QFile::encodeName(name));
    }
    return QByteArray();
}

// The file-system UUID of a mounted block device: udev's data of the device
// itself, so that two devices with one UUID (a copied stick) both have it;
// else the by-uuid link, which udev keeps for one of them.
QByteArray uuidOf(const MountEntry &m, const DriveProbes &probes)
{
    QFile data(QFile::decodeName(probes.udevData + "/b" + m.device));
    if (data.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : data.read(65536).split('\n')) {
            if (line.startsWith("E:ID_FS_UUID="))
                return line.mid(13);
        }
    }
    return linkNameOf(m.source, probes.byUuid).value_or(QByteArray());
}

bool isUnder(const QByteArray &path, const QByteArray &folder)
{
    return !folder.isEmpty() && isPathUnder(path, folder);
}

std::optional<DriveKind> kindOf(const MountEntry &m, const DriveProbes &probes)
{
    if (isFuse(m.fsType) && isUnder(m.mountPoint, probes.runtimeDir))
        return std::nullopt; // the desktop's own: document portal, gvfs bridge, ...
    if (m.fsType == "iso9660" || m.fsType == "udf")
        return DriveKind::CdRom;
    if (isNetworkType(m.fsType) || (isFuse(m.fsType) && isRemoteSource(m.source)))
        return DriveKind::Network;
    if (m.fsType == "tmpfs" || m.fsType == "ramfs") {
        for (const char *hidden : {"/run", "/dev", "/sys", "/proc"}) {
            if (isPathUnder(m.mountPoint, hidden))
                return std::nullopt;
        }
        return DriveKind::RamDisk;
    }
    if (isBlockDevice(m))
        return isRemovable(m.device, probes) ? DriveKind::Removable : DriveKind::Fixed;
    if (isFuse(m.fsType))
        return kindOfFuseImage(m);
    return std::nullopt;
}

Drive makeVolume(DriveKind kind, const MountEntry &m, const DriveProbes &probes)
{
    Drive drive{'\0', kind, m.mountPoint, {}, {}, m.options, m.fsType};
    drive.device = m.device;
    drive.source = m.source;
    QByteArray uuid;
    if (kind == DriveKind::Network) {
        drive.connection = m.source;
    } else if (isBlockDevice(m)) {
        drive.volumeName = linkNameOf(m.source, probes.byLabel).value_or(QByteArray());
        uuid = uuidOf(m, probes);
    }
    drive.identity = volumeIdentity(uuid, subvolumeOf(m), m.source, m.mountPoint);
    return drive;
}

// The candidates that a probe may look at: never a FUSE or network volume,
// whose server may be a program that has stopped answering.
bool mayBeProbed(const Drive &drive)
{
    return drive.kind != DriveKind::Network && !isFuse(drive.fileSystem);
}

// Leaves out mounts of single files and asks labels where udev keeps none,
// all volumes at once under the probes' time limit.
void probeMountPoints(QList<Drive> &volumes, const DriveProbes &probes, bool labelsFromVolumes)
{
    QList<QByteArray> points;
    QList<qsizetype> indexes;
    for (qsizetype i = 0; i < volumes.size(); ++i) {
        if (mayBeProbed(volumes[i])) {
            points.append(volumes[i].mountPoint);
            indexes.append(i);
        }
    }
    QList<std::optional<bool>> folders(points.size(), true);
    QList<std::optional<QByteArray>> labels(points.size(), QByteArray());
    if (probes.isDirectory)
        folders = sys::probeVolumes<bool>(probes.boundary, VolumeProbe::IsDirectory, points, probes.isDirectory,
                                          probes.probeTimeLimit);
    if (labelsFromVolumes && probes.labelOfMountPoint)
        labels = sys::probeVolumes<QByteArray>(probes.boundary, VolumeProbe::Label, points, probes.labelOfMountPoint,
                                               probes.probeTimeLimit);
    QSet<qsizetype> files;
    for (qsizetype k = 0; k < indexes.size(); ++k) {
        Drive &drive = volumes[indexes[k]];
        if (!folders[k] || !labels[k])
            drive.answer = VolumeAnswer::NotAnswering; // kept: a silent volume is still a drive
        else if (!*folders[k] && drive.mountPoint != "/")
            files.insert(indexes[k]);
        if (labels[k] && drive.volumeName.isEmpty())
            drive.volumeName = *labels[k];
    }
    for (qsizetype i = volumes.size() - 1; i >= 0; --i) {
        if (files.contains(i))
            volumes.removeAt(i);
    }
}

// A second volume with the identity of an earlier one (a copied stick, a
// cloned disk) is told apart by its source.
void setIdentitiesApart(QList<Drive> &volumes)
{
    QSet<QByteArray> seen;
    for (Drive &drive : volumes) {
        if (seen.contains(drive.identity))
            drive.identity += " source:" + drive.source;
        seen.insert(drive.identity);
    }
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
    return stat(path.constData(), &st) != 0 || S_ISDIR(st.st_mode);
}

QByteArray userRuntimeDir()
{
    QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    if (dir.startsWith('/'))
        return dir;
    return "/run/user/" + QByteArray::number(getuid());
}

} // namespace

QByteArray volumeIdentity(const QByteArray &uuid, const QByteArray &subvolume, const QByteArray &source,
                          const QByteArray &mountPoint)
{
    if (uuid.isEmpty())
        return "source:" + source + " at:" + mountPoint;
    return subvolume.isEmpty() ? "uuid:" + uuid : "uuid:" + uuid + " subvol:" + subvolume;
}

DriveProbes systemDriveProbes()
{
    DriveProbes probes;
    probes.runtimeDir = userRuntimeDir();
    probes.isDirectory = isDirectoryOnDisk;
    probes.labelOfMountPoint = labelByIoctl;
    return probes;
}

QList<Drive> volumesOfMountTable(const QList<MountEntry> &table, const DriveProbes &probes)
{
    const QSet<QByteArray> covered = coveredMounts(table);
    QList<Drive> volumes;
    std::optional<Drive> root;
    QSet<QByteArray> seen;
    for (const MountEntry &line : table) {
        if (covered.contains(line.id))
            continue;
        if (line.mountPoint == "/") { // a later mount on "/" hides the earlier one
            root = makeVolume(kindOf(line, probes).value_or(DriveKind::Fixed), line, probes);
            seen.insert(mountedFileSystem(line));
        }
    }
    for (const MountEntry &line : table) {
        if (covered.contains(line.id) || line.mountPoint == "/" || seen.contains(mountedFileSystem(line)))
            continue;
        if (const auto kind = kindOf(line, probes)) {
            seen.insert(mountedFileSystem(line));
            volumes.append(makeVolume(*kind, line, probes));
        }
    }
    if (!root) // no mount table (a minimal container): the whole machine is one drive
        root = Drive{'C', DriveKind::Fixed, "/", {}, {}};
    root->letter = 'C';
    volumes.prepend(*root);
    probeMountPoints(volumes, probes, !QDir(QFile::decodeName(probes.byLabel)).exists());
    setIdentitiesApart(volumes);
    return volumes;
}

QList<Drive> parseMountInfo(const QByteArray &mountInfo, const DriveProbes &probes)
{
    QList<Drive> table = volumesOfMountTable(parseMountTable(mountInfo), probes);
    char next = 'D';
    for (qsizetype i = 1; i < table.size(); ++i)
        table[i].letter = next <= 'Z' ? next++ : '\0';
    table.removeIf([](const Drive &drive) { return drive.letter == '\0'; });
    return table;
}

} // namespace sys
