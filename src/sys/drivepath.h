// SPDX-License-Identifier: GPL-3.0-or-later
// Drive paths as text ("D:\a\b.txt"): telling a drive letter, joining a
// name to a directory, trimming a trailing "\", and splitting off the drive
// root, the directory, the name and the extension. The only place that reads
// drive letters and separators out of a path. Pure functions over bytes;
// mapping to host paths is sys/drives.h's job.
//
// A path splits only at a "\" or at the colon of a drive ("X:" at its
// start): on this system ":" is an ordinary character of a file name.
#pragma once

#include <QByteArray>
#include <QList>

namespace sys {

// Whether the path starts with a drive: a letter A to Z, either case, and ":".
bool startsWithDrive(const QByteArray &path);

// Whether the path starts at the root of its drive: a drive alone ("E:"), or
// followed by a separator ("E:\x", "E:/x"). "E:x" is not: it is relative to
// a drive's own current directory.
bool isAbsoluteDrivePath(const QByteArray &path);

// Whether the path is a drive's root: "E:" or "E:\".
bool isDriveRootPath(const QByteArray &path);

// A drive letter in upper case, as the drive table keeps it; any other
// character unchanged.
char upperDriveLetter(char letter);

// The root of the drive with this letter (either case): "E:\".
QByteArray rootOfDrive(char letter);

// A name inside a directory, with or without its trailing "\":
// ("C:\", "x") and ("C:\a", "x") give "C:\x" and "C:\a\x". A "\" of the
// name is carried as "/", which no name can hold (sys/displayname.h).
QByteArray childPath(const QByteArray &directory, const QByteArray &name);

// The drive root of a drive path: its first three characters, e.g. "C:\".
QByteArray driveRoot(const QByteArray &drivePath);

// Whether a trimmed drive root keeps its "\" ("C:\", as the lists show it)
// or loses it ("C:", as a walk names the directories it lists).
enum class RootSeparator { Keep, Drop };

// The directory without its one trailing "\"; at a drive root, as `root` says.
QByteArray withoutTrailingSeparator(const QByteArray &directory, RootSeparator root = RootSeparator::Keep);

// The run-time library's splitting: the name after the last "\" (or after
// the drive colon), the directory up to and including that delimiter, and the
// extension from the last "." of the name ("." included; empty when the name
// has none).
QByteArray extractFileName(const QByteArray &path);
QByteArray extractFilePath(const QByteArray &path);
QByteArray extractFileExt(const QByteArray &path);

// The names of a path split at its separators, with the steps that name no
// folder taken out: empty names and "." go, ".." removes the name before it
// but never climbs above the first.
QList<QByteArray> withoutDotSteps(const QList<QByteArray> &names);

} // namespace sys
