// SPDX-License-Identifier: GPL-3.0-or-later
// --verify [DRIVE-OR-PATH]: the Verify survey of a whole drive, printed as its
// result lines (with --details, the ranked dates and the counts; with --json,
// the whole report as one JSON object).
#pragma once

#include "cli/arguments.h"
#include "cli/exitstatus.h"
#include "sys/drives.h"
#include "sys/localeformats.h"
#include "sys/volumerequest.h"

#include <QByteArray>

#include <functional>
#include <optional>

namespace cli {

// Called just before the survey starts, once Ctrl+C is caught: a seam for a
// caller that needs to act at that point. The program itself passes none.
using BeforeSurvey = std::function<void()>;

// `drives`: the table the operand is placed in and the drive walked with;
// `formats`: those of the dates the survey counts and the report shows.
// `boundary`: what the operand's volume is asked through.
ExitStatus verify(const sys::DriveTable &drives, const std::optional<QByteArray> &driveOrPath, VerifyOutput output,
                  const sys::DateFormats &formats, const sys::VolumeBoundary &boundary,
                  const BeforeSurvey &beforeSurvey = {});

} // namespace cli
