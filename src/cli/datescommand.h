// SPDX-License-Identifier: GPL-3.0-or-later
// --dates FILE...: each file's created, modified and last-accessed lines,
// exactly as the window shows them for the selected file; with --json, one
// JSON object per file and line, the stamps also in ISO 8601.
#pragma once

#include "cli/arguments.h"
#include "cli/exitstatus.h"
#include "sys/drives.h"
#include "sys/localeformats.h"
#include "sys/volumerequest.h"

#include <QByteArray>
#include <QList>

namespace cli {

// Prints the lines (or the JSON) of every file it can; a file not found, a
// folder, a path on no drive or a volume that does not answer gets one line
// on standard error and makes the status BadArguments. Each file is looked up
// once, under the volume's time limit, up to 64 files of a drive in one request.
// The dates are shown in `formats`.
ExitStatus printDates(const sys::DriveTable &drives, const QList<QByteArray> &files, VerifyOutput output,
                      const sys::DateFormats &formats, const sys::VolumeBoundary &boundary);

} // namespace cli
