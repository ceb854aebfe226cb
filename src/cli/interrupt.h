// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C during a command: SIGINT sets a flag that the program checks, so
// that it stops its child processes and ends cleanly (nothing half printed)
// instead of dying. No
// system call is restarted after it (no SA_RESTART): the program's wait for
// the survey's process (poll) wakes at once to act on it.
#pragma once

#include <atomic>

#include <sys/types.h>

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

    // In the survey's own process, for the rest of its life: SIGTERM sent by
    // the program (its stop request) sets the flag, and the system calls it
    // interrupts are restarted, so that a walk never takes one for a failure
    // of its volume. A SIGTERM from anyone else, and SIGINT, end the child
    // as they do by default: it runs in a process group of its own
    // (childprocess.h), so they are not the user's Ctrl+C, and the program
    // reports a survey that ended without a result.
    static void catchInSurveyProcess(pid_t program);

    // In any child process: SIGINT handled by default again, as the child
    // inherited the program's handler.
    static void restoreInterruptInChild();
};

} // namespace cli
