// SPDX-License-Identifier: GPL-3.0-or-later
// A FUSE volume that answers at first and then falls silent, as a network
// home whose server stops: while it answers, every name in its root is a
// folder, so that another volume can be mounted inside it; once silent, any
// look at that inner mount point waits, since the kernel asks the server
// again for a name it was told not to keep (no cache time). Closing the
// connection fails the waiting requests, so that a test can end.
#pragma once

#include <QByteArray>

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace testsupport {

class FallingSilentFuse
{
public:
    // Mounts it on the folder `at` as a network volume ("fuse.sshfs").
    explicit FallingSilentFuse(const QByteArray &at) : m_path(at), m_fd(open("/dev/fuse", O_RDWR | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        m_server = std::thread([this] { serve(); });
        const QByteArray options = "fd=" + QByteArray::number(m_fd) + ",rootmode=40000,user_id=0,group_id=0";
        m_mounted =
            mount("alice@gone:/home", at.constData(), "fuse.sshfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~FallingSilentFuse()
    {
        closeConnection();
        if (m_mounted)
            umount2(m_path.constData(), MNT_DETACH);
    }
    FallingSilentFuse(const FallingSilentFuse &) = delete;
    FallingSilentFuse &operator=(const FallingSilentFuse &) = delete;

    bool isMounted() const { return m_mounted; }
    // From now on, no request is answered.
    void fallSilent() { m_silent = true; }
    void closeConnection()
    {
        m_stop = true;
        if (m_server.joinable())
            m_server.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    void serve()
    {
        std::vector<char> request(FUSE_MIN_READ_BUFFER + 1024 * 1024);
        while (!m_stop) {
            pollfd watched{m_fd, POLLIN, 0};
            if (poll(&watched, 1, 50) <= 0)
                continue;
            const ssize_t length = ::read(m_fd, request.data(), request.size());
            if (length < ssize_t(sizeof(fuse_in_header))) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            fuse_in_header header = {};
            std::memcpy(&header, request.data(), sizeof header);
            if (header.opcode == FUSE_INIT)
                answerHandshake(header.unique);
            else if (!m_silent && header.opcode == FUSE_LOOKUP)
                answerLookup(header.unique);
            else if (!m_silent && header.opcode == FUSE_GETATTR)
                answerAttributes(header.unique, header.nodeid);
            else if (!m_silent && header.opcode != FUSE_INTERRUPT && header.opcode != FUSE_FORGET)
                answerError(header.unique, -ENOSYS);
        }
    }

    static void folderAttributes(fuse_attr &attr, std::uint64_t node)
    {
        attr.ino = node;
        attr.mode = 040755;
        attr.nlink = 2;
        attr.blksize = 4096;
    }

    void write(const void *reply, size_t size) const
    {
        [[maybe_unused]] const ssize_t written = ::write(m_fd, reply, size);
    }

    void answerHandshake(std::uint64_t unique) const
    {
        struct {
            fuse_out_header header;
            fuse_init_out init;
        } reply = {};
        reply.header.len = sizeof reply;
        reply.header.unique = unique;
        reply.init.major = FUSE_KERNEL_VERSION;
        reply.init.minor = FUSE_KERNEL_MINOR_VERSION;
        reply.init.max_write = 4096;
        write(&reply, sizeof reply);
    }

    // Every name is a folder, not to be kept: the kernel asks again each time.
    void answerLookup(std::uint64_t unique) const
    {
        struct {
            fuse_out_header header;
            fuse_entry_out entry;
        } reply = {};
        reply.header.len = sizeof reply;
        reply.header.unique = unique;
        reply.entry.nodeid = 2;
        reply.entry.generation = 1;
        folderAttributes(reply.entry.attr, 2);
        write(&reply, sizeof reply);
    }

    void answerAttributes(std::uint64_t unique, std::uint64_t node) const
    {
        struct {
            fuse_out_header header;
            fuse_attr_out attr;
        } reply = {};
        reply.header.len = sizeof reply;
        reply.header.unique = unique;
        folderAttributes(reply.attr.attr, node);
        write(&reply, sizeof reply);
    }

    void answerError(std::uint64_t unique, int error) const
    {
        fuse_out_header reply = {};
        reply.len = sizeof reply;
        reply.error = error;
        reply.unique = unique;
        write(&reply, sizeof reply);
    }

    QByteArray m_path;
    int m_fd;
    bool m_mounted = false;
    std::atomic<bool> m_silent = false;
    std::atomic<bool> m_stop = false;
    std::thread m_server;
};

} // namespace testsupport
