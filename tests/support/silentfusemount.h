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
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

class SilentFuseMount
{
public:
    // What the volume's root is: a folder, mounted on a folder, or a file,
    // mounted on a file, so that one entry of a folder stops answering.
    enum class Root { Folder, File };

    // Mounts it on `at` (which must exist and be of the root's kind), as a
    // file system of `type` from `source` ("fuse.sshfs", "host:/": a network drive).
    explicit SilentFuseMount(const QByteArray &at, Root root = Root::Folder, const char *type = "fuse",
                             const char *source = "folvik-silent")
        : m_path(at)
    {
        m_fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (m_fd < 0)
            return;
        const char *rootMode = root == Root::Folder ? "40000" : "100000";
        const QByteArray options = "fd=" + QByteArray::number(m_fd) + ",rootmode=" + rootMode + ",user_id=0,group_id=0";
        m_mounted = mount(source, path().constData(), type, MS_NOSUID | MS_NODEV, options.constData()) == 0;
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

// Ends a wait on a silent volume that the code under test should never have
// let the caller into: unless stopped first, it closes the connection after
// a patience far beyond the answer time limit, which fails the waiting request.
class SilenceWatchdog
{
public:
    explicit SilenceWatchdog(SilentFuseMount &mount, std::chrono::seconds patience = std::chrono::seconds(20))
        : m_thread([this, &mount, patience] {
            std::unique_lock lock(m_mutex);
            if (!m_ended.wait_for(lock, patience, [this] { return m_stopped; })) {
                m_fired = true;
                mount.closeConnection();
            }
        })
    {
    }
    ~SilenceWatchdog() { stop(); }
    SilenceWatchdog(const SilenceWatchdog &) = delete;
    SilenceWatchdog &operator=(const SilenceWatchdog &) = delete;

    // Ends the watch; whether the watchdog had to close the connection.
    bool stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_ended.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_stopped = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace testsupport
