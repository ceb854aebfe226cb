// SPDX-License-Identifier: GPL-3.0-or-later
// Writing to standard output and standard error in the locale's encoding;
// errors are one line, prefixed with the program's name. Standard output is
// checked as the good command-line tools check it: a write that fails (a full
// disk, a closed descriptor) is said on standard error and fails the command,
// never lost in silence.
#pragma once

#include "cli/exitstatus.h"

#include <QByteArray>
#include <QString>

namespace cli {

// A standard stream the program was started without (">&-") is held by
// /dev/null opened for reading until the end, so that no file the program
// opens takes its number: a write to it then fails as it should, with
// "Bad file descriptor", rather than landing in that file. Call first.
void holdClosedStandardStreams();

void printLine(const QString &text);
void printBytesLine(const QByteArray &bytes);
// Text as it is, with the line ends it holds.
void printText(const QString &text);
void printError(const QString &message);

// Flushes and closes standard output. When anything written to it was lost,
// says "write error: <reason>" on standard error and returns OutputFailed;
// otherwise returns `status`. Nothing may be printed after it.
int closeStandardOutput(int status);

} // namespace cli
