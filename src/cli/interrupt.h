// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C during a walk: SIGINT sets a flag that the walk checks, so that it
// ends cleanly (folders closed, nothing half printed) instead of dying.
#pragma once

#include <atomic>

namespace cli {

// Catches SIGINT while it lives and restores the previous handling after.
class InterruptCatcher
{
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher &) = delete;
    InterruptCatcher &operator=(const InterruptCatcher &) = delete;

    // Set once SIGINT has arrived.
    static const std::atomic<bool> &interrupted();
};

} // namespace cli
