// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/datescommand.h"

#include "cli/operandpaths.h"
#include "cli/output.h"
#include "filedates/filedates.h"
#include "sys/drives.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace cli {

namespace {

void printDateLines(const QByteArray &drivePath)
{
    printLine(filedates::DateLine(filedates::CreatedPrefix, drivePath, filedates::dkCreated));
    printLine(filedates::DateLine(filedates::ModifiedPrefix, drivePath, filedates::dkModified));
    printLine(filedates::DateLine(filedates::AccessedPrefix, drivePath, filedates::dkAccessed));
}

// The file's drive path, or none after saying on standard error why there is none.
std::optional<QByteArray> drivePathOfFile(const QByteArray &file)
{
    const QString shown = QString::fromLocal8Bit(file);
    const auto onDrive = isDrivePath(file) ? sys::hostPath(file) : std::optional(absoluteHostPath(file));
    if (!onDrive) {
        printError(QStringLiteral("%1: not on any drive.").arg(shown));
        return std::nullopt;
    }
    const QByteArray host = absoluteHostPath(*onDrive);
    struct stat status = {};
    if (lstat(host.constData(), &status) != 0) {
        printError(QStringLiteral("%1: %2.").arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    if (S_ISDIR(status.st_mode)) {
        printError(QStringLiteral("%1: is a folder; --dates reads files.").arg(shown));
        return std::nullopt;
    }
    auto drivePath = drivePathOfHost(host);
    if (!drivePath)
        printError(QStringLiteral("%1: not on any drive.").arg(shown));
    return drivePath;
}

} // namespace

ExitStatus printDates(const QList<QByteArray> &files)
{
    ExitStatus status = Success;
    bool first = true;
    for (const QByteArray &file : files) {
        const auto drivePath = drivePathOfFile(file);
        if (!drivePath) {
            status = BadArguments;
            continue;
        }
        if (files.size() > 1) {
            if (!first)
                printLine(QString());
            printBytesLine(*drivePath);
        }
        first = false;
        printDateLines(*drivePath);
    }
    return status;
}

} // namespace cli
