// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/detached.h"

#include <system_error>
#include <thread>

namespace sys {

void runDetached(std::function<void()> work)
{
    try {
        std::thread(work).detach();
    } catch (const std::system_error &) {
        work(); // no thread to spare: run it here
    }
}

} // namespace sys
