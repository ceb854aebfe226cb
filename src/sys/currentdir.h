// SPDX-License-Identifier: GPL-3.0-or-later
// The process's current directory, seen as a drive path.
#pragma once

#include "sys/volumerequest.h"

#include <QByteArray>

namespace sys {

// The current directory on the drive whose volume holds it (C: when none does).
QByteArray currentDirectory();
// Makes a drive path the current directory; throws the platform's
// input-output error when it cannot be entered.
void setCurrentDirectory(const QByteArray &drivePath);
// Throws the platform's input-output error unless the directory at a drive
// path can be listed. A volume that does not answer within the time limit
// (a network server gone) fails as not ready (NotAnsweringError) instead of
// holding the caller for good (volumerequest.h).
void checkDirectoryListable(const QByteArray &drivePath);

} // namespace sys
