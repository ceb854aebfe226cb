// SPDX-License-Identifier: GPL-3.0-or-later
// The drive table: the one owner of the machine's lettered drives, which the
// window, the command line, the survey and the file commands all ask. It is
// read from the mount table (sys/mounttable.h), its volumes found by
// sys/mountinfo.h, their letters remembered by sys/letterstatefile.h; and it
// answers, as one question, which drive and drive path a host path is
// ("/media/x/a/b" <-> "D:\a\b").
//
// Reading it never waits on a volume on the caller's thread: the probes and
// the file of letters go through the volume boundary under their time
// limits. When the file of letters cannot be used, the letters hold for this
// run and standard error says so once.
#pragma once

#include "sys/driveletters.h"
#include "sys/drivepath.h"
#include "sys/mountinfo.h"

#include <QString>

#include <optional>

namespace sys {

// The machine's drives, by letter, read when first asked for.
const QList<Drive> &drives();
// Whether the table has been read (or set): until then, drives() reads it
// on the caller's thread, and a window asks for it in the background
// instead (sys/drivetablewatch.h).
bool isDriveTableRead();
// Replaces the drive table (tests).
void setDrives(const QList<Drive> &table);

// A reading of the drive table, made on any thread and then applied on the
// thread that owns the table.
struct DriveTableReading {
    QList<MountEntry> mounts; // the whole mount table it was read from
    QList<Drive> table;
    LetterState letters; // the letters as now remembered
    std::optional<QString> problem; // why the letters hold for this run only
};
// Reads the mount table, probes the volumes and gives the letters (from the
// file, else from `known`, the state last applied), none of `reserved`.
// Safe on any thread.
DriveTableReading readDriveTable(const LetterState &known, const QSet<char> &reserved = {});
// The letters as the table last applied knows them, for readDriveTable.
LetterState knownLetters();
// The letters of folders shown as drives, which no volume is given.
QSet<char> shownFolderLetters();
// Makes a reading the drive table; drives shown by hand (no device) stay
// while their letter is free. Returns the letters of the drives gone.
QList<char> applyDriveTable(const DriveTableReading &reading);
// The quick step of following the mount table, before a new reading comes:
// drops the drives whose volume is no longer mounted, so that no letter of a
// volume that went is ever shown. Returns their letters.
QList<char> dropUnmounted(const QList<MountEntry> &mounts);
// Reads the table again, at once (readDriveTable and applyDriveTable).
QList<char> reloadDrives();

// The drive with this letter (either case), or none.
std::optional<Drive> driveOf(char letter);

// Where a host path lies: its drive and the path on it.
struct DriveLocation {
    Drive drive;
    QByteArray drivePath; // "D:\a\b", a name's "\" carried as "/"
};
// The drive whose volume holds the host path (the deepest mount point that
// contains it by name), and its path there; none when no drive does or the
// path lies on a mount that is not the drive's volume (/proc inside C:, a
// portal under the runtime folder). The path is taken as it is written.
std::optional<DriveLocation> locate(const QByteArray &hostPath);

// "D:\a\b" -> "<mount point of D>/a/b". None when the path names no known drive
// or is not absolute. A "/" in the drive path is a "\" of a name (sys/displayname.h).
std::optional<QByteArray> hostPath(const QByteArray &drivePath);
// Like hostPath, but throws the platform's error for a path on no drive.
QByteArray hostPathOrThrow(const QByteArray &drivePath);
// A host path -> its drive path, as locate gives it by name alone; falls
// back to C: for a path outside every drive.
QByteArray drivePath(const QByteArray &hostPath);

} // namespace sys
