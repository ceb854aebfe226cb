// SPDX-License-Identifier: GPL-3.0-or-later
// The stat requests of one walker, sent to the kernel in batches through an
// io_uring of its own: the entries of a directory are asked for together, one
// system call submits them, and the kernel's workers answer them side by side
// while the walker goes on. Where the kernel has no io_uring or refuses it (an
// old kernel, kernel.io_uring_disabled, a container's seccomp profile), the
// walker makes the plain calls instead; whether it may use one is asked once
// per process.
//
// The requests belong to queues, one per directory being walked, that share
// the walker's slots: a directory's requests stay in flight while the walk is
// below it, and their answers wait in their slots until the walk comes back.
// The walker opens sub-directories and closes directories through the same
// ring, so that one system call carries all that was queued since the last.
#pragma once

#include <cstddef>
#include <memory>

struct open_how;
struct statx;

namespace scan::detail {

class StatBatch
{
public:
    // The requests of one directory, in the order they were asked.
    struct Queue {
        int front = -1; // slot of the oldest request, or none
        int back = -1;
        int size = 0;
    };

    // Opens a ring with `capacity` places for requests. When the kernel refuses
    // one (or the process has no descriptor left), isOpen() is false.
    explicit StatBatch(int capacity);
    // Waits for the requests still in flight, as cancelAll() does.
    ~StatBatch();
    StatBatch(const StatBatch &) = delete;
    StatBatch &operator=(const StatBatch &) = delete;

    bool isOpen() const;
    int freeSlots() const;

    // Queues the stat of the entry `name` of the open directory `dirFd` at the
    // back of `queue`, with the flags and mask of sys::describeEntry (no
    // following, no sync). Needs a free slot. `name` must stay valid until the
    // next send() or wait, `dirFd` open until the answer came (see settle());
    // `tag` tells the request apart.
    void ask(Queue &queue, int dirFd, const char *name, std::size_t tag);
    // Hands what was queued to the kernel, so that it answers while the walker goes on.
    void send();
    // Closes `fd`, a directory none of whose requests is in flight, with the
    // next batch sent: no system call of its own.
    void closeLater(int fd);
    // Opens `name` in `dirFd` as openat2 does with `how`, in the system call
    // that sends what was queued, and waits for it: the descriptor, or a
    // negative error number (-ENOSYS when it could not be sent).
    int openAt(int dirFd, const char *name, const struct open_how &how);

    std::size_t frontTag(const Queue &queue) const;
    // Waits for the answer to the oldest request of `queue`: its stat, or
    // null when the entry could not be looked up (it vanished since the
    // listing, or the request was cancelled). Valid until popFront().
    const struct statx *waitFront(Queue &queue);
    // Whether every request of `queue` is answered, after taking the answers
    // the kernel has given so far; waits for nothing.
    bool answered(const Queue &queue);
    // Frees the oldest request's slot, once it is answered.
    void popFront(Queue &queue);

    // Waits until every request of `queue` is answered, keeping the answers:
    // afterwards none refers to its directory's descriptor.
    void settle(const Queue &queue);
    // Settles the requests of `queue` and frees their slots.
    void drop(Queue &queue);
    // Cancels every request the kernel has not begun and waits for the
    // others; all slots are free afterwards, and every queue must be forgotten.
    void cancelAll();

private:
    struct Ring;
    std::unique_ptr<Ring> m_ring;
};

} // namespace scan::detail
