// SPDX-License-Identifier: GPL-3.0-or-later
// A folder shown as one more drive, for the tests that run the command line
// as a child process: FOLVIK_TEST_DRIVE="T:/absolute/folder" shows that
// folder as drive T: on the machine the program runs on (sys/machine.h).
#pragma once

#include "sys/machine.h"

#include <QString>

#include <optional>

inline constexpr const char *TestDriveVariable = "FOLVIK_TEST_DRIVE";

// Adds the drive the variable names, if set, to the machine's folders shown;
// returns the reason a value set is unusable (which then changes nothing).
std::optional<QString> addTestDrive(sys::Machine &machine);
