// SPDX-License-Identifier: GPL-3.0-or-later
// What a running survey and the thread that watches it share: a stop request
// and the latest entry reached. The watcher asks for the entry at its own
// pace (e.g. every 30 ms); the walk's workers check one flag per entry and post
// the path only when asked, so that they never pay for a string or a lock per entry.
#pragma once

#include <QByteArray>
#include <QMutex>

#include <atomic>
#include <cstdint>
#include <optional>

namespace survey {

class SurveyControl
{
public:
    // Watcher side.
    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    void requestProgress() { m_progressWanted.store(true, std::memory_order_relaxed); }
    struct Progress {
        QByteArray drivePath; // the entry just collected
        std::int64_t entries = 0; // entries collected so far
    };
    // What the walk posted since the last call, if anything.
    std::optional<Progress> takeProgress()
    {
        QMutexLocker lock(&m_mutex);
        std::optional<Progress> posted = std::move(m_posted);
        m_posted.reset();
        return posted;
    }

    // Walk side.
    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    bool progressWanted() const { return m_progressWanted.load(std::memory_order_relaxed); }
    // Any worker may post; when several see the request at once, the first
    // one answers it and the others go on without taking the lock.
    void postProgress(QByteArray drivePath, std::int64_t entries)
    {
        if (!m_progressWanted.exchange(false, std::memory_order_relaxed))
            return;
        QMutexLocker lock(&m_mutex);
        m_posted = Progress{std::move(drivePath), entries};
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_progressWanted{false};
    QMutex m_mutex;
    std::optional<Progress> m_posted;
};

} // namespace survey
