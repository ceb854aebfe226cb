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

enum class Restart { No, Yes };

struct sigaction settingTheFlag(Restart restart)
{
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = restart == Restart::Yes ? SA_RESTART : 0;
    return action;
}

} // namespace

InterruptCatcher::InterruptCatcher()
{
    interruptedFlag.store(false);
    // A blocking call returns EINTR, so that its caller looks at the flag at once.
    const struct sigaction action = settingTheFlag(Restart::No);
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

void InterruptCatcher::catchInSurveyProcess()
{
    const struct sigaction action = settingTheFlag(Restart::Yes);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace cli
