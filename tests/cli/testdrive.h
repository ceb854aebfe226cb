// SPDX-License-Identifier: GPL-3.0-or-later
// A folder shown as one more drive, for the tests that run the command line
// as a child process: FOLVIK_TEST_DRIVE="T:/absolute/folder" adds drive T:
// with that folder as its root (replacing a drive of that letter).
#pragma once

#include <QString>

#include <optional>

inline constexpr const char *TestDriveVariable = "FOLVIK_TEST_DRIVE";

// Adds the drive the variable names, if set; returns the reason a value set
// is unusable (which then changes nothing).
std::optional<QString> addTestDrive();
