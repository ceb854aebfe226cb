// SPDX-License-Identifier: GPL-3.0-or-later
// The program without a window: command-line actions that run on
// QCoreApplication and print to standard output.
#pragma once

#include "cli/verifycommand.h"
#include "sys/drives.h"
#include "sys/machine.h"
#include "sys/volumerequest.h"

namespace cli {

// What a caller may add to the command line's run; the program adds nothing.
struct RunSeams {
    BeforeSurvey beforeSurvey; // see verifycommand.h
};

// Parses the command line, runs the action on `machine`, whose drives are
// `drives`,, asking its volumes
// through `boundary`, and returns the exit status (startmode.h tells which
// command
// lines are actions).
int run(int argc, char *argv[], const sys::Machine &machine, const sys::DriveTable &drives,
        const sys::VolumeBoundary &boundary, const RunSeams &seams = {});

} // namespace cli
