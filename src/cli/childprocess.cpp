// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/childprocess.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace cli {

namespace {

// Where a child keeps its pipe.
constexpr int PipeInChild = 3;

QString systemText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// Gives the child /dev/null for its standard streams and closes every other
// descriptor but the pipe (moved to PipeInChild): a process left behind must
// not hold the caller's output open, since a shell's $(...) reads until
// every writer is gone.
int keepOnlyThePipe(int pipeFd)
{
    const int pipeCopy = fcntl(pipeFd, F_DUPFD, PipeInChild); // clear of 0 to 2, whatever was closed
    const int null = open("/dev/null", O_RDWR);
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        dup2(null, stream);
    if (pipeCopy != PipeInChild)
        dup2(pipeCopy, PipeInChild);
    close_range(PipeInChild + 1, ~0U, 0);
    return PipeInChild;
}

[[noreturn]] void beTheChild(const ChildLife &life, int pipeFd, pid_t program, const sigset_t &signalMask)
{
    setpgid(0, 0); // out of the terminal's process group: its Ctrl+C is the program's
    prctl(PR_SET_PDEATHSIG, SIGKILL); // killed with the program, should the program itself be killed
    if (getppid() != program)
        _exit(ChildProgramGone);
    try {
        life(keepOnlyThePipe(pipeFd), signalMask);
    } catch (...) {
        // Never unwound any further: the frames below are the program's,
        // copied by fork, and would go on running its code in the child.
        std::abort();
    }
    _exit(0);
}

} // namespace

std::variant<StartedChild, QString> startChild(const ChildLife &life)
{
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0)
        return QStringLiteral("its pipe could not be made (%1)").arg(systemText(errno));
    // SIGTERM is held back until the child catches it: the program may ask
    // it to stop (SIGINT came already) before it has had time to listen.
    sigset_t terminate;
    sigset_t previousMask;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &terminate, &previousMask);
    const pid_t program = getpid();
    const pid_t child = fork();
    const int forkError = errno;
    if (child == 0) {
        ::close(ends[0]);
        beTheChild(life, ends[1], program, previousMask);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return QStringLiteral("its process could not be started (%1)").arg(systemText(forkError));
    }
    // Also here, so that the group exists before the program may signal it.
    setpgid(child, child);
    return StartedChild{child, ends[0]};
}

void sendAll(int fd, const QByteArray &bytes)
{
    const char *next = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            _exit(ChildCannotSend);
        next += written;
        left -= std::size_t(written);
    }
}

QString endOfChild(pid_t reaped, int status)
{
    if (reaped < 0)
        return QStringLiteral("its process could not be waited for (%1)").arg(systemText(errno));
    if (WIFSIGNALED(status))
        return QStringLiteral("its process was killed by signal %1 (%2)")
            .arg(WTERMSIG(status))
            .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return QStringLiteral("its process failed with status %1").arg(WEXITSTATUS(status));
    return QStringLiteral("its process sent none");
}

} // namespace cli
