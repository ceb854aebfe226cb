// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/gui/desktopshell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char **environ;

namespace sys::gui {

namespace {

// Reaps the opener in the background so that it leaves no zombie: a helper
// process starts it and ends at once, and the opener is adopted by init. The
// helper enters the working directory, so that this process never does.
bool spawnDetached(const char *program, const char *argument, const char *workingDirectory)
{
    const pid_t helper = fork();
    if (helper < 0)
        return false;
    if (helper == 0) {
        if (chdir(workingDirectory) != 0)
            _exit(1);
        pid_t opener = 0;
        char *argv[] = {const_cast<char *>(program), const_cast<char *>(argument), nullptr};
        const int result = posix_spawnp(&opener, program, nullptr, nullptr, argv, environ);
        _exit(result == 0 ? 0 : 1);
    }
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = waitpid(helper, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    return reaped == helper && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool DesktopShell::open(const QByteArray &hostPath, const QByteArray &workingDirectory)
{
    if (hostPath.isEmpty())
        return false;
    return spawnDetached("xdg-open", hostPath.constData(),
                         workingDirectory.isEmpty() ? "/" : workingDirectory.constData());
}

} // namespace sys::gui
