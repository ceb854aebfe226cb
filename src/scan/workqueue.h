// SPDX-License-Identifier: GPL-3.0-or-later
// The one queue of directories the workers of a parallel walk share. A worker
// hands over a sub-directory only while the queue is short (one atomic read
// per sub-directory, no lock), and otherwise enters it itself.
//
// Each queued directory keeps its descriptor, so that the worker that takes
// it needs no system call to reach it. When the process runs out of
// descriptors, the queued directories give theirs back and the queue takes
// no more work until they are taken. A worker that still finds none takes the
// queue's one token to run alone: the first starved worker gets it, the next
// ones wait for it, and its holder waits, holding no descriptor, until every
// other worker is idle or waiting for the token too. Idle workers start
// nothing new while a worker is short, so the holder gets the descriptors the
// others give back as they finish.
#pragma once

#include "scan/worksharing.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace scan::detail {

// A directory waiting for a worker, opened by the worker that met it (its
// descriptor may have been given back since).
struct QueuedDirectory {
    QByteArray path;
    OpenDirectory dir;
};

class WorkQueue : public WorkSharing
{
public:
    // `start`, known as `path`, is the first directory handed out; the root
    // is opened from it. `capacity` 0: a lone worker, nobody to share with.
    WorkQueue(int capacity, std::atomic<bool> &stop, OpenDirectory start, const QByteArray &path);

    bool wantsWork() const override;
    void share(QByteArray path, OpenDirectory dir) override;
    WalkRoot root() const override { return {m_root.get(), m_rootPathLength}; }
    void giveBackDescriptors() override;
    bool waitToRunAlone() override;
    void goOnTogether() override;

    // Hands out the next directory; `finishedOne` when the worker is done
    // with the one it took before. False once every worker is idle with
    // nothing queued, or the walk was stopped.
    bool take(QueuedDirectory &next, bool finishedOne);
    void stopAll();

private:
    void shareAgainWhenClear();

    const int m_capacity;
    std::atomic<int> m_room; // the capacity, or 0 while descriptors are short
    std::atomic<bool> &m_stop;
    sys::DirFd m_root;
    const qsizetype m_rootPathLength;
    std::atomic<int> m_size{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<QueuedDirectory> m_waiting; // taken from the back: the walk stays deep-first
    int m_busy = 0; // workers with a directory taken
    int m_waitingForToken = 0; // of them, holding no descriptor until they get the token
    bool m_tokenTaken = false; // a worker runs alone, or waits for the others to be idle
    int m_short = 0; // workers waiting for the token or holding it
};

} // namespace scan::detail
