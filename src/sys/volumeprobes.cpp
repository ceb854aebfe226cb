// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/volumeprobes.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace sys::detail {

namespace {

// One round's answers, shared by the caller and its helper threads.
struct Round {
    // Guards `done` and `remaining`, which the helpers update while the caller waits.
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<bool> done;
    qsizetype remaining = 0;
};

} // namespace

QList<bool> runProbes(const VolumeBoundary &boundary, VolumeProbe kind, const QList<QByteArray> &mountPoints,
                      const QList<std::function<void()>> &probes, std::chrono::milliseconds limit)
{
    // Shared ownership keeps the round alive for helpers that finish after the caller has left.
    auto round = std::make_shared<Round>();
    round->done.assign(size_t(probes.size()), false);
    for (qsizetype i = 0; i < probes.size(); ++i) {
        // A refused claim is not counted in `remaining`, so it costs no waiting and its answer
        // stays false.
        if (!boundary.claimProbe(kind, mountPoints[i]))
            continue; // an earlier probe still waits on this volume
        {
            const std::lock_guard lock(round->mutex);
            // Counted before the thread starts, so that a quick helper cannot decrement first.
            ++round->remaining;
        }
        // Everything is captured by value, because the caller's arguments may be gone when a slow
        // probe returns.
        auto work = [boundary, round, i, kind, mountPoint = mountPoints[i], probe = probes[i]] {
            probe();
            // The claim is released before the answer is published, so a caller that sees the
            // answer can probe again.
            boundary.clearProbe(kind, mountPoint);
            const std::lock_guard lock(round->mutex);
            round->done[size_t(i)] = true;
            --round->remaining;
            round->ended.notify_all();
        };
        try {
            std::thread(work).detach();
        } catch (const std::system_error &) {
            work(); // no thread to spare: ask directly
        }
    }
    std::unique_lock lock(round->mutex);
    round->ended.wait_for(lock, limit, [&] { return round->remaining == 0; });
    QList<bool> answered;
    // Still under the lock: a probe ending later keeps its false here, and its result must not be
    // read.
    for (const bool done : round->done)
        answered.append(done);
    return answered;
}

} // namespace sys::detail
