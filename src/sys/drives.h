// SPDX-License-Identifier: GPL-3.0-or-later
// The drive table: the machine's lettered drives, which the window, the
// command line, the survey and the file commands all ask. The program makes
// one where it starts (app/program.h) and hands it to each of them. It is
// read from the mount table (sys/mounttable.h), its volumes found by
// sys/mountinfo.h, their letters remembered by sys/letterstatefile.h; and it
// answers, as one question, which drive and drive path a host path is
// ("/media/x/a/b" <-> "D:\a\b").
//
// Reading it never waits on a volume on the caller's thread: the probes and
// the file of letters go through the volume boundary under their time
// limits. When the file of letters cannot be used, the letters hold for this
// run, and the table tells whoever asked to be told (the program says it on
// standard error, once).
#pragma once

#include "sys/driveletters.h"
#include "sys/drivepath.h"
#include "sys/errors.h"
#include "sys/mountinfo.h"
#include "sys/volumerequest.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace sys {

// A reading of the drive table, made on any thread and then applied to a
// table on the thread that uses it.
struct DriveTableReading {
    QList<MountEntry> mounts; // the whole mount table it was read from
    QList<Drive> table;
    LetterState letters; // the letters as now remembered
    std::optional<Failure> problem; // why the letters hold for this run only
};
// Reads the mount table, probes the volumes and gives the letters (from the
// file, read through `boundary`, else from `known`, the state last applied),
// none of `reserved`. Safe on any thread.
DriveTableReading readDriveTable(const VolumeBoundary &boundary, const LetterState &known,
                                 const QSet<char> &reserved = {});

// Where a path lies: its drive, the path on it and the path on this machine.
struct DriveLocation {
    Drive drive;
    QByteArray drivePath; // "D:\a\b", a name's "\" carried as "/"
    QByteArray hostPath; // "<mount point of D>/a/b"
};

// A drive path as a user types it ("E:", "e:/a", "E:\caf\xE9"), located:
// each of its readings (sys/typedpath.h) on the drive its letter names, with
// its host path.
struct DriveReadings {
    DriveLocation plain;
    QList<DriveLocation> escaped;
};

// The machine's lettered drives: its mounted volumes, read from the mount
// table when first asked for, and the folders it shows as drives
// (sys/machine.h). A handle: its copies share one table, guarded so that any
// thread may ask it, and a helper thread left behind on a silent volume keeps
// the table alive for as long as it holds its copy. The program makes one
// where it starts and hands it to each part that turns paths into drives; a
// test makes one of its own.
class DriveTable
{
public:
    // The mounted volumes, not read yet, and `shownFolders` beside them, each
    // under a letter no volume is given. What the table reads by itself (its
    // first reading when asked before a window gave it one, reload,
    // fromMountTable) goes through `boundary`: the program gives the one it
    // hands to everything else, so that one rule holds for all its requests.
    DriveTable() : DriveTable(QList<Drive>()) { }
    explicit DriveTable(const QList<Drive> &shownFolders, const VolumeBoundary &boundary = VolumeBoundary());

    // The drives, by letter; the first question reads the table on the
    // caller's thread (a window reads it in the background instead:
    // sys/drivetablewatch.h).
    QList<Drive> drives() const;
    // Whether the table has been read.
    bool isRead() const;
    // The drive with this letter (either case), or none.
    std::optional<Drive> driveOf(char letter) const;

    // The drive whose volume holds the host path (the deepest mount point
    // that contains it by name), and its path there; none when no drive does
    // or the path lies on a mount that is not the drive's volume (/proc
    // inside C:, a portal under the runtime folder). The path is taken as it
    // is written.
    std::optional<DriveLocation> locate(const QByteArray &hostPath) const;
    // A typed drive path's readings on the drive its letter names: the one
    // question that turns a typed drive path into a drive; which reading
    // names a file is the volume's to say. None when `typed` is no absolute
    // drive path or its letter names no drive.
    std::optional<DriveReadings> locateTyped(const QByteArray &typed) const;
    // "D:\a\b" -> "<mount point of D>/a/b". None when the path names no
    // known drive or is not absolute. A "/" in the drive path is a "\" of a
    // name (sys/displayname.h).
    std::optional<QByteArray> hostPath(const QByteArray &drivePath) const;
    // Like hostPath, but throws the platform's error for a path on no drive.
    QByteArray hostPathOrThrow(const QByteArray &drivePath) const;
    // A host path -> its drive path, as locate gives it by name alone; falls
    // back to C: for a path outside every drive.
    QByteArray drivePath(const QByteArray &hostPath) const;

    // The letters as the reading last applied knows them, for readDriveTable.
    LetterState knownLetters() const;
    // The folders shown as drives, and their letters, which no volume is given.
    QList<Drive> shownFolders() const;
    QSet<char> shownFolderLetters() const;
    // Makes a reading the table, with the folders shown beside its volumes.
    // Returns the letters of the drives gone.
    QList<char> apply(const DriveTableReading &reading);
    // The quick step of following the mount table, before a new reading
    // comes: drops the drives whose volume is no longer mounted, so that no
    // letter of a volume that went is ever shown. Returns their letters.
    QList<char> dropUnmounted(const QList<MountEntry> &mounts);
    // Reads the table again, at once (readDriveTable and apply).
    QList<char> reload();
    // Shows these folders as drives in place of those shown before, each
    // taking its letter from any drive that had it. Returns the letters of
    // the drives gone.
    QList<char> showFolders(const QList<Drive> &folders);
    // Why the letters of the reading last applied hold for this run only, if
    // they do.
    std::optional<Failure> lettersProblem() const;
    // Calls `say` once, with lettersProblem, when a reading first finds that
    // the letters hold for this run only (at once when they already do). The
    // table only knows it; the program says it where its user reads it.
    void whenLettersAreForThisRun(std::function<void(const Failure &)> say);

    // The drives as the mount table and the remembered letters give them,
    // with no volume asked (no stat of a mount point, no label, no size) and
    // nothing written: a volume not remembered yet shows the letter the next
    // reading would give it, a mount of a single file is not told from a
    // folder. For a quick listing (completion); the letters file is read
    // through the table's boundary, under its time limit.
    QList<Drive> fromMountTable() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace sys
