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
#include "sys/volumerequest.h"

#include <QString>

#include <optional>

namespace sys {

// The machine's drives, by letter, read when first asked for: its mounted
// volumes and the folders it shows as drives (sys/machine.h).
const QList<Drive> &drives();
// Whether the table has been read: until then, drives() reads it on the
// caller's thread, and a window asks for it in the background instead
// (sys/drivetablewatch.h).
bool isDriveTableRead();

// A reading of the drive table, made on any thread and then applied on the
// thread that owns the table.
struct DriveTableReading {
    QList<MountEntry> mounts; // the whole mount table it was read from
    QList<Drive> table;
    LetterState letters; // the letters as now remembered
    std::optional<QString> problem; // why the letters hold for this run only
};
// Reads the mount table, probes the volumes and gives the letters (from the
// file, read through `boundary`, else from `known`, the state last applied),
// none of `reserved`. Safe on any thread.
DriveTableReading readDriveTable(const VolumeBoundary &boundary, const LetterState &known,
                                 const QSet<char> &reserved = {});
// The letters as the table last applied knows them, for readDriveTable.
LetterState knownLetters();
// The letters of folders shown as drives, which no volume is given.
QSet<char> shownFolderLetters();
// Makes a reading the drive table, with the folders shown as drives beside
// its volumes. Returns the letters of the drives gone.
QList<char> applyDriveTable(const DriveTableReading &reading);
// The quick step of following the mount table, before a new reading comes:
// drops the drives whose volume is no longer mounted, so that no letter of a
// volume that went is ever shown. Returns their letters.
QList<char> dropUnmounted(const QList<MountEntry> &mounts);
// Reads the table again, at once (readDriveTable and applyDriveTable).
QList<char> reloadDrives();
// Why the letters of the table last applied hold for this run only, if they do.
std::optional<QString> lettersProblem();
// Says on standard error, once a run, that the letters hold for this run
// only and why (never in the window); for a problem a child process found.
void sayLettersAreForThisRun(const QString &problem);

// The drives as the mount table and the remembered letters give them, with
// no volume asked (no stat of a mount point, no label, no size) and nothing
// written: a volume not remembered yet shows the letter the next reading
// would give it, a mount of a single file is not told from a folder. For a
// quick listing (completion); the letters file is read through `boundary`,
// under its time limit.
QList<Drive> drivesFromMountTable(const VolumeBoundary &boundary);

// The drive with this letter (either case), or none.
std::optional<Drive> driveOf(char letter);

namespace detail {

// The machine's folders shown as drives, put in place by sys::runOn
// (sys/machine.h): they replace those shown before, each taking its letter
// from any drive that had it. Returns the letters of the drives gone.
QList<char> showFolders(const QList<Drive> &folders);

} // namespace detail

// Where a path lies: its drive, the path on it and the path on this machine.
struct DriveLocation {
    Drive drive;
    QByteArray drivePath; // "D:\a\b", a name's "\" carried as "/"
    QByteArray hostPath; // "<mount point of D>/a/b"
};
// The drive whose volume holds the host path (the deepest mount point that
// contains it by name), and its path there; none when no drive does or the
// path lies on a mount that is not the drive's volume (/proc inside C:, a
// portal under the runtime folder). The path is taken as it is written.
std::optional<DriveLocation> locate(const QByteArray &hostPath);

// A drive path as a user types it ("E:", "e:/a", "E:\caf\xE9"), located:
// each of its readings (sys/typedpath.h) on the drive its letter names, with
// its host path. The one question that turns a typed drive path into a
// drive; which reading names a file is the volume's to say.
struct DriveReadings {
    DriveLocation plain;
    QList<DriveLocation> escaped;
};
// None when `typed` is no absolute drive path or its letter names no drive.
std::optional<DriveReadings> locateTyped(const QByteArray &typed);

// "D:\a\b" -> "<mount point of D>/a/b". None when the path names no known drive
// or is not absolute. A "/" in the drive path is a "\" of a name (sys/displayname.h).
std::optional<QByteArray> hostPath(const QByteArray &drivePath);
// Like hostPath, but throws the platform's error for a path on no drive.
QByteArray hostPathOrThrow(const QByteArray &drivePath);
// A host path -> its drive path, as locate gives it by name alone; falls
// back to C: for a path outside every drive.
QByteArray drivePath(const QByteArray &hostPath);

} // namespace sys
