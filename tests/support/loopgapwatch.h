// SPDX-License-Identifier: GPL-3.0-or-later
// The longest time between two turns of the event loop while it runs: a
// timer asks for a turn every 5 ms and records how late each one came. The
// window's freeze tests print it and fail only far above the goal (100 ms),
// since a loaded machine delays every turn a little.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace testsupport {

class LoopGapWatch
{
public:
    LoopGapWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceLast.restart()); });
        m_sinceLast.start();
        m_timer.start();
    }
    qint64 longestGapMs() const { return std::max(m_longest, m_sinceLast.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};

} // namespace testsupport
