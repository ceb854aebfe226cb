// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/volumesizeprocess.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace sys {

namespace {

// Asks for the sizes of many volumes at once, with one forked child per mount point that calls
// statfs and writes a SizeAnswer into a pipe. The parent starts the children first, then polls
// their pipes under one shared time limit and reads each pipe that has data or has closed. Sizes
// stand at the index of their mount point. At the end the pipes are closed and the children that
// gave no sign are killed.
struct SizeAnswer {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
};

// A pipe of -1 marks a child that could not be started: it is neither polled nor waited for, and
// its size stays empty.
struct Asking {
    pid_t child = -1;
    int pipe = -1;
};

// In the child of a process that may have threads: system calls only, no
// allocation, then _exit.
[[noreturn]] void answerInChild(const char *mountPoint, int out)
{
    struct statfs volume = {};
    if (statfs(mountPoint, &volume) != 0)
        _exit(1);
    const auto unit = std::uint64_t(volume.f_frsize ? volume.f_frsize : volume.f_bsize);
    const SizeAnswer answer{std::uint64_t(volume.f_blocks) * unit, std::uint64_t(volume.f_bavail) * unit};
    const bool written = write(out, &answer, sizeof answer) == ssize_t(sizeof answer);
    _exit(written ? 0 : 1);
}

Asking startAsking(const QByteArray &mountPoint)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        // A child left behind must not hold the program's output open: a
        // reader of the pipe would wait for it.
        for (const int fd : {ends[0], STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            close(fd);
        answerInChild(mountPoint.constData(), ends[1]);
    }
    // With the parent's write end closed, a child that exits without writing shows at once as end
    // of file instead of staying silent until the limit.
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        return {};
    }
    return {child, ends[0]};
}

std::optional<VolumeSize> readAnswer(int fd)
{
    SizeAnswer answer;
    // The record is small enough for a pipe to take it in one piece, so one read gets all of it;
    // end of file reads 0 bytes and gives no size.
    if (read(fd, &answer, sizeof answer) != ssize_t(sizeof answer))
        return std::nullopt;
    return VolumeSize{answer.total, answer.available};
}

} // namespace

QList<std::optional<VolumeSize>> volumeSizesInChildProcesses(const QList<QByteArray> &mountPoints,
                                                             std::chrono::milliseconds limit)
{
    std::vector<Asking> asking;
    for (const QByteArray &mountPoint : mountPoints)
        asking.push_back(startAsking(mountPoint));
    QList<std::optional<VolumeSize>> sizes(mountPoints.size());
    std::vector<bool> done(asking.size(), false);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        std::vector<pollfd> waiting;
        std::vector<size_t> which;
        for (size_t i = 0; i < asking.size(); ++i) {
            if (!done[i] && asking[i].pipe >= 0) {
                waiting.push_back({asking[i].pipe, POLLIN, 0});
                which.push_back(i);
            }
        }
        // The limit covers the whole loop, not each poll: with a limit of 1000 ms and 300 ms gone,
        // the next poll waits at most 700 ms.
        const qint64 left = limit.count() - clock.elapsed();
        if (waiting.empty() || left <= 0)
            break;
        // After an interrupted poll the revents are still the zeros set above, so nothing is read
        // and the loop polls again with the time left.
        if (poll(waiting.data(), waiting.size(), int(left)) < 0 && errno != EINTR)
            break;
        for (size_t k = 0; k < waiting.size(); ++k) {
            if (waiting[k].revents == 0)
                continue;
            const size_t i = which[k];
            sizes[qsizetype(i)] = readAnswer(asking[i].pipe); // an end without an answer: a failed look
            done[i] = true;
        }
    }
    for (size_t i = 0; i < asking.size(); ++i) {
        if (asking[i].pipe < 0)
            continue;
        close(asking[i].pipe);
        if (!done[i])
            kill(asking[i].child, SIGKILL); // left behind: it ends when its volume answers
        // A child whose pipe gave a sign is about to exit, so waiting for it is short. A killed
        // one may still be held in the kernel, so WNOHANG collects it only if it has already
        // ended.
        waitpid(asking[i].child, nullptr, done[i] ? 0 : WNOHANG);
    }
    return sizes;
}

} // namespace sys
