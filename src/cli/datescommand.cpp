// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/datescommand.h"

#include "cli/datesjson.h"
#include "cli/operandpaths.h"
#include "cli/output.h"
#include "filedates/filedates.h"
#include "sys/displayname.h"
#include "sys/drives.h"
#include "sys/errortext.h"
#include "sys/findfile.h"
#include "sys/volumerequest.h"

#include <cstring>
#include <map>
#include <variant>
#include <vector>

namespace cli {

namespace {

// Files looked up in one request to a volume: a request costs a thread, which
// would double the time of a long list asked file by file.
constexpr qsizetype FilesPerRequest = 64;

// A file named on the command line, placed on its drive.
struct NamedFile {
    QByteArray drivePath;
    QByteArray hostPath;
};

// What became of one file: its stamps, or the line that says why there are none.
using Found = std::variant<sys::Win32FindData, QString>;

// The file's drive and host paths, or why there are none. Only names are
// handled here: the volume is not asked.
std::variant<NamedFile, QString> placeOnDrive(const QByteArray &file)
{
    const auto onDrive = isDrivePath(file) ? sys::hostPath(file) : std::optional(absoluteHostPath(file));
    const auto host = onDrive ? std::optional(absoluteHostPath(*onDrive)) : std::nullopt;
    const auto drivePath = host ? drivePathOfHost(*host) : std::nullopt;
    if (!drivePath)
        return QStringLiteral("not on any drive.");
    return NamedFile{*drivePath, *host};
}

Found foundOf(const sys::EntryLookup &found)
{
    if (found.error != 0)
        return QString::fromLocal8Bit(std::strerror(found.error)) + u'.';
    if (found.isDirectory)
        return QStringLiteral("is a folder; --dates reads files.");
    return found.stamps;
}

// Looks the files of one drive up in one request under the volume's time
// limit; every one of them is not ready when the volume does not answer.
std::vector<Found> lookUpOnDrive(char drive, const std::vector<QByteArray> &hostPaths)
{
    try {
        const auto lookups =
            sys::askWithinTimeLimit<std::vector<sys::EntryLookup>>(sys::VolumeRequest::ReadDates, drive, [hostPaths] {
                std::vector<sys::EntryLookup> found;
                found.reserve(hostPaths.size());
                for (const QByteArray &path : hostPaths)
                    found.push_back(sys::lookUpEntry(path));
                return found;
            });
        std::vector<Found> found;
        found.reserve(lookups.size());
        for (const sys::EntryLookup &lookup : lookups)
            found.push_back(foundOf(lookup));
        return found;
    } catch (const sys::PlatformError &failure) {
        return std::vector<Found>(hostPaths.size(), sys::failureText(failure));
    }
}

// Places and looks up a run of files, each drive's files in one request.
std::vector<Found> findAll(const QList<QByteArray> &files, std::vector<NamedFile> &named)
{
    std::vector<Found> found(std::size_t(files.size()), QString());
    named.assign(std::size_t(files.size()), NamedFile{});
    std::map<char, std::vector<std::size_t>> perDrive;
    for (std::size_t i = 0; i < std::size_t(files.size()); ++i) {
        auto placed = placeOnDrive(files[qsizetype(i)]);
        if (auto *why = std::get_if<QString>(&placed)) {
            found[i] = *why;
            continue;
        }
        named[i] = std::get<NamedFile>(std::move(placed));
        perDrive[named[i].drivePath[0]].push_back(i);
    }
    for (const auto &[drive, indexes] : perDrive) {
        std::vector<QByteArray> hostPaths;
        hostPaths.reserve(indexes.size());
        for (const std::size_t i : indexes)
            hostPaths.push_back(named[i].hostPath);
        const std::vector<Found> answers = lookUpOnDrive(drive, hostPaths);
        for (std::size_t k = 0; k < indexes.size(); ++k)
            found[indexes[k]] = answers[k];
    }
    return found;
}

} // namespace

ExitStatus printDates(const QList<QByteArray> &files, VerifyOutput output)
{
    ExitStatus status = Success;
    bool first = true;
    for (qsizetype start = 0; start < files.size(); start += FilesPerRequest) {
        const QList<QByteArray> run = files.mid(start, FilesPerRequest);
        std::vector<NamedFile> named;
        const std::vector<Found> found = findAll(run, named);
        for (std::size_t i = 0; i < found.size(); ++i) {
            const QByteArray &file = run[qsizetype(i)];
            if (const auto *why = std::get_if<QString>(&found[i])) {
                printError(QString::fromLocal8Bit(file) + QStringLiteral(": ") + *why);
                status = BadArguments;
                continue;
            }
            const auto table = filedates::dateTable(std::get<sys::Win32FindData>(found[i]));
            if (output == VerifyOutput::Json) {
                printBytesLine(datesJson(file, named[i].drivePath, named[i].hostPath, table));
                continue;
            }
            if (files.size() > 1) {
                if (!first)
                    printLine(QString());
                printLine(sys::displayName(named[i].drivePath)); // as the window shows it
            }
            first = false;
            for (const filedates::DateRow &row : table)
                printLine(row.line());
        }
    }
    return status;
}

} // namespace cli
