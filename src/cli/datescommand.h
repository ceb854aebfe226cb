// SPDX-License-Identifier: GPL-3.0-or-later
// --dates FILE...: each file's created, modified and last-accessed lines,
// exactly as the window shows them for the selected file.
#pragma once

#include "cli/exitstatus.h"

#include <QByteArray>
#include <QList>

namespace cli {

// Prints the lines of every file it can; a file not found, a folder or a path
// on no drive gets one line on standard error and makes the status BadArguments.
ExitStatus printDates(const QList<QByteArray> &files);

} // namespace cli
