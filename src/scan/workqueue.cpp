// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/workqueue.h"

namespace scan::detail {

WorkQueue::WorkQueue(int capacity, std::atomic<bool> &stop, OpenDirectory start, const QByteArray &path)
    : m_capacity(capacity), m_room(capacity), m_stop(stop), m_rootPathLength(path.size())
{
    // The root costs one descriptor for the whole walk; without it (none to
    // be had), nothing is given back.
    m_root = std::move(sys::openDirectoryAt(start.fd.get(), ".").fd);
    m_waiting.push_back({path, std::move(start)});
    m_size.store(1, std::memory_order_relaxed);
}

bool WorkQueue::wantsWork() const
{
    return m_size.load(std::memory_order_relaxed) < m_room.load(std::memory_order_relaxed);
}

void WorkQueue::share(QByteArray path, OpenDirectory dir)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back({std::move(path), std::move(dir)});
        m_size.store(int(m_waiting.size()), std::memory_order_relaxed);
    }
    m_changed.notify_one();
}

void WorkQueue::giveBackDescriptors()
{
    if (!m_root.isOpen())
        return; // nothing could open them again
    const std::lock_guard lock(m_mutex);
    for (QueuedDirectory &queued : m_waiting)
        queued.dir.fd.reset();
    m_room.store(0, std::memory_order_relaxed);
}

// The first starved worker takes the token; while one holds it, the others
// wait for it, holding no descriptor. The holder goes on once every other
// worker with a directory waits for the token too, or has finished its
// directory: then it alone holds descriptors.
bool WorkQueue::waitToRunAlone()
{
    std::unique_lock lock(m_mutex);
    ++m_short;
    ++m_waitingForToken;
    m_room.store(0, std::memory_order_relaxed);
    m_changed.notify_all(); // the holder may be waiting for this worker to hold nothing
    m_changed.wait(lock, [&] { return m_stop.load() || !m_tokenTaken; });
    --m_waitingForToken;
    if (m_stop.load()) {
        --m_short;
        return false;
    }
    m_tokenTaken = true;
    m_changed.wait(lock, [&] { return m_stop.load() || m_busy - 1 == m_waitingForToken; });
    if (!m_stop.load())
        return true;
    m_tokenTaken = false;
    --m_short;
    m_changed.notify_all();
    return false;
}

void WorkQueue::goOnTogether()
{
    {
        const std::lock_guard lock(m_mutex);
        m_tokenTaken = false;
        --m_short;
        shareAgainWhenClear();
    }
    m_changed.notify_all();
}

bool WorkQueue::take(QueuedDirectory &next, bool finishedOne)
{
    std::unique_lock lock(m_mutex);
    if (finishedOne) {
        --m_busy;
        if (m_short > 0)
            m_changed.notify_all(); // the token's holder may be the only one left now
        shareAgainWhenClear();
    }
    m_changed.wait(lock, [&] { return m_stop.load() || m_busy == 0 || (!m_waiting.empty() && m_short == 0); });
    if (m_waiting.empty() || m_stop.load()) {
        m_changed.notify_all();
        return false;
    }
    next = std::move(m_waiting.back());
    m_waiting.pop_back();
    m_size.store(int(m_waiting.size()), std::memory_order_relaxed);
    shareAgainWhenClear();
    ++m_busy;
    return true;
}

void WorkQueue::stopAll()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop.store(true);
    }
    m_changed.notify_all();
}

// Once the directories that gave their descriptors back are all taken and no
// worker is short of descriptors, the queue takes work again: when a worker
// takes the last one, or finishes a directory with none queued.
void WorkQueue::shareAgainWhenClear()
{
    if (m_waiting.empty() && m_short == 0)
        m_room.store(m_capacity, std::memory_order_relaxed);
}

} // namespace scan::detail
