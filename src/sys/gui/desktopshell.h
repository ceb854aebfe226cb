// SPDX-License-Identifier: GPL-3.0-or-later
// Opening files with the desktop's default program, through xdg-open.
#pragma once

#include "sys/shell.h"

#include <QString>

#include <chrono>

namespace sys::gui {

// How long the opener is given to say that it cannot open a file. xdg-open
// fails within a fraction of a second when no program takes the file; one
// still running by then has started a program and may wait for it to end,
// so it is left to run and counted as having opened the file.
inline constexpr std::chrono::milliseconds OpenerVerdictWait{1500};

// Where the opener's output and error output go (xdg-open's complaints, and
// whatever the program it starts writes there): a file in the user's cache
// folder, made empty at each opening.
QString openerLogPath();

class DesktopShell : public Shell
{
public:
    // Starts xdg-open with the path as its one argument (the path's bytes as
    // they are, so names that are not UTF-8 open too), without a shell, in
    // the working directory given, and waits at most OpenerVerdictWait for
    // its verdict: exit status 2 is "file not found", a missing xdg-open and
    // the other failures (3: no program for the file, 4: the program failed)
    // are "no application for the file". The opener is never waited for
    // beyond that, and leaves no zombie.
    void open(const QByteArray &hostPath, const QByteArray &workingDirectory) override;
};

} // namespace sys::gui
