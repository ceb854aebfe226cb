// SPDX-License-Identifier: GPL-3.0-or-later
// The tree walk with several worker threads: the same entries as ScanTree,
// each visited once, in no particular order across directories.
#pragma once

#include "scan/scantree.h"

#include <functional>

namespace scan {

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

// Walks `dir` (one trailing "\" is removed) with the attribute mask `attr`
// and `threads` workers (at least one; the calling thread is worker 0).
//
// Every entry ScanTree would visit is visited exactly once, by one worker,
// with the same directory path: "." and ".." (where ScanTree visits them),
// links and other volumes' mount points visited but never entered. Within a
// directory the entries come in listing order, a sub-directory's own entry
// before its inside; other directories may be walked at the same time.
// Visit::StopThisDirectory ends the listing of that directory only;
// Visit::StopWalk from any worker ends every worker promptly.
//
// Directories pass between workers through one queue, which holds at most a
// few of them; each worker keeps its own read buffer and its own few open
// directories, so the open files stay well below the soft limit at any depth.
// When the process runs out of descriptors all the same, the queued
// directories give theirs back (each is opened again, name by name from the
// start, when its turn comes, and walked only if it is still the directory
// that was met: one moved or replaced meanwhile is reported as unlisted), and
// a worker that still finds none waits until it can go on alone. So every
// entry is visited as long as the process can spare three descriptors for
// the walk, as ScanTree needs too (one of them stays on the start while the
// walk runs).
void ScanTreeParallel(const QByteArray &dir, std::uint32_t attr, int threads, const TMakeVisitor &makeVisitor);
// The same walk from a start already mapped to the host: it reads no
// process-wide state, so it can run on any thread while the drive table changes.
void ScanTreeParallel(const WalkStart &start, std::uint32_t attr, int threads, const TMakeVisitor &makeVisitor);

} // namespace scan
