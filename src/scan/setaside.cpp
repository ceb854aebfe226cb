// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/setaside.h"

namespace scan::detail {

// Queues folders first in, first out; the front one is due once its stats need no more waiting, or
// when a fifth folder joins.
bool SetAsideFolders::oldestIsDue()
{
    return !m_folders.empty() && (m_folders.size() > Most || m_folders.front().level.stats.answered());
}

SetAsideFolder SetAsideFolders::takeOldest()
{
    // The queue must not be empty here: front() would be undefined.
    SetAsideFolder oldest = std::move(m_folders.front());
    m_folders.pop_front();
    return oldest;
}

void SetAsideFolders::closeAll()
{
    for (SetAsideFolder &folder : m_folders) {
        // Requests in flight name this descriptor, so they are answered before it closes; their
        // answers stay readable.
        folder.level.stats.settle();
        folder.fd.reset();
    }
}

void SetAsideFolders::dropRequests()
{
    for (SetAsideFolder &folder : m_folders)
        folder.level.stats.drop();
}

} // namespace scan::detail
