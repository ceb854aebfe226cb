// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/interrupt.h"

#include <csignal>

namespace cli {

namespace {

std::atomic<bool> interruptedFlag{false};
struct sigaction previousAction = {};

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void onInterrupt(int)
{
    interruptedFlag.store(true);
}

} // namespace

InterruptCatcher::InterruptCatcher()
{
    interruptedFlag.store(false);
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousAction);
}

InterruptCatcher::~InterruptCatcher()
{
    sigaction(SIGINT, &previousAction, nullptr);
}

const std::atomic<bool> &InterruptCatcher::interrupted()
{
    return interruptedFlag;
}

} // namespace cli
