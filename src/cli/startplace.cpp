// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/startplace.h"

#include "cli/operandpaths.h"
#include "sys/drivepath.h"
#include "sys/drives.h"
#include "sys/errors.h"
#include "sys/volumerequest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace cli {

namespace {

// What the volume says of an operand, asked on a helper thread.
struct Probe {
    int error = 0; // errno of the first step that failed
    enum class Kind { Folder, ListedFile, UnlistedFile } kind = Kind::Folder;
    QByteArray realFolder; // the folder to show, every link on the way followed
    QByteArray name; // the file to select in it
};

QByteArray realPathOf(const QByteArray &hostPath, int &error)
{
    char *resolved = realpath(hostPath.constData(), nullptr);
    if (!resolved) {
        error = errno;
        return {};
    }
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

// Whether the folder can be listed, as the window will list it.
int listingError(const QByteArray &folder)
{
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

// A file is shown in the list of its folder when the file list shows it:
// not hidden, and a file or a link rather than a device, pipe or socket.
Probe::Kind kindOfFile(const QByteArray &name, mode_t mode)
{
    if (name.startsWith('.') || !(S_ISREG(mode) || S_ISLNK(mode)))
        return Probe::Kind::UnlistedFile;
    return Probe::Kind::ListedFile;
}

// `hostPath` is absolute, without "." or ".." steps and trailing "/".
Probe probe(const QByteArray &hostPath)
{
    Probe found;
    struct stat own = {};
    if (lstat(hostPath.constData(), &own) != 0) {
        found.error = errno;
        return found;
    }
    struct stat target = own;
    if (S_ISLNK(own.st_mode) && stat(hostPath.constData(), &target) != 0)
        target = own; // a link that leads nowhere is listed as a file
    QByteArray folder = hostPath;
    if (!S_ISDIR(target.st_mode)) {
        const qsizetype slash = hostPath.lastIndexOf('/');
        folder = slash == 0 ? QByteArray("/") : hostPath.left(slash);
        found.name = hostPath.mid(slash + 1);
        found.kind = kindOfFile(found.name, own.st_mode);
    }
    found.realFolder = realPathOf(folder, found.error);
    if (found.error == 0)
        found.error = listingError(found.realFolder);
    return found;
}

std::variant<Probe, StartRefusal> probeThroughVolume(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary,
                                                     const QByteArray &operand, const QByteArray &hostPath)
{
    const auto drivePath = drivePathOfHost(drives, hostPath);
    const char drive = drivePath ? (*drivePath)[0] : '?';
    try {
        return boundary.askWithinTimeLimit<Probe>(sys::VolumeRequest::CheckFolder, drive,
                                                  [hostPath] { return probe(hostPath); });
    } catch (const sys::NotAnsweringError &) {
        return StartRefusal{
            QStringLiteral("%1: the drive %2: did not answer.").arg(shownOperand(operand), QChar(drive))};
    }
}

std::variant<StartPlace, StartRefusal> placeOf(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary,
                                               const QByteArray &operand)
{
    if (operand.isEmpty())
        return StartRefusal{QStringLiteral("an empty name is no folder to open.")};
    // A drive path is read as the command line reads one: "/" separates, and
    // names may be typed as the window shows them.
    const auto named = isDrivePath(operand) ? hostPathOfTypedDrivePath(drives, operand) : absoluteHostPath(operand);
    if (const auto *refusal = std::get_if<Refusal>(&named))
        return StartRefusal{refusalText(*refusal)};
    const auto probed = probeThroughVolume(drives, boundary, operand, std::get<QByteArray>(named));
    if (const auto *refusal = std::get_if<StartRefusal>(&probed))
        return *refusal;
    const Probe &found = std::get<Probe>(probed);
    if (found.error != 0)
        return StartRefusal{
            QStringLiteral("%1: %2.").arg(shownOperand(operand), QString::fromLocal8Bit(strerror(found.error)))};
    if (found.kind == Probe::Kind::UnlistedFile)
        return StartRefusal{
            QStringLiteral("%1: the window lists no hidden file, device, pipe or socket.").arg(shownOperand(operand))};
    const auto folder = drivePathOnVolume(drives, found.realFolder);
    if (!folder)
        return StartRefusal{QStringLiteral("%1: not on any drive.").arg(shownOperand(operand))};
    return StartPlace{*folder, found.name};
}

} // namespace

std::variant<StartPlace, StartRefusal> startPlaceOf(const sys::DriveTable &drives, const sys::VolumeBoundary &boundary,
                                                    const QList<QByteArray> &operands)
{
    if (operands.isEmpty())
        return StartPlace{};
    if (operands.size() > 1)
        return StartRefusal{QStringLiteral("the window opens one folder, not %1 (see --help).").arg(operands.size())};
    return placeOf(drives, boundary, operands.first());
}

} // namespace cli
