// SPDX-License-Identifier: GPL-3.0-or-later
// A folder shown as one more drive, for the tests that run the program as a
// child process: FOLVIK_TEST_DRIVE="T:/absolute/folder" adds drive T: with
// that folder as its root (replacing a drive of that letter). It reads nothing
// the user could not read by its host path, and it is ignored in a process
// started with raised privileges (set-user-ID and the like).
#pragma once

#include <QString>

#include <optional>

namespace cli {

inline constexpr const char *TestDriveVariable = "FOLVIK_TEST_DRIVE";

// Adds the drive the variable names, if set; returns the reason a value set
// is unusable (which then changes nothing).
std::optional<QString> addTestDrive();

} // namespace cli
