// SPDX-License-Identifier: GPL-3.0-or-later
// The process's current directory, seen as a drive path.
#pragma once

#include <QByteArray>

namespace sys {

class DriveTable;

// The current directory on the drive of `drives` whose volume holds it (C:
// when none does).
QByteArray currentDirectory(const DriveTable &drives);
// The current directory as a host path ("/" when it cannot be known). The
// kernel knows it without asking its volume.
QByteArray currentHostDirectory();
// Makes the root of the file system the current directory, so that the
// process holds no folder of a volume that may be unmounted.
void leaveCurrentDirectory();

} // namespace sys
