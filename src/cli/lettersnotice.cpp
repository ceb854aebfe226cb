// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/lettersnotice.h"

#include "cli/output.h"
#include "sys/errortext.h"

#include <atomic>

namespace cli {

void sayLettersAreForThisRun(const sys::Failure &problem)
{
    static std::atomic<bool> said{false};
    // exchange sets the flag and returns its old value in one step, so threads calling at once
    // still print one notice.
    if (said.exchange(true))
        return;
    printError(
        QStringLiteral("drive letters are given for this run only: %1.").arg(sys::letterFileFailureText(problem)));
}

} // namespace cli
