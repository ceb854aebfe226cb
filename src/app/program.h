// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program: the command line when the arguments ask for an action,
// the window otherwise (startmode.h tells which).
#pragma once

#include "cli/cli.h"
#include "sys/machine.h"

namespace app {

// Runs the program on `machine` (sys::thisMachine() for the installed
// program) and returns its exit status. `seams` reach the command line only;
// the installed program passes none.
int runProgram(int argc, char *argv[], const sys::Machine &machine, const cli::RunSeams &seams = {});

} // namespace app
