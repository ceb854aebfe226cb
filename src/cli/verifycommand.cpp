// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/verifycommand.h"

#include "cli/operandpaths.h"
#include "cli/output.h"

namespace cli {

// The survey is not wired yet: --verify checks its drive and says so.
ExitStatus verify(const std::optional<QByteArray> &driveOrPath, VerifyOutput)
{
    const auto drive = driveToVerify(driveOrPath);
    if (const auto *refusal = std::get_if<Refusal>(&drive)) {
        printError(refusal->message);
        return BadArguments;
    }
    printError(QStringLiteral("--verify is not available in this build yet."));
    return BadArguments;
}

} // namespace cli
