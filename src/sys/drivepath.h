// SPDX-License-Identifier: GPL-3.0-or-later
// Drive paths as text ("D:\a\b.txt"): joining a name to a directory, and
// splitting off the drive root, the directory, the name and the extension.
// Pure functions over bytes; mapping to host paths is sys/drives.h's job.
//
// A path splits only at a "\" or at the colon of a drive ("X:" at its
// start): on this system ":" is an ordinary character of a file name.
#pragma once

#include <QByteArray>
#include <QList>

namespace sys {

// A name inside a directory, with or without its trailing "\":
// ("C:\", "x") and ("C:\a", "x") give "C:\x" and "C:\a\x". A "\" of the
// name is carried as "/", which no name can hold (sys/displayname.h).
QByteArray childPath(const QByteArray &directory, const QByteArray &name);

// The drive root of a drive path: its first three characters, e.g. "C:\".
QByteArray driveRoot(const QByteArray &drivePath);

// The directory without its trailing "\", except at a drive root ("C:\").
QByteArray withoutTrailingSeparator(const QByteArray &directory);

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
