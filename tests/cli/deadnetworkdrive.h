// SPDX-License-Identifier: GPL-3.0-or-later
// A network drive whose server is gone, as sshfs leaves it when its link
// dies: a FUSE server that answers the handshake, then reads every request
// and answers none. A thread that has asked the volume stays in the kernel,
// and not even SIGKILL frees it, until the connection closes. The volume is
// mounted in a mount namespace of the program's own (from its child-process
// modifier), so that no other process on the machine, no test running beside
// this one, ever sees it.
#pragma once

#include "sys/letterstatefile.h"
#include "sys/mountinfo.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace testsupport {

class DeadNetworkDrive
{
public:
    // The exit status of a child that could not mount the volume.
    static constexpr int CannotMount = 125;

    // Opens the connection and starts serving it; mountPoint must be an existing folder.
    // With `innerFolder`, the server answers the first look-up of that folder
    // (a folder, to be looked up again every time), so that another volume
    // can be mounted on it (mountInChild), and then falls silent.
    explicit DeadNetworkDrive(const QByteArray &mountPoint, const QByteArray &innerFolder = {})
        : m_mountPoint(mountPoint), m_innerFolder(innerFolder), m_fd(open("/dev/fuse", O_RDWR | O_CLOEXEC))
    {
        if (m_fd >= 0)
            m_server = std::thread([this] { serve(); });
    }
    ~DeadNetworkDrive() { closeConnection(); }
    DeadNetworkDrive(const DeadNetworkDrive &) = delete;
    DeadNetworkDrive &operator=(const DeadNetworkDrive &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // The letter the drive has in a program started with mountInChild(): the
    // one the file of remembered letters gives it beside the machine's drives.
    char letter() const
    {
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        if (!table.open(QIODevice::ReadOnly))
            return '\0';
        const QByteArray ownLine = "999999 1 0:999 / " + m_mountPoint + " rw,nosuid,nodev - fuse.sshfs dead rw\n";
        const QList<sys::Drive> volumes =
            sys::volumesOfMountTable(sys::parseMountTable(table.readAll() + ownLine), sys::systemDriveProbes());
        QFile remembered(QFile::decodeName(sys::letterStateFolder() + "/drive-letters"));
        sys::LetterState state;
        if (remembered.open(QIODevice::ReadOnly))
            state = sys::parseLetterState(remembered.readAll()).value_or(sys::LetterState{});
        for (const sys::Drive &drive : sys::assignLetters(state, volumes, 0)) {
            if (drive.mountPoint == m_mountPoint)
                return drive.letter;
        }
        return '\0';
    }

    // For QProcess::setChildProcessModifier: mounts the volume, as sshfs
    // would, in a mount namespace of the child's own; the child ends with
    // CannotMount when it cannot.
    std::function<void()> mountInChild() const
    {
        const QByteArray at = m_mountPoint;
        const QByteArray options = "fd=" + QByteArray::number(m_fd) + ",rootmode=40000,user_id=0,group_id=0";
        const QByteArray inner = m_innerFolder.isEmpty() ? QByteArray() : at + '/' + m_innerFolder;
        return [at, options, inner] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || mount("dead", at.constData(), "fuse.sshfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
                _exit(CannotMount);
            // A healthy volume inside the dead one, as a USB disk mounted in an sshfs home.
            if (!inner.isEmpty() && mount("inner", inner.constData(), "tmpfs", MS_NOSUID | MS_NODEV, nullptr) != 0)
                _exit(CannotMount);
        };
    }

    // Requests read and left unanswered (the handshake and interrupts aside).
    int requestsHeld() const { return m_held.load(); }

    // Fails every request still waiting, so that the processes they hold end.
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
        // The kernel wants room for the largest write it may send.
        std::vector<char> request(FUSE_MIN_READ_BUFFER + 1024 * 1024);
        while (!m_stop) {
            pollfd watched{m_fd, POLLIN, 0};
            if (poll(&watched, 1, 50) <= 0)
                continue;
            const ssize_t length = ::read(m_fd, request.data(), request.size());
            if (length < ssize_t(sizeof(fuse_in_header))) {
                // Not mounted yet (EPERM), or gone: look again in a moment.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            fuse_in_header header = {};
            std::memcpy(&header, request.data(), sizeof header);
            if (header.opcode == FUSE_INIT)
                answerHandshake(header.unique);
            else if (header.opcode == FUSE_LOOKUP && !m_innerAnswered && !m_innerFolder.isEmpty()
                     && QByteArray(request.data() + sizeof header) == m_innerFolder)
                answerInnerLookup(header.unique);
            else if (header.opcode != FUSE_INTERRUPT)
                ++m_held;
        }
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
        // Should the kernel refuse it, requests wait for the handshake instead, a wait SIGKILL ends.
        [[maybe_unused]] const ssize_t written = ::write(m_fd, &reply, sizeof reply);
    }

    // The inner folder: a folder whose entry and attributes hold for no time,
    // so that every later path through it asks the server again.
    void answerInnerLookup(std::uint64_t unique)
    {
        struct {
            fuse_out_header header;
            fuse_entry_out entry;
        } reply = {};
        reply.header.len = sizeof reply;
        reply.header.unique = unique;
        reply.entry.nodeid = 2;
        reply.entry.attr.ino = 2;
        reply.entry.attr.mode = S_IFDIR | 0755;
        reply.entry.attr.nlink = 2;
        m_innerAnswered = ::write(m_fd, &reply, sizeof reply) == ssize_t(sizeof reply);
    }

    QByteArray m_mountPoint;
    QByteArray m_innerFolder;
    bool m_innerAnswered = false;
    int m_fd;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_held = 0;
    std::thread m_server;
};

} // namespace testsupport
