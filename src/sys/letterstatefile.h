// SPDX-License-Identifier: GPL-3.0-or-later
// The file that remembers the user's drive letters, shared by a window and
// any number of command lines at once: $XDG_STATE_HOME/folvik/drive-letters
// (~/.local/state/folvik/drive-letters by default). A change is made under
// an exclusive lock on a file of its own beside it: lock, read again, give
// the letters, write a temporary file, rename it over the old one, unlock;
// so that two programs that start together never give one letter to two
// volumes, and a reader never sees half a file.
//
// The home folder may itself be a silent network volume: the whole change
// runs through the volume boundary under a time limit of its own. A file
// that cannot be used (missing folder that cannot be made, slow, not
// writable, damaged) never stops the program: the letters are then given for
// this run only, from what the program last knew.
#pragma once

#include "sys/driveletters.h"
#include "sys/errors.h"
#include "sys/volumerequest.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace sys {

// The folder of the file: $XDG_STATE_HOME/folvik when that is an absolute
// path, else $HOME/.local/state/folvik; empty when neither can be told.
QByteArray letterStateFolder();

// How long the change of the file may take before the letters are given for
// this run: the time of a slow disk's answer, not of a server that is gone.
inline constexpr std::chrono::milliseconds LetterStateTimeLimit{2000};

// The letters for `volumes`, remembered in the file in `folder`, and the state
// as the file now holds it. Runs on the caller's thread: use rememberLetters.
// Throws the failure of the step that failed (Operation::MakeFolder,
// OpenFile, LockFile, ReadFile, WriteFile, with the file's host path and the
// errno); a damaged file is "file corrupt" on reading it, and no folder at
// all (neither variable set) is "path not found" with no file.
struct RememberedTable {
    QList<Drive> table;
    LetterState state;
};
RememberedTable assignInStateFile(const QByteArray &folder, const QList<Drive> &volumes, qint64 now,
                                  const QSet<char> &reserved = {});

// The same through `boundary` within `limit`. When the file cannot
// be used, the letters are given from `known` (the state last read, kept
// across the run) and `problem` is why, as its value: the failure of the
// step that failed, or the volume that did not answer in time
// (Operation::AwaitVolume, with the file's host path). Whoever says it words
// it (sys/errortext.h).
struct LetterOutcome {
    QList<Drive> table;
    LetterState state;
    std::optional<Failure> problem;
};
LetterOutcome rememberLetters(const VolumeBoundary &boundary, const QByteArray &folder, const LetterState &known,
                              const QList<Drive> &volumes, qint64 now,
                              std::chrono::milliseconds limit = LetterStateTimeLimit, const QSet<char> &reserved = {});

// The letters as the file holds them, read through `boundary` within
// `limit`, without the lock and without writing (a writer renames a
// whole new file over the old one, so a reader never sees half of one); for
// a listing that must change nothing. An empty state when there is no file
// yet; none when it cannot be read in time or is damaged.
std::optional<LetterState> readLetterState(const VolumeBoundary &boundary, const QByteArray &folder,
                                           std::chrono::milliseconds limit = LetterStateTimeLimit);

} // namespace sys
