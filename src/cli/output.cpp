// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cli {

namespace {

// The reason of the first write to standard output that failed (an errno),
// kept because later calls may change errno before the output is closed.
int firstWriteFailure = 0;

void noteWriteFailure()
{
    if (firstWriteFailure == 0)
        firstWriteFailure = errno != 0 ? errno : EIO;
}

void writeOut(const QByteArray &bytes)
{
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        noteWriteFailure();
}

} // namespace

void holdClosedStandardStreams()
{
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (fcntl(stream, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDONLY); // the lowest free number: this one
    }
}

void printLine(const QString &text)
{
    printBytesLine(text.toLocal8Bit());
}

void printBytesLine(const QByteArray &bytes)
{
    writeOut(bytes + '\n');
}

void printText(const QString &text)
{
    writeOut(text.toLocal8Bit());
}

void printError(const QString &message)
{
    // What went to standard output before the error comes first on a shared terminal.
    errno = 0;
    if (std::fflush(stdout) != 0)
        noteWriteFailure();
    std::fprintf(stderr, "folvik: %s\n", message.toLocal8Bit().constData());
}

int closeStandardOutput(int status)
{
    // Output written straight to stdout by other code shows only in its error flag.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!flushed)
        noteWriteFailure();
    errno = 0;
    if (std::fclose(stdout) != 0 && flushed)
        noteWriteFailure();
    if (firstWriteFailure == 0)
        return status;
    std::fprintf(stderr, "folvik: write error: %s\n", std::strerror(firstWriteFailure));
    return OutputFailed;
}

} // namespace cli
