// SPDX-License-Identifier: GPL-3.0-or-later
// A FUSE volume whose server never answers, as a network volume whose server
// is gone: the kernel mounts it, and every request into it waits until the
// connection is closed. Closing it fails the waiting requests, so that a test
// that times out can still end.
#pragma once

#include <QByteArray>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>

namespace testsupport {

class SilentFuseMount
{
public:
    // Mounts it on the folder `at` (which must exist).
    explicit SilentFuseMount(const QByteArray &at) : m_path(at)
    {
        m_fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (m_fd < 0)
            return;
        const QByteArray options = "fd=" + QByteArray::number(m_fd) + ",rootmode=40000,user_id=0,group_id=0";
        m_mounted = mount("folvik-silent", path().constData(), "fuse", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~SilentFuseMount()
    {
        closeConnection();
        if (m_mounted)
            umount2(path().constData(), MNT_DETACH);
    }
    SilentFuseMount(const SilentFuseMount &) = delete;
    SilentFuseMount &operator=(const SilentFuseMount &) = delete;

    bool isMounted() const { return m_mounted; }
    QByteArray path() const { return m_path; }
    // Safe from another thread, so that a watchdog can end a wait.
    void closeConnection()
    {
        const int fd = m_fd.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }

private:
    QByteArray m_path;
    std::atomic<int> m_fd = -1;
    bool m_mounted = false;
};

} // namespace testsupport
