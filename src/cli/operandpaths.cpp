// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/operandpaths.h"

#include "report/reporttexts.h"
#include "sys/currentdir.h"
#include "sys/drivepath.h"
#include "sys/drives.h"

#include <QList>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

bool isDrivePath(const QByteArray &operand)
{
    return sys::isAbsoluteDrivePath(operand);
}

std::variant<QByteArray, Refusal> driveToVerify(const std::optional<QByteArray> &operand)
{
    QByteArray root;
    if (!operand) {
        root = sys::driveRoot(sys::currentDirectory());
    } else if (isDrivePath(*operand)) {
        root = sys::rootOfDrive((*operand)[0]);
    } else {
        const QByteArray host = absoluteHostPath(*operand);
        struct stat status = {};
        if (stat(host.constData(), &status) != 0)
            return Refusal{
                QStringLiteral("%1: %2.").arg(shown(*operand), QString::fromLocal8Bit(std::strerror(errno)))};
        const auto drivePath = drivePathOfHost(host);
        if (!drivePath)
            return Refusal{QStringLiteral("%1: not on any drive.").arg(shown(*operand))};
        root = sys::driveRoot(*drivePath);
    }
    if (report::isRefusedDrive(root[0]))
        return Refusal{report::HardDriveOnlyMessage + QStringLiteral(" (%1 is not surveyed)").arg(shown(root.left(2)))};
    if (!sys::driveOf(root[0]))
        return Refusal{QStringLiteral("no drive %1 on this machine.").arg(shown(root.left(2)))};
    return root;
}

} // namespace cli
