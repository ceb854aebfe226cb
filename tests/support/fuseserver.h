// SPDX-License-Identifier: GPL-3.0-or-later
// FUSE servers that stand in for network volumes in the tests, on one request
// loop: a connection to /dev/fuse served on a thread of the test, which
// answers the kernel's handshake itself and asks its script how to answer
// every other request: as a folder, as not implemented, or not at all, the
// request then held in the kernel as a server that is gone holds it. Closing
// the connection fails the requests still waiting, so that a test can end.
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
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace testsupport {

// A request as a script sees it.
struct FuseRequest {
    std::uint32_t opcode = 0;
    std::uint64_t node = 0;
    QByteArray name; // the name looked up (FUSE_LOOKUP only)
};

enum class FuseAnswer {
    Folder, // a look-up or the attributes: a folder, kept for no time, so the kernel asks again every time
    NotImplemented, // ENOSYS
    None, // held until the connection closes
};

class FuseServer
{
public:
    using Script = std::function<FuseAnswer(const FuseRequest &)>;

    // Opens the connection and serves it at once; it is mounted with mountOptions().
    explicit FuseServer(Script script) : m_script(std::move(script)), m_fd(open("/dev/fuse", O_RDWR | O_CLOEXEC))
    {
        if (m_fd >= 0)
            m_server = std::thread([this] { serve(); });
    }
    ~FuseServer() { closeConnection(); }
    FuseServer(const FuseServer &) = delete;
    FuseServer &operator=(const FuseServer &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The options of mount(2) that hand this connection to the kernel, for a folder as the root.
    QByteArray mountOptions() const
    {
        return "fd=" + QByteArray::number(m_fd) + ",rootmode=40000,user_id=0,group_id=0";
    }
    // Requests read and left unanswered (the handshake, interrupts and forgets aside).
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
            else if (header.opcode != FUSE_INTERRUPT && header.opcode != FUSE_FORGET
                     && header.opcode != FUSE_BATCH_FORGET) // these three never have an answer
                answer(header, request.data() + sizeof header, length - ssize_t(sizeof header));
        }
    }

    void answer(const fuse_in_header &header, const char *body, ssize_t bodyLength)
    {
        FuseRequest asked{header.opcode, header.nodeid, {}};
        if (header.opcode == FUSE_LOOKUP)
            asked.name = QByteArray(body, int(strnlen(body, size_t(bodyLength))));
        switch (m_script(asked)) {
        case FuseAnswer::Folder:
            if (header.opcode == FUSE_LOOKUP)
                answerFolderEntry(header.unique);
            else
                answerFolderAttributes(header.unique, header.nodeid);
            break;
        case FuseAnswer::NotImplemented:
            answerError(header.unique, -ENOSYS);
            break;
        case FuseAnswer::None:
            ++m_held;
            break;
        }
    }

    static void folderAttributes(fuse_attr &attr, std::uint64_t node)
    {
        attr.ino = node;
        attr.mode = S_IFDIR | 0755;
        attr.nlink = 2;
        attr.blksize = 4096;
    }

    void write(const void *reply, size_t size) const
    {
        [[maybe_unused]] const ssize_t written = ::write(m_fd, reply, size);
    }

    // Should the kernel refuse it, requests wait for the handshake instead, a wait SIGKILL ends.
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

    // Every name is the same folder, not to be kept: the kernel asks again each time.
    void answerFolderEntry(std::uint64_t unique) const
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

    void answerFolderAttributes(std::uint64_t unique, std::uint64_t node) const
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

    Script m_script;
    int m_fd;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_held = 0;
    std::thread m_server;
};

// A network home that answers at first and then falls silent, as one whose
// server stops: while it answers, every name in its root is a folder, so that
// another volume can be mounted inside it; once silent, any look at that inner
// mount point waits, since the kernel asks the server again for a name it was
// told not to keep.
class FallingSilentFuse
{
public:
    // Mounts it on the folder `at` as a network volume ("fuse.sshfs").
    explicit FallingSilentFuse(const QByteArray &at) : m_path(at)
    {
        if (!m_server.isOpen())
            return;
        m_mounted = mount("alice@gone:/home", at.constData(), "fuse.sshfs", MS_NOSUID | MS_NODEV,
                          m_server.mountOptions().constData())
            == 0;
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
    void closeConnection() { m_server.closeConnection(); }

private:
    FuseAnswer answer(const FuseRequest &request) const
    {
        if (m_silent)
            return FuseAnswer::None;
        if (request.opcode == FUSE_LOOKUP || request.opcode == FUSE_GETATTR)
            return FuseAnswer::Folder;
        return FuseAnswer::NotImplemented;
    }

    QByteArray m_path;
    bool m_mounted = false;
    std::atomic<bool> m_silent = false;
    FuseServer m_server{[this](const FuseRequest &request) { return answer(request); }}; // last: served from now on
};

// A network drive whose server is gone, as sshfs leaves it when its link
// dies: the handshake answered, then every request read and held. A thread
// that has asked the volume stays in the kernel, and not even SIGKILL frees
// it, until the connection closes. The volume is mounted in a mount namespace
// of the program's own (from its child-process modifier), so that no other
// process on the machine, no test running beside this one, ever sees it.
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
        : m_mountPoint(mountPoint), m_innerFolder(innerFolder)
    {
    }
    DeadNetworkDrive(const DeadNetworkDrive &) = delete;
    DeadNetworkDrive &operator=(const DeadNetworkDrive &) = delete;

    bool isOpen() const { return m_server.isOpen(); }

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
        const QByteArray options = m_server.mountOptions();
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
    int requestsHeld() const { return m_server.requestsHeld(); }

    // Fails every request still waiting, so that the processes they hold end.
    void closeConnection() { m_server.closeConnection(); }

private:
    FuseAnswer answer(const FuseRequest &request)
    {
        if (request.opcode != FUSE_LOOKUP || m_innerAnswered || m_innerFolder.isEmpty()
            || request.name != m_innerFolder)
            return FuseAnswer::None;
        m_innerAnswered = true;
        return FuseAnswer::Folder;
    }

    QByteArray m_mountPoint;
    QByteArray m_innerFolder;
    bool m_innerAnswered = false; // read and written on the server's thread only
    FuseServer m_server{[this](const FuseRequest &request) { return answer(request); }}; // last: served from now on
};

} // namespace testsupport
