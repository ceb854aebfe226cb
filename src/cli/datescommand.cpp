// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/datescommand.h"

#include "cli/datesjson.h"
#include "cli/operandpaths.h"
#include "cli/output.h"
#include "filedates/filedates.h"
#include "sys/drives.h"
#include "sys/errortext.h"
#include "sys/findfile.h"
#include "sys/volumerequest.h"

#include <cstring>

namespace cli {

namespace {

// A file named on the command line, placed on its drive.
struct NamedFile {
    QByteArray drivePath;
    QByteArray hostPath;
};

// The file's drive and host paths, or none after saying on standard error
// why there are none. Only names are handled here: the volume is not asked.
std::optional<NamedFile> placeOnDrive(const QByteArray &file)
{
    const QString shown = QString::fromLocal8Bit(file);
    const auto onDrive = isDrivePath(file) ? sys::hostPath(file) : std::optional(absoluteHostPath(file));
    const auto host = onDrive ? std::optional(absoluteHostPath(*onDrive)) : std::nullopt;
    const auto drivePath = host ? drivePathOfHost(*host) : std::nullopt;
    if (!drivePath) {
        printError(QStringLiteral("%1: not on any drive.").arg(shown));
        return std::nullopt;
    }
    return NamedFile{*drivePath, *host};
}

// The file's stamps, looked up once under the volume's time limit; none
// after saying on standard error why there are none.
std::optional<sys::Win32FindData> stampsOf(const QByteArray &file, const NamedFile &named)
{
    const QString shown = QString::fromLocal8Bit(file);
    const qsizetype slash = named.hostPath.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray("/") : named.hostPath.left(slash);
    const QByteArray name = named.hostPath.mid(slash + 1);
    sys::EntryLookup found;
    try {
        found = sys::askWithinTimeLimit<sys::EntryLookup>(sys::VolumeRequest::ReadDates, named.drivePath[0],
                                                          [folder, name] { return sys::lookUpEntry(folder, name); });
    } catch (const sys::PlatformError &failure) {
        printError(QStringLiteral("%1: %2").arg(shown, sys::failureText(failure)));
        return std::nullopt;
    }
    if (found.error != 0) {
        printError(QStringLiteral("%1: %2.").arg(shown, QString::fromLocal8Bit(std::strerror(found.error))));
        return std::nullopt;
    }
    if (found.isDirectory) {
        printError(QStringLiteral("%1: is a folder; --dates reads files.").arg(shown));
        return std::nullopt;
    }
    return found.stamps;
}

} // namespace

ExitStatus printDates(const QList<QByteArray> &files, VerifyOutput output)
{
    ExitStatus status = Success;
    bool first = true;
    for (const QByteArray &file : files) {
        const auto named = placeOnDrive(file);
        const auto stamps = named ? stampsOf(file, *named) : std::nullopt;
        if (!stamps) {
            status = BadArguments;
            continue;
        }
        const auto table = filedates::dateTable(stamps);
        if (output == VerifyOutput::Json) {
            printBytesLine(datesJson(file, named->drivePath, named->hostPath, table));
            continue;
        }
        if (files.size() > 1) {
            if (!first)
                printLine(QString());
            printBytesLine(named->drivePath);
        }
        first = false;
        for (const filedates::DateRow &row : table)
            printLine(row.line());
    }
    return status;
}

} // namespace cli
