// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/scantree.h"

#include "scan/treewalk.h"
#include "scan/walkstart.h"
#include "scan/workqueue.h"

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

// One worker: takes directories until the queue runs dry, walking each with
// its own walk state and visitor. A visit that ends the walk, or throws,
// stops every worker.
void work(detail::WorkQueue &queue, detail::TreeWalk &walk, std::exception_ptr &failure)
{
    try {
        detail::QueuedDirectory next;
        bool finishedOne = false;
        while (queue.take(next, finishedOne)) {
            detail::QueuedDirectory current = std::move(next);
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
    detail::WorkQueue queue(threads > 1 ? 2 * threads : 0, stop, std::move(*first), start.visitPath());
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
