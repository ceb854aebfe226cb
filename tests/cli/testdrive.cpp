// SPDX-License-Identifier: GPL-3.0-or-later
#include "testdrive.h"

#include <sys/stat.h>

#include <cctype>

// Turns the variable's value into a fixed drive: splits it into letter and folder, checks both,
// then replaces whatever drive held that letter.
std::optional<QString> addTestDrive(sys::Machine &machine)
{
    if (!qEnvironmentVariableIsSet(TestDriveVariable))
        return std::nullopt;
    const QByteArray value = qgetenv(TestDriveVariable);
    const char letter = value.isEmpty() ? '\0' : char(std::toupper(static_cast<unsigned char>(value[0])));
    QByteArray folder = value.mid(2);
    // "T:/data//" gives "/data"; the size test keeps the root "/" from becoming empty.
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    struct stat status = {};
    // The size is tested before value[1] is read, so a lone "T" stops there. stat() follows links,
    // so a link to a folder passes.
    const bool usable = letter >= 'C' && letter <= 'Z' && value.size() > 2 && value[1] == ':' && folder.startsWith('/')
        && stat(folder.constData(), &status) == 0 && S_ISDIR(status.st_mode);
    if (!usable)
        return QStringLiteral("%1 must be a letter C to Z, ':' and an existing absolute folder.")
            .arg(QLatin1String(TestDriveVariable));

    machine.shownFolders.removeIf([letter](const sys::Drive &drive) { return drive.letter == letter; });
    sys::Drive drive;
    drive.letter = letter;
    drive.kind = sys::DriveKind::Fixed;
    drive.mountPoint = folder;
    machine.shownFolders.append(drive);
    return std::nullopt;
}
