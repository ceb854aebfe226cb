// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/operandpaths.h"

#include "survey/survey.h"
#include "sys/displayname.h"
#include "sys/drivepath.h"
#include "sys/drives.h"
#include "sys/typedpath.h"
#include "sys/volumerequest.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
        return failedFor(operand, sys::failureFromErrno(errno, sys::Operation::FindDrive, {{}, hostPath}));
    return resolvedPath(hostPath);
}

// The root of the drive that holds an existing path, links followed. The
// volume is asked under its time limit, as a request to the drive that holds
// the path by name. The drive comes from the table, which gives neither A:
// nor B:: it is surveyed.
std::variant<QByteArray, Refusal> rootHolding(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary,
                                              const PlacedOperand &placed, const QByteArray &operand)
{
    const char letter = placed.plain.drive.letter;
    std::variant<QByteArray, Refusal> resolved;
    try {
        resolved = boundary.askWithinTimeLimit<std::variant<QByteArray, Refusal>>(
            sys::VolumeRequest::CheckFolder, letter, [placed, operand] { return resolvedOnVolume(placed, operand); });
    } catch (const sys::PlatformError &failure) {
        return failedFor(operand, failure.failure()); // the volume did not answer
    }
    if (const auto *refusal = std::get_if<Refusal>(&resolved))
        return *refusal;
    const auto location = drives.locate(std::get<QByteArray>(resolved));
    if (!location)
        return refusalOf(RefusalReason::NotOnAnyDrive, operand);
    return sys::rootOfDrive(location->drive.letter);
}

// Why the drive with this letter is not surveyed, if it is not; `located`
// is what the drive table said of the drive path.
std::optional<Refusal> refusalOfDrive(char letter, const std::optional<sys::DriveReadings> &located)
{
    if (survey::isRefusedDrive(letter))
        return driveNotSurveyed(letter);
    if (!located)
        return noSuchDrive(letter);
    return std::nullopt;
}

// The drive to verify named by a drive path: the letter is judged first,
// so that "B:\x" is refused as drive B whatever x is.
std::variant<QByteArray, Refusal> driveOfDrivePath(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary,
                                                   const QByteArray &operand)
{
    const char letter = sys::upperDriveLetter(operand[0]);
    const auto located = drives.locateTyped(operand);
    if (const auto refusal = refusalOfDrive(letter, located))
        return *refusal;
    if (operand.size() <= 3) // "E:", "E:\" or "E:/"
        return sys::rootOfDrive(letter);
    return rootHolding(drives, boundary, *located, operand);
}

// A path of this machine placed on the drive that holds it by name.
std::variant<PlacedOperand, Refusal> placeHostPath(const sys::DriveTable &drives, const QByteArray &operand)
{
    if (auto located = drives.locate(absoluteHostPath(operand)))
        return PlacedOperand{*std::move(located), {}};
    return refusalOf(RefusalReason::NotOnAnyDrive, operand);
}

} // namespace

QByteArray absoluteHostPath(const QByteArray &path)
{
    const QByteArray full = path.startsWith('/') ? path : currentHostFolder() + '/' + path;
    return '/' + sys::withoutDotSteps(full.split('/')).join('/');
}

std::optional<QByteArray> drivePathOfHost(const sys::DriveTable &drives, const QByteArray &hostPath)
{
    const auto location = drives.locate(hostPath);
    if (!location)
        return std::nullopt;
    return location->drivePath;
}

std::optional<QByteArray> drivePathOnVolume(const sys::DriveTable &drives, const QByteArray &realPath)
{
    return drivePathOfHost(drives, realPath);
}

bool isDrivePath(const QByteArray &operand)
{
    return sys::isAbsoluteDrivePath(operand);
}

std::variant<PlacedOperand, Refusal> placeByName(const sys::DriveTable &drives, const QByteArray &operand)
{
    if (isDrivePath(operand)) {
        if (auto located = drives.locateTyped(operand))
            return *std::move(located);
        return noSuchDrive(operand[0]);
    }
    return placeHostPath(drives, operand);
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
        Refusal refusal = refusalOf(RefusalReason::TwoReadings, operand);
        refusal.firstHostPath = byDrivePath.value(ambiguous->first).hostPath;
        refusal.secondHostPath = byDrivePath.value(ambiguous->second).hostPath;
        return refusal;
    }
    return byDrivePath.value(std::get<QByteArray>(chosen));
}

std::variant<QByteArray, Refusal> hostPathOfTypedDrivePath(const sys::DriveTable &drives, const QByteArray &operand)
{
    const auto placed = placeByName(drives, operand);
    if (const auto *refusal = std::get_if<Refusal>(&placed))
        return *refusal;
    auto chosen = chosenOnVolume(std::get<PlacedOperand>(placed), operand);
    if (const auto *refusal = std::get_if<Refusal>(&chosen))
        return *refusal;
    return std::get<PlacedPath>(std::move(chosen)).hostPath;
}

std::variant<QByteArray, Refusal> driveToVerify(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary,
                                                const std::optional<QByteArray> &operand)
{
    if (!operand) {
        // The current folder, by name: its drive is the deepest that holds it.
        const QByteArray current = absoluteHostPath(".");
        const auto location = drives.locate(current);
        if (!location)
            return refusalOf(RefusalReason::CurrentFolderOnNoDrive, current);
        return sys::rootOfDrive(location->drive.letter);
    }
    if (operand->isEmpty())
        return refusalOf(RefusalReason::EmptyOperand, {});
    if (isDrivePath(*operand))
        return driveOfDrivePath(drives, boundary, *operand);
    const auto placed = placeHostPath(drives, *operand);
    if (const auto *refusal = std::get_if<Refusal>(&placed))
        return *refusal;
    return rootHolding(drives, boundary, std::get<PlacedOperand>(placed), *operand);
}

QString shownOperand(const QByteArray &operand)
{
    return sys::displayTypedText(operand);
}

} // namespace cli
