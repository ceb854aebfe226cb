// SPDX-License-Identifier: GPL-3.0-or-later
// A recursive, depth-first, pre-order walk of a directory tree that hands
// every entry the file search returns to a visit callback. It knows nothing
// of dates or windows.
#pragma once

#include "sys/drivepath.h"
#include "sys/findfile.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace scan {

// What the walk does after a visit.
enum class Visit {
    Continue, // go on with this directory
    StopThisDirectory, // end the listing of this directory; its parent goes on
    StopWalk, // end the whole walk at once
};

enum class Recurse { No, Yes };

// Where a walk starts when the caller has mapped it to the host already (from
// its own snapshot of the drive table), so that the walk reads no process-wide
// state: the drive path its visits name, and the host directory it stands for.
struct WalkStart {
    QByteArray drivePath; // e.g. "C:\" or "C:\Users"; a drive path "X:" or "X:\" is a drive root
    QByteArray hostPath; // e.g. "/home/ann" for "C:\"

    // drivePath without its one trailing "\".
    QByteArray visitPath() const { return sys::withoutTrailingSeparator(drivePath, sys::RootSeparator::Drop); }
    bool isDriveRoot() const { return sys::isDriveRootPath(drivePath); }
};

// The directory being listed (a drive path without a trailing "\") and one of its entries.
using TScanFunc = std::function<Visit(const QByteArray &dir, const sys::TSearchRec &entry)>;

// A directory the walk meant to list but could not, or could list only in
// part (no permission, an I/O error, no file descriptor to be had): its drive
// path, in the form the visit receives as `dir`. It is called after the
// directory's own entry was visited, on the thread of that visit, and at most
// once per directory. A directory that vanished or was replaced by a link
// between its listing and its reading is not reported: there is nothing to
// walk. Neither is a directory on which another volume was mounted since the
// listing: it is not entered, as a mount point met in the listing is not.
using TUnlistedFunc = std::function<void(const QByteArray &dir)>;

// Walks `dir` (one trailing "\" is removed) with the attribute mask `attr`.
// "." and ".." are visited (when the mask has the directory bit, but not at a
// drive root) but never entered; neither are links nor the mount points of
// other volumes. A directory that cannot be listed is passed over and handed
// to `unlisted` when one is given.
//
// Any depth: each directory's names are read in one go (only the names the
// mask can let through, with their type), and the walk keeps only a few
// directories open, opening a closed one again through its child's ".." (or
// name by name from the nearest open ancestor) when it comes back to it. Its
// memory grows with the path and the names still to visit, not with a buffer
// per level.
void ScanTree(const QByteArray &dir, std::uint32_t attr, Recurse recurse, const TScanFunc &visit,
              const TUnlistedFunc &unlisted = {});

} // namespace scan
