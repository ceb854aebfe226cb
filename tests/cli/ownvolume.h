// SPDX-License-Identifier: GPL-3.0-or-later
// A volume of the program's own, to give the command line a drive that is
// really mounted: a tmpfs mounted, from the child-process modifier, in a
// mount namespace of the child's own (so that nothing else on the machine
// sees it), holding one file last read at a chosen instant. Needs root.
#pragma once

#include <QByteArray>
#include <QDateTime>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

class OwnVolume
{
public:
    // The exit status of a child that could not mount the volume.
    static constexpr int CannotMount = 125;

    // mountPoint must be an existing, empty folder.
    OwnVolume(const QByteArray &mountPoint, const QDateTime &lastRead) : m_mountPoint(mountPoint)
    {
        m_lastRead.tv_sec = lastRead.toSecsSinceEpoch();
        m_lastRead.tv_nsec = 0;
    }

    const QByteArray &mountPoint() const { return m_mountPoint; }

    // For QProcess::setChildProcessModifier: mounts the volume and writes its
    // file "read.txt" (only system calls: the child of a threaded process).
    std::function<void()> mountInChild() const
    {
        // Allocated here: the child may not allocate (a lock of another thread may be held).
        return [at = m_mountPoint, file = m_mountPoint + "/read.txt", lastRead = m_lastRead] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || mount("folvik-test", at.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
                _exit(CannotMount);
            const int fd = open(file.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            const timespec times[2] = {lastRead, lastRead};
            if (fd < 0 || close(fd) != 0 || utimensat(AT_FDCWD, file.constData(), times, 0) != 0)
                _exit(CannotMount);
        };
    }

private:
    QByteArray m_mountPoint;
    timespec m_lastRead = {};
};

} // namespace testsupport
