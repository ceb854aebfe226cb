// SPDX-License-Identifier: GPL-3.0-or-later
// --verify [DRIVE-OR-PATH]: the Verify survey of a whole drive, printed as one
// line (with --details, the most frequent dates and the counts; with --json,
// the whole survey as one JSON object).
#pragma once

#include "cli/arguments.h"
#include "cli/exitstatus.h"

#include <QByteArray>

#include <optional>

namespace cli {

ExitStatus verify(const std::optional<QByteArray> &driveOrPath, VerifyOutput output);

} // namespace cli
