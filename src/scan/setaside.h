// SPDX-License-Identifier: GPL-3.0-or-later
// The folders a walker sets aside while the answers for their names come: a
// folder whose sub-directories are walked and whose other names' stats are
// still in flight waits here, its descriptor open, while the walker reads the
// next folders, so that neither the walker nor the kernel's workers wait for
// the other. At most a few wait, the oldest first; a folder whose descriptor
// had to be closed is opened again by its path when its turn comes.
#pragma once

#include "scan/descriptorcache.h"
#include "scan/walklevel.h"

#include <QByteArray>

#include <deque>

namespace scan::detail {

// The descriptor comes first so that it closes last: the level's requests,
// which name it, are answered before.
struct SetAsideFolder {
    CountedFd fd;
    WalkLevel level;
    QByteArray path; // its drive path, as its visits name it
};

class SetAsideFolders
{
public:
    // More would hold slots the folders being read need.
    static constexpr std::size_t Most = 4;

    bool empty() const { return m_folders.empty(); }
    SetAsideFolder &add(SetAsideFolder folder) { return m_folders.emplace_back(std::move(folder)); }
    // Whether the oldest folder is to be visited now: its answers have all
    // come, or too many folders wait.
    bool oldestIsDue();
    SetAsideFolder takeOldest();
    // Closes their descriptors once no request names them.
    void closeAll();
    // Waits for their requests and frees their slots (the ring is given up).
    void dropRequests();
    void clear() { m_folders.clear(); }

private:
    std::deque<SetAsideFolder> m_folders; // oldest first
};

} // namespace scan::detail
