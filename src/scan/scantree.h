// A recursive, depth-first, pre-order walk of a directory tree that hands
// every entry the file search returns to a visit callback. It knows nothing
// of dates or windows.
#pragma once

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

// The directory being listed (a drive path without a trailing "\") and one of its entries.
using TScanFunc = std::function<Visit(const QByteArray &dir, const sys::TSearchRec &entry)>;

// Walks `dir` (one trailing "\" is removed) with the attribute mask `attr`.
// "." and ".." are visited but never entered; neither are links nor the
// mount points of other volumes. A directory that cannot be listed is passed
// over. Depth is limited only by the number of open files the system allows.
void ScanTree(const QByteArray &dir, std::uint32_t attr, Recurse recurse, const TScanFunc &visit);

} // namespace scan
