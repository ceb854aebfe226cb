// SPDX-License-Identifier: GPL-3.0-or-later
// Writing to standard output and standard error in the locale's encoding;
// errors are one line, prefixed with the program's name.
#pragma once

#include <QByteArray>
#include <QString>

namespace cli {

void printLine(const QString &text);
void printBytesLine(const QByteArray &bytes);
void printError(const QString &message);

} // namespace cli
