// SPDX-License-Identifier: GPL-3.0-or-later
// Work that may never come back (a request to a volume that stopped
// answering) runs on a thread nobody joins: the program goes on without it,
// and the kernel ends the thread whenever the volume answers.
#pragma once

#include <functional>

namespace sys {

// Runs `work` on a detached thread, or on this one when no thread can be started.
void runDetached(std::function<void()> work);

} // namespace sys
