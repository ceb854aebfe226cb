// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/operandpaths.h"

#include "report/reporttexts.h"
#include "scan/survey.h"
#include "sys/currentdir.h"
#include "sys/displayname.h"
#include "sys/drivepath.h"
#include "sys/drives.h"
#include "sys/errortext.h"
#include "sys/typedpath.h"
#include "sys/volumerequest.h"

#include <QFile>
#include <QHash>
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

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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

// Whether something answers to a host path (a dangling link does). A path
// that cannot be looked up for another reason than its absence counts as
// there: the rule must not take the other reading past it.
bool existsOnVolume(const QByteArray &hostPath)
{
    struct stat status = {};
    return lstat(hostPath.constData(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// The operand, once its reading is chosen, with every link followed: the
// host path of what it names, or why there is none. Asks the volume.
std::variant<QByteArray, Refusal> resolvedOnVolume(const PlacedOperand &placed, const QByteArray &operand)
{
    const auto chosen = chosenOnVolume(placed, operand);
    if (const auto *refusal = std::get_if<Refusal>(&chosen))
        return *refusal;
    const QByteArray &hostPath = std::get<PlacedPath>(chosen).hostPath;
    struct stat status = {};
    if (stat(hostPath.constData(), &status) != 0)
        return Refusal{QStringLiteral("%1: %2.").arg(shownOperand(operand), systemText(errno))};
    return resolvedPath(hostPath);
}

// The root of the drive that holds an existing path, links followed. The
// volume is asked under its time limit, as a request to the drive that holds
// the path by name.
std::variant<QByteArray, Refusal> rootHolding(const PlacedOperand &placed, const QByteArray &operand)
{
    const char letter = placed.plain.drivePath[0];
    std::variant<QByteArray, Refusal> resolved;
    try {
        resolved = sys::askWithinTimeLimit<std::variant<QByteArray, Refusal>>(
            sys::VolumeRequest::CheckFolder, letter, [placed, operand] { return resolvedOnVolume(placed, operand); });
    } catch (const sys::PlatformError &failure) {
        return Refusal{QStringLiteral("%1: %2").arg(shownOperand(operand), sys::failureText(failure))};
    }
    if (const auto *refusal = std::get_if<Refusal>(&resolved))
        return *refusal;
    const auto drivePath = drivePathOnVolume(std::get<QByteArray>(resolved));
    if (!drivePath)
        return Refusal{QStringLiteral("%1: not on any drive.").arg(shownOperand(operand))};
    return sys::driveRoot(*drivePath);
}

// Why the drive with this root is not surveyed, if it is not.
std::optional<Refusal> refusalOfDrive(const QByteArray &root)
{
    const QString drive = QString::fromLatin1(root.left(2));
    if (scan::isRefusedDrive(root[0]))
        return Refusal{report::HardDriveOnlyMessage + QStringLiteral(" (%1 is not surveyed)").arg(drive)};
    if (!sys::driveOf(root[0]))
        return Refusal{sys::noSuchDriveText(root[0])};
    return std::nullopt;
}

std::optional<PlacedPath> placedDrivePath(const QByteArray &drivePath)
{
    const auto host = sys::hostPath(drivePath);
    if (!host)
        return std::nullopt;
    return PlacedPath{drivePath, *host};
}

} // namespace

QByteArray absoluteHostPath(const QByteArray &path)
{
    const QByteArray full = path.startsWith('/') ? path : currentHostFolder() + '/' + path;
    return '/' + sys::withoutDotSteps(full.split('/')).join('/');
}

std::optional<QByteArray> drivePathOfHost(const QByteArray &hostPath)
{
    const auto location = sys::locate(hostPath);
    if (!location)
        return std::nullopt;
    return location->drivePath;
}

std::optional<QByteArray> drivePathOnVolume(const QByteArray &realPath)
{
    return drivePathOfHost(realPath);
}

bool isDrivePath(const QByteArray &operand)
{
    return sys::isAbsoluteDrivePath(operand);
}

std::variant<PlacedOperand, Refusal> placeByName(const QByteArray &operand)
{
    const Refusal nowhere{QStringLiteral("%1: not on any drive.").arg(shownOperand(operand))};
    if (const auto typed = sys::readTypedDrivePath(operand)) {
        const auto plain = placedDrivePath(typed->plain);
        if (!plain) // a drive path is placed on any drive there is: its letter names none
            return Refusal{sys::noSuchDriveText(operand[0])};
        PlacedOperand placed{*plain, {}};
        for (const QByteArray &reading : typed->escaped) {
            if (const auto escaped = placedDrivePath(reading))
                placed.escaped.append(*escaped);
        }
        return placed;
    }
    const QByteArray host = absoluteHostPath(operand);
    const auto drivePath = drivePathOfHost(host);
    if (!drivePath)
        return nowhere;
    return PlacedOperand{{*drivePath, host}, {}};
}

std::variant<PlacedPath, Refusal> chosenOnVolume(const PlacedOperand &placed, const QByteArray &operand)
{
    sys::TypedDrivePath readings{placed.plain.drivePath, {}};
    QHash<QByteArray, PlacedPath> byDrivePath{{placed.plain.drivePath, placed.plain}};
    for (const PlacedPath &escaped : placed.escaped) {
        readings.escaped.append(escaped.drivePath);
        byDrivePath.insert(escaped.drivePath, escaped);
    }
    const auto exists = [&byDrivePath](const QByteArray &drivePath) {
        return existsOnVolume(byDrivePath.value(drivePath).hostPath);
    };
    const auto chosen = sys::chosenReading(readings, exists);
    if (const auto *ambiguous = std::get_if<sys::AmbiguousDrivePath>(&chosen)) {
        return Refusal{QStringLiteral("%1: two files answer to it, %2 and %3 (\"\\xHH\" read as a separator, or as a "
                                      "byte of a name); name the one you mean by its path on this machine.")
                           .arg(shownOperand(operand),
                                sys::displayHostPath(byDrivePath.value(ambiguous->first).hostPath),
                                sys::displayHostPath(byDrivePath.value(ambiguous->second).hostPath))};
    }
    return byDrivePath.value(std::get<QByteArray>(chosen));
}

std::variant<QByteArray, Refusal> hostPathOfTypedDrivePath(const QByteArray &operand)
{
    const auto placed = placeByName(operand);
    if (const auto *refusal = std::get_if<Refusal>(&placed))
        return *refusal;
    auto chosen = chosenOnVolume(std::get<PlacedOperand>(placed), operand);
    if (const auto *refusal = std::get_if<Refusal>(&chosen))
        return *refusal;
    return std::get<PlacedPath>(std::move(chosen)).hostPath;
}

std::variant<QByteArray, Refusal> driveToVerify(const std::optional<QByteArray> &operand)
{
    if (!operand) {
        const QByteArray root = sys::driveRoot(sys::currentDirectory());
        if (const auto refusal = refusalOfDrive(root))
            return *refusal;
        return root;
    }
    if (operand->isEmpty())
        return Refusal{QStringLiteral("an empty DRIVE-OR-PATH names no drive.")};
    if (isDrivePath(*operand)) {
        // The letter is judged first: "B:\x" is refused as drive B, whatever x is.
        const QByteArray root = sys::rootOfDrive((*operand)[0]);
        if (const auto refusal = refusalOfDrive(root))
            return *refusal;
        if (operand->size() <= 3) // "E:", "E:\" or "E:/"
            return root;
    }
    const auto placed = placeByName(*operand);
    if (const auto *refusal = std::get_if<Refusal>(&placed))
        return *refusal;
    auto root = rootHolding(std::get<PlacedOperand>(placed), *operand);
    if (const auto *refused = std::get_if<Refusal>(&root))
        return *refused;
    if (const auto refusal = refusalOfDrive(std::get<QByteArray>(root)))
        return *refusal;
    return root;
}

QList<sys::Drive> surveyedDrives()
{
    return sys::drives();
}

QString shownOperand(const QByteArray &operand)
{
    return sys::displayTypedText(operand);
}

} // namespace cli
