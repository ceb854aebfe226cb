// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/operandpaths.h"

#include "report/reporttexts.h"
#include "sys/currentdir.h"
#include "sys/drivepath.h"
#include "sys/drives.h"

#include <QFile>
#include <QList>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace cli {

namespace {

QByteArray currentHostFolder()
{
    QByteArray buffer(4096, '\0');
    while (!getcwd(buffer.data(), size_t(buffer.size()))) {
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.constData());
}

QString shown(const QByteArray &bytes)
{
    return QString::fromLocal8Bit(bytes);
}

// The path with every link on the way followed, as the kernel resolves it.
QByteArray resolvedPath(const QByteArray &hostPath)
{
    char *resolved = realpath(hostPath.constData(), nullptr);
    if (!resolved)
        return hostPath;
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

struct Mount {
    QByteArray device; // "major:minor" of the mounted file system
    QByteArray mountPoint;
};

// mountinfo writes space, tab, newline and backslash in a path as \040, \011, \012, \134.
QByteArray unescaped(const QByteArray &field)
{
    QByteArray path;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
            path.append(char(field.mid(i + 1, 3).toInt(nullptr, 8)));
            i += 3;
        } else {
            path.append(field[i]);
        }
    }
    return path;
}

QList<Mount> mountTable()
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    QList<Mount> mounts;
    if (!table.open(QIODevice::ReadOnly))
        return mounts;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4)
            mounts.append({fields[2], unescaped(fields[4])});
    }
    return mounts;
}

bool contains(const QByteArray &folder, const QByteArray &path)
{
    return path == folder || folder == "/" || path.startsWith(folder + '/');
}

// The file system that holds a path: the deepest mount over it (the last
// one mounted where several share a mount point).
QByteArray deviceHolding(const QByteArray &path, const QList<Mount> &mounts)
{
    const Mount *deepest = nullptr;
    for (const Mount &mount : mounts) {
        if (contains(mount.mountPoint, path) && (!deepest || mount.mountPoint.size() >= deepest->mountPoint.size()))
            deepest = &mount;
    }
    return deepest ? deepest->device : QByteArray();
}

// The root of the drive that holds an existing host path, links followed.
std::variant<QByteArray, Refusal> rootHolding(const QByteArray &hostPath, const QByteArray &operand)
{
    struct stat status = {};
    if (stat(hostPath.constData(), &status) != 0)
        return Refusal{QStringLiteral("%1: %2.").arg(shown(operand), QString::fromLocal8Bit(std::strerror(errno)))};
    const auto drivePath = drivePathOnVolume(resolvedPath(hostPath));
    if (!drivePath)
        return Refusal{QStringLiteral("%1: not on any drive.").arg(shown(operand))};
    return sys::driveRoot(*drivePath);
}

// Why the drive with this root is not surveyed, if it is not.
std::optional<Refusal> refusalOfDrive(const QByteArray &root)
{
    if (report::isRefusedDrive(root[0]))
        return Refusal{report::HardDriveOnlyMessage + QStringLiteral(" (%1 is not surveyed)").arg(shown(root.left(2)))};
    if (!sys::driveOf(root[0]))
        return Refusal{QStringLiteral("no drive %1 on this machine.").arg(shown(root.left(2)))};
    return std::nullopt;
}

} // namespace

QByteArray absoluteHostPath(const QByteArray &path)
{
    const QByteArray full = path.startsWith('/') ? path : currentHostFolder() + '/' + path;
    return '/' + sys::withoutDotSteps(full.split('/')).join('/');
}

std::optional<QByteArray> drivePathOfHost(const QByteArray &hostPath)
{
    // drivePath falls back to C: for a path outside every drive; mapping the
    // answer back tells whether a drive really holds the path.
    const QByteArray drivePath = sys::drivePath(hostPath);
    const auto back = sys::hostPath(drivePath);
    if (!back || *back != hostPath)
        return std::nullopt;
    return drivePath;
}

std::optional<QByteArray> drivePathOnVolume(const QByteArray &realPath)
{
    auto drivePath = drivePathOfHost(realPath);
    const auto drive = drivePath ? sys::driveOf((*drivePath)[0]) : std::nullopt;
    if (!drive)
        return std::nullopt;
    const QList<Mount> mounts = mountTable();
    if (deviceHolding(realPath, mounts) != deviceHolding(drive->mountPoint, mounts))
        return std::nullopt;
    return drivePath;
}

bool isDrivePath(const QByteArray &operand)
{
    return sys::isAbsoluteDrivePath(operand);
}

std::variant<QByteArray, Refusal> driveToVerify(const std::optional<QByteArray> &operand)
{
    std::variant<QByteArray, Refusal> root;
    if (!operand) {
        root = sys::driveRoot(sys::currentDirectory());
    } else if (operand->isEmpty()) {
        return Refusal{QStringLiteral("an empty DRIVE-OR-PATH names no drive.")};
    } else if (isDrivePath(*operand)) {
        // The letter is judged first: "B:\x" is refused as drive B, whatever x is.
        root = sys::rootOfDrive((*operand)[0]);
        const auto refusal = refusalOfDrive(std::get<QByteArray>(root));
        if (refusal || operand->size() <= 3)
            return refusal ? std::variant<QByteArray, Refusal>(*refusal) : root;
        root = rootHolding(sys::hostPath(*operand).value_or(QByteArray()), *operand);
    } else {
        root = rootHolding(absoluteHostPath(*operand), *operand);
    }
    if (const auto *refused = std::get_if<Refusal>(&root))
        return *refused;
    if (const auto refusal = refusalOfDrive(std::get<QByteArray>(root)))
        return *refusal;
    return root;
}

} // namespace cli
