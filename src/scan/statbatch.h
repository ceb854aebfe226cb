// SPDX-License-Identifier: GPL-3.0-or-later
// The stat requests of one walker, sent to the kernel in batches through an
// io_uring of its own: the entries of a directory are asked for together, one
// system call submits them and collects the answers, and the kernel's workers
// answer them side by side. Where the kernel has no io_uring or refuses it
// (an old kernel, kernel.io_uring_disabled, a container's seccomp profile),
// the walker makes the plain calls instead; whether it may use one is asked
// once per process.
#pragma once

#include <cstddef>
#include <memory>

struct statx;

namespace scan::detail {

class StatBatch
{
public:
    // Opens a ring for `depth` requests in flight. When the kernel refuses
    // one (or the process has no descriptor left), isOpen() is false.
    explicit StatBatch(int depth);
    // Waits for the requests still in flight, as dropAll() does.
    ~StatBatch();
    StatBatch(const StatBatch &) = delete;
    StatBatch &operator=(const StatBatch &) = delete;

    bool isOpen() const;
    bool hasRoom() const;
    bool empty() const;

    // Queues the stat of the entry `name` of the open directory `dirFd`, with
    // the flags and mask of sys::describeEntry (no following, no sync).
    // `name` and `dirFd` must stay valid until the answer is taken or
    // dropped; `tag` tells the request apart. Sent with the next wait.
    void ask(int dirFd, const char *name, std::size_t tag);
    std::size_t oldestTag() const;
    // Sends what was queued and waits for the answer to the oldest request:
    // its stat, or null when the entry could not be looked up (it vanished
    // since the listing). Valid until popOldest().
    const struct statx *waitOldest();
    void popOldest();
    // Cancels the requests the kernel has not begun and waits for the
    // others: afterwards no request refers to a name or descriptor of the walk.
    void dropAll();

private:
    struct Ring;
    std::unique_ptr<Ring> m_ring;
};

} // namespace scan::detail
