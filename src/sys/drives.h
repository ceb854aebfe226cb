// SPDX-License-Identifier: GPL-3.0-or-later
// Drives: the program's table of lettered drives, and the mapping between
// drive paths ("D:\a\b") and host paths ("/media/x/a/b").
#pragma once

#include "sys/drivepath.h"
#include "sys/mountinfo.h"

#include <optional>

namespace sys {

// The machine's drives, read once from /proc/self/mountinfo (or as set for tests).
const QList<Drive> &drives();
// Replaces the drive table (tests).
void setDrives(const QList<Drive> &table);
// Reads mountinfo again: volumes still mounted keep their letters, new ones
// take the lowest free letter.
void reloadDrives();
// The same when the mount table has changed: volumes unmounted since are
// dropped (their letters are returned), new ones take the lowest free
// letters, and drives that are not mounted volumes (set by hand) stay.
QList<char> followMountTable();

// The drive with this letter (either case), or none.
std::optional<Drive> driveOf(char letter);

// "D:\a\b" -> "<mount point of D>/a/b". None when the path names no known drive
// or is not absolute. A "/" in the drive path is a "\" of a name (sys/displayname.h).
std::optional<QByteArray> hostPath(const QByteArray &drivePath);
// Like hostPath, but throws the platform's error for a path on no drive.
QByteArray hostPathOrThrow(const QByteArray &drivePath);
// A host path -> the path on the drive whose volume holds it (the deepest mount
// point that contains it), a "\" of a name carried as "/". Falls back to C: for a path outside every drive.
QByteArray drivePath(const QByteArray &hostPath);

} // namespace sys
