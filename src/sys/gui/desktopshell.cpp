// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/gui/desktopshell.h"

#include "sys/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

extern char **environ;

namespace sys::gui {

namespace {

// How the helper process ends: the opener's own exit status (0 to 4 for
// xdg-open), or one of these for what happened before or instead.
constexpr int StillRunning = 0; // the opener has found a program: a success
constexpr int OpenerFailed = 124; // it ended by a signal, or with a status of its own
constexpr int FolderRefused = 125;
constexpr int CannotStart = 126;
constexpr int NotInstalled = 127;
constexpr int OpenerNoSuchFile = 2;

constexpr long PollNanoseconds = 10'000'000;

long long nowNanoseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// In the helper process (only async-signal-safe calls: it was forked from a
// threaded program): the opener's exit status as the helper's, or
// StillRunning when it has not ended within the wait.
int verdictOf(pid_t opener)
{
    const long long deadline =
        nowNanoseconds() + std::chrono::duration_cast<std::chrono::nanoseconds>(OpenerVerdictWait).count();
    while (nowNanoseconds() < deadline) {
        int status = 0;
        const pid_t ended = waitpid(opener, &status, WNOHANG);
        if (ended == opener)
            return WIFEXITED(status) && WEXITSTATUS(status) < OpenerFailed ? WEXITSTATUS(status) : OpenerFailed;
        if (ended < 0 && errno != EINTR)
            return OpenerFailed;
        const timespec pause = {0, PollNanoseconds};
        nanosleep(&pause, nullptr);
    }
    return StillRunning;
}

// A helper process starts the opener, waits a moment for its verdict and
// ends; an opener still running then is adopted by init, so that it leaves no
// zombie. The helper enters the working directory, so that this process never does.
// The opener's output and error output go to `log`, a file: never this
// program's standard error, and never a pipe, which a program the opener
// starts would inherit and die of (SIGPIPE) once nobody reads it.
[[noreturn]] void beTheHelper(const char *program, const char *argument, const char *workingDirectory, int log)
{
    if (chdir(workingDirectory) != 0)
        _exit(FolderRefused);
    pid_t opener = 0;
    char *argv[] = {const_cast<char *>(program), const_cast<char *>(argument), nullptr};
    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_addopen(&streams, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&streams, log, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&streams, log, STDERR_FILENO);
    const int result = posix_spawnp(&opener, program, &streams, nullptr, argv, environ);
    if (result != 0)
        _exit(result == ENOENT ? NotInstalled : CannotStart);
    _exit(verdictOf(opener));
}

// The helper's exit status, or -1 with errno set when it could not be run.
int runHelper(const char *program, const char *argument, const char *workingDirectory, int log)
{
    const pid_t helper = fork();
    if (helper < 0)
        return -1;
    if (helper == 0)
        beTheHelper(program, argument, workingDirectory, log);
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = waitpid(helper, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped != helper)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : OpenerFailed;
}

// The Win32 code for how the opener ended; 0 when it opened the file.
int win32CodeOf(int helperStatus)
{
    switch (helperStatus) {
    case StillRunning:
        return 0;
    case OpenerNoSuchFile:
        return win32::FileNotFound;
    case FolderRefused:
        return win32::PathNotFound;
    default:
        return win32::NoAssociation;
    }
}

// The opener's log, made empty for each opening; /dev/null when it cannot be written.
int openLog()
{
    const QString path = openerLogPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int log = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return log >= 0 ? log : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

} // namespace

QString openerLogPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/folvik/opener.log");
}

void DesktopShell::open(const QByteArray &hostPath, const QByteArray &workingDirectory)
{
    const FilePlace file{{}, hostPath};
    if (hostPath.isEmpty())
        throw ioError(win32::FileNotFound, Operation::OpenWithApplication, file);
    const int log = openLog();
    const int status = runHelper("xdg-open", hostPath.constData(),
                                 workingDirectory.isEmpty() ? "/" : workingDirectory.constData(), log);
    const int error = errno;
    if (log >= 0)
        close(log);
    if (status < 0) {
        throw ioErrorFromErrno(error, Operation::OpenWithApplication, file);
    }
    if (const int code = win32CodeOf(status); code != 0)
        throw ioError(code, Operation::OpenWithApplication, file);
}

} // namespace sys::gui
