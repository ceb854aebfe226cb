// SPDX-License-Identifier: GPL-3.0-or-later
// One folder of a walk, read and not yet visited to its end: its names, where
// the visits are, and its stat requests. Its descriptor is the descriptor
// cache's while it is on the walk's stack, and its own while it is set aside.
#pragma once

#include "scan/statbatch.h"
#include "sys/direntry.h"
#include "sys/dirreader.h"
#include "sys/findfile.h"

#include <cstddef>
#include <cstring>

namespace scan::detail {

struct WalkLevel {
    sys::PackedNames names;
    std::size_t next = 0; // offset of the next name in `names`
    qsizetype parentPathLength = 0; // the walk's path before "\name" was added
    sys::DirectoryId id;
    sys::Win32FindData own;
    sys::Win32FindData parent;
    int dotsLeft = 0; // "." and ".." still to visit
    // The stat requests for its names from `next` on, up to askedUpTo.
    StatBatch::Queue stats;
    std::size_t askedUpTo = 0;
    // The first pass over the names visits the directories the walk goes
    // into, the second the other names: by then their stats have come.
    bool directoriesPass = false;
    bool unknownTypes = false; // among the names asked for: the listing did not tell
};

// One name of a directory's listing: where its record starts, the type the
// listing gave, and the name.
struct ListedName {
    std::size_t at;
    unsigned char type;
    const char *name;
};

// The name whose record starts at `cursor` in `names`; moves the cursor past it.
inline ListedName takeName(const sys::PackedNames &names, std::size_t &cursor)
{
    const std::size_t at = cursor;
    const char *record = names.data() + at;
    const char *name = record + 1;
    cursor += 2 + std::strlen(name);
    return {at, static_cast<unsigned char>(record[0]), name};
}

} // namespace scan::detail
