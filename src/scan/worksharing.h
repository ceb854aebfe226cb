// SPDX-License-Identifier: GPL-3.0-or-later
// What the workers of one parallel walk share, as a walk sees it: the
// directories handed from one worker to another, the root every folder can be
// opened again from, and the one permission to run alone when the process
// has no descriptor left.
#pragma once

#include "sys/direntry.h"
#include "sys/dirreader.h"
#include "sys/findfile.h"

#include <QByteArray>

namespace scan::detail {

// A directory opened for the walk and not read yet.
struct OpenDirectory {
    sys::DirFd fd;
    sys::DirectoryId id;
    sys::Win32FindData own; // the stamps its "." shows
    sys::Win32FindData parent; // the stamps its ".." shows
    bool withDots = false;
};

// The directory a parallel walk started from, kept open for the whole walk:
// every folder of the walk can be opened again from it, name by name.
struct WalkRoot {
    int fd = -1; // none: nothing can be opened again from the root
    qsizetype pathLength = 0; // of its drive path, which begins every path of the walk
};

// Where a walk may hand a sub-directory to another worker instead of entering
// it, and the descriptors the workers of one walk share.
class WorkSharing
{
public:
    virtual ~WorkSharing() = default;
    virtual bool wantsWork() const = 0;
    // Takes `dir` for another worker. Its descriptor may be given back before
    // a worker takes it: that worker opens it again from the root.
    virtual void share(QByteArray path, OpenDirectory dir) = 0;
    virtual WalkRoot root() const = 0;
    // The process has no descriptor left: closes those of the directories
    // waiting for a worker, and takes no more work until they are taken.
    virtual void giveBackDescriptors() = 0;
    // Takes the one token that lets a worker run alone: waits, holding no
    // descriptor, until no other worker holds the token and every other
    // worker is idle or waiting for it, then lets this one go on alone until
    // it calls goOnTogether(). Returns false, with nothing more to call, when
    // the walk was stopped meanwhile.
    virtual bool waitToRunAlone() = 0;
    virtual void goOnTogether() = 0;
};

} // namespace scan::detail
