// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/output.h"

#include <cstdio>

namespace cli {

void printLine(const QString &text)
{
    printBytesLine(text.toLocal8Bit());
}

void printBytesLine(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

void printError(const QString &message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "folvik: %s\n", message.toLocal8Bit().constData());
}

} // namespace cli
