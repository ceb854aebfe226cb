// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C during a walk: SIGINT sets a flag that the walk checks, so that it
// ends cleanly (folders closed, nothing half printed) instead of dying. No
// system call is restarted after it (no SA_RESTART): the program's wait for
// the survey's process (poll) wakes at once to act on it.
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

    // In the survey's own process, for the rest of its life: SIGINT and
    // SIGTERM (the program's stop request) set the flag, and the system calls
    // they interrupt are restarted, so that a walk never takes one for a
    // failure of its volume.
    static void catchInSurveyProcess();
};

} // namespace cli
