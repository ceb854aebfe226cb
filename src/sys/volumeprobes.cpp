// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/volumeprobes.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace sys::detail {

namespace {

// The probes that have not ended, by kind and mount point. Helper threads
// left behind may end after the program has begun to exit: the table is
// made once and never destroyed.
struct Pending {
    std::mutex mutex;
    std::set<std::pair<VolumeProbe, QByteArray>> probes;
};

Pending &pending()
{
    static Pending *const table = new Pending; // never destroyed, see above
    return *table;
}

bool claim(VolumeProbe kind, const QByteArray &mountPoint)
{
    const std::lock_guard lock(pending().mutex);
    return pending().probes.insert({kind, mountPoint}).second;
}

void release(VolumeProbe kind, const QByteArray &mountPoint)
{
    const std::lock_guard lock(pending().mutex);
    pending().probes.erase({kind, mountPoint});
}

// One round's answers, shared by the caller and its helper threads.
struct Round {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<bool> done;
    qsizetype remaining = 0;
};

} // namespace

QList<bool> runProbes(VolumeProbe kind, const QList<QByteArray> &mountPoints,
                      const QList<std::function<void()>> &probes, std::chrono::milliseconds limit)
{
    auto round = std::make_shared<Round>();
    round->done.assign(size_t(probes.size()), false);
    for (qsizetype i = 0; i < probes.size(); ++i) {
        if (!claim(kind, mountPoints[i]))
            continue; // an earlier probe still waits on this volume
        {
            const std::lock_guard lock(round->mutex);
            ++round->remaining;
        }
        auto work = [round, i, kind, mountPoint = mountPoints[i], probe = probes[i]] {
            probe();
            release(kind, mountPoint);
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
    for (const bool done : round->done)
        answered.append(done);
    return answered;
}

} // namespace sys::detail
