// SPDX-License-Identifier: GPL-3.0-or-later
// The tree walk: a depth-first, pre-order walk of a directory tree, with one
// or several worker threads, that hands every entry the file search returns
// to a visit callback. It knows nothing of dates or windows.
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

// How the walk asks for the entries' stamps and attributes.
enum class StatRequests {
    // In batches through an io_uring per worker where the kernel allows it
    // (see batchedStatsAllowed), else one plain call per entry.
    Batched,
    // One plain call per entry, always.
    Plain,
};

// Whether this process may send the walk's stat requests in batches: the
// kernel has io_uring and allows it. Asked of the kernel once per process.
bool batchedStatsAllowed();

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

// What one worker calls: its own visit and, optionally, its own report of
// folders it could not list (see TUnlistedFunc).
struct Visitor {
    TScanFunc visit;
    TUnlistedFunc unlisted = {};
};

// Makes the visitor of worker `worker` (0 .. threads - 1). Each worker calls
// only its own visitor, so a visitor needs no lock; the caller merges what the
// visitors gathered once the walk has returned.
using TMakeVisitor = std::function<Visitor(int worker)>;

// The number of workers a walk uses by default: twice the number of cores, at
// most 8. A walk of a tree the cache does not hold waits on the disk, and more
// directories in flight than cores keep it busy (on two cores, four workers
// took about 0.7 times as long as two on a cold cache, and the same on a warm one).
int defaultWalkThreads();

struct WalkOptions {
    std::uint32_t mask = sys::attr::Directory; // the attribute mask of the file search
    int threads = 1; // workers; one walks on the calling thread alone
    Recurse recurse = Recurse::Yes;
    StatRequests statRequests = StatRequests::Batched;
};

// Walks `start` with the options' mask and number of workers (at least one;
// the calling thread is worker 0).
//
// "." and ".." are visited (when the mask has the directory bit, but not at a
// drive root) but never entered; neither are links nor the mount points of
// other volumes. A link carries the directory bit (besides the reparse point)
// when it leads to a directory, so that it is counted as one, as the Windows
// view lists it; its other attributes and its stamps are the link's own. A
// directory that cannot be listed is passed over and handed to the worker's
// `unlisted` when it has one.
//
// Every entry is visited exactly once, by one worker, after the entry of its
// directory. Within a directory the sub-directories the walk goes into come
// first, each followed by its inside, then the other entries, both in listing
// order: the stats of the others come meanwhile. A directory whose other
// entries' stats have not come yet may wait aside while the worker reads the
// next directories, so its other entries may come after theirs; with several
// workers, other directories are walked at the same time. Visit::StopThisDirectory ends the listing of that directory
// only; Visit::StopWalk from any worker ends every worker promptly.
//
// No stat the walk does not need: hidden names and special files the mask
// leaves out are known from the listing, and a sub-directory is described by
// the stat of the open directory that the walk reads next (so a mount point,
// known only then, is visited only where the mask lets system entries
// through). Where the options ask for batches and the kernel allows them, each
// worker sends the stats of a directory's names through its own io_uring as
// soon as it has read them, a few dozen at a time; they are answered while
// the walk is below the directory, and the visits are the same as with the
// plain calls.
//
// Any depth and any open-file limit: each directory's names are read in one
// go, and each worker keeps only a few directories open, opening a closed one
// again through its child's ".." (or name by name from the nearest open
// ancestor, or the start) when it comes back to it. Directories pass between
// workers through one queue, which holds at most a few of them. When the
// process runs out of descriptors all the same, the workers give up their
// rings, the queued directories give their descriptors back (each is opened
// again, name by name from the start, when its turn comes, and walked only if
// it is still the directory that was met: one moved or replaced meanwhile is
// reported as unlisted), and a worker that still finds none waits until it
// can go on alone. So every entry is visited as long as the process can spare
// three descriptors for the walk (one of them stays on the start while the
// walk runs). Memory grows with the path and the names still to visit, not
// with a buffer per level.
void ScanTree(const WalkStart &start, const WalkOptions &options, const TMakeVisitor &makeVisitor);

} // namespace scan
