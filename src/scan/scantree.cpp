// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/scantree.h"

#include "scan/treewalk.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace scan {

namespace {

constexpr int MaximumThreads = 8;

// A directory waiting for a worker, opened by the worker that met it (its
// descriptor may have been given back since).
struct QueuedDirectory {
    QByteArray path;
    detail::OpenDirectory dir;
};

// The one queue of directories the workers share. A worker hands over a
// sub-directory only while the queue is short (one atomic read per
// sub-directory, no lock), and otherwise enters it itself.
//
// Each queued directory keeps its descriptor, so that the worker that takes
// it needs no system call to reach it. When the process runs out of
// descriptors, the queued directories give theirs back and the queue takes
// no more work until they are taken; a worker that still finds none waits,
// holding none, until it can run alone. Idle workers start nothing new
// while one waits, so the waiting worker gets the descriptors the others
// give back as they finish.
class WorkQueue : public detail::WorkSharing
{
public:
    WorkQueue(int capacity, std::atomic<bool> &stop, detail::OpenDirectory start, const QByteArray &path)
        : m_capacity(capacity), m_room(capacity), m_stop(stop), m_rootPathLength(path.size())
    {
        // The root costs one descriptor for the whole walk; without it
        // (none to be had), nothing is given back.
        m_root = std::move(sys::openDirectoryAt(start.fd.get(), ".").fd);
        m_waiting.push_back({path, std::move(start)});
        m_size.store(1, std::memory_order_relaxed);
    }

    bool wantsWork() const override
    {
        return m_size.load(std::memory_order_relaxed) < m_room.load(std::memory_order_relaxed);
    }

    void share(QByteArray path, detail::OpenDirectory dir) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_waiting.push_back({std::move(path), std::move(dir)});
            m_size.store(int(m_waiting.size()), std::memory_order_relaxed);
        }
        m_changed.notify_one();
    }

    detail::WalkRoot root() const override { return {m_root.get(), m_rootPathLength}; }

    void giveBackDescriptors() override
    {
        if (!m_root.isOpen())
            return; // nothing could open them again
        const std::lock_guard lock(m_mutex);
        for (QueuedDirectory &queued : m_waiting)
            queued.dir.fd.reset();
        m_room.store(0, std::memory_order_relaxed);
    }

    bool waitToRunAlone() override
    {
        std::unique_lock lock(m_mutex);
        ++m_parked;
        ++m_short;
        m_room.store(0, std::memory_order_relaxed);
        m_changed.notify_all(); // another waiting worker may be the only one left now
        m_changed.wait(lock, [&] { return m_stop.load() || m_parked == m_busy; });
        --m_parked;
        if (m_stop.load()) {
            --m_short;
            return false;
        }
        return true;
    }

    void goOnTogether() override
    {
        {
            const std::lock_guard lock(m_mutex);
            --m_short;
            shareAgainWhenClear();
        }
        m_changed.notify_all();
    }

    // Hands out the next directory; `finishedOne` when the worker is done
    // with the one it took before. False once every worker is idle with
    // nothing queued, or the walk was stopped.
    bool take(QueuedDirectory &next, bool finishedOne)
    {
        std::unique_lock lock(m_mutex);
        if (finishedOne) {
            --m_busy;
            if (m_parked > 0)
                m_changed.notify_all();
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

    void stopAll()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop.store(true);
        }
        m_changed.notify_all();
    }

private:
    // Once the directories that gave their descriptors back are all taken and
    // no worker waits for one, the queue takes work again: when a worker
    // takes the last one, or finishes a directory with none queued.
    void shareAgainWhenClear()
    {
        if (m_waiting.empty() && m_short == 0)
            m_room.store(m_capacity, std::memory_order_relaxed);
    }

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
    int m_parked = 0; // of them, waiting to run alone
    int m_short = 0; // of them, waiting to run alone or running alone
};

// One worker: takes directories until the queue runs dry, walking each with
// its own walk state and visitor. A visit that ends the walk, or throws,
// stops every worker.
void work(WorkQueue &queue, detail::TreeWalk &walk, std::exception_ptr &failure)
{
    try {
        QueuedDirectory next;
        bool finishedOne = false;
        while (queue.take(next, finishedOne)) {
            QueuedDirectory current = std::move(next);
            if (walk.walk(current.path, std::move(current.dir)) == Visit::StopWalk) {
                queue.stopAll();
                return;
            }
            finishedOne = true;
        }
    } catch (...) {
        failure = std::current_exception();
        queue.stopAll();
    }
}

} // namespace

int defaultWalkThreads()
{
    const int cores = std::max(int(std::thread::hardware_concurrency()), 1);
    return std::min(2 * cores, MaximumThreads);
}

void ScanTree(const WalkStart &start, const WalkOptions &options, const TMakeVisitor &makeVisitor)
{
    const int threads = std::max(options.threads, 1);
    std::vector<Visitor> visitors;
    visitors.reserve(std::size_t(threads));
    for (int worker = 0; worker < threads; ++worker)
        visitors.push_back(makeVisitor(worker));

    std::optional<detail::OpenDirectory> first = detail::openStartAt(start, options.mask, visitors[0].unlisted);
    if (!first)
        return;
    // The queue holds two directories per worker (one open file each) when
    // there is someone to share with; a lone worker never hands work over.
    std::atomic<bool> stop{false};
    WorkQueue queue(threads > 1 ? 2 * threads : 0, stop, std::move(*first), start.visitPath());
    const detail::WalkSettings settings{options.mask, options.recurse, sys::Stamps::Read,
                                        sys::openDirectoryBudget(threads), options.statRequests};
    std::vector<std::unique_ptr<detail::TreeWalk>> walks;
    walks.reserve(visitors.size());
    for (const Visitor &visitor : visitors)
        walks.push_back(std::make_unique<detail::TreeWalk>(settings, visitor.visit, visitor.unlisted, &stop, &queue));

    std::vector<std::exception_ptr> failures(walks.size());
    std::vector<std::thread> pool;
    pool.reserve(walks.size());
    for (std::size_t worker = 1; worker < walks.size(); ++worker) {
        try {
            pool.emplace_back(work, std::ref(queue), std::ref(*walks[worker]), std::ref(failures[worker]));
        } catch (const std::system_error &) {
            break; // no thread to be had: the workers already started share the walk
        }
    }
    work(queue, *walks[0], failures[0]);
    for (std::thread &thread : pool)
        thread.join();
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace scan
