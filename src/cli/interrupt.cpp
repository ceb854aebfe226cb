// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/interrupt.h"

#include <csignal>

#include <unistd.h>

namespace cli {

namespace {

std::atomic<bool> interruptedFlag{false};
struct sigaction previousAction = {};

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void onInterrupt(int)
{
    interruptedFlag.store(true);
}

// The program, in the survey's process: the one sender of a stop request.
std::atomic<pid_t> stopRequester{0};

static_assert(std::atomic<pid_t>::is_always_lock_free, "the sender is read in a signal handler");

// A SIGTERM from the program is its stop request; from anyone else it ends
// the process as SIGTERM does by default (sigaction, getpid and kill are
// safe in a handler).
extern "C" void onTermination(int number, siginfo_t *info, void *)
{
    if (info && info->si_pid == stopRequester.load()) {
        interruptedFlag.store(true);
        return;
    }
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(number, &byDefault, nullptr);
    kill(getpid(), number);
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

void InterruptCatcher::catchInSurveyProcess(pid_t program)
{
    stopRequester.store(program);
    struct sigaction action = {};
    action.sa_sigaction = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    restoreInterruptInChild();
}

void InterruptCatcher::restoreInterruptInChild()
{
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGINT, &byDefault, nullptr);
}

} // namespace cli
