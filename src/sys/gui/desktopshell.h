// SPDX-License-Identifier: GPL-3.0-or-later
// Opening files with the desktop's default program, through xdg-open.
#pragma once

#include "sys/shell.h"

namespace sys::gui {

class DesktopShell : public Shell
{
public:
    // Starts xdg-open with the path as its one argument (the path's bytes as
    // they are, so names that are not UTF-8 open too), without a shell, in
    // the working directory given, and does not wait for it.
    bool open(const QByteArray &hostPath, const QByteArray &workingDirectory) override;
};

} // namespace sys::gui
