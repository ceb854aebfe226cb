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
// The walker closes directories through the same ring, so that one system
// call carries the closings queued since the last. It opens sub-directories
// with the plain call: through the ring, an opening waits for a kernel worker,
// which on a cold cache made the whole walk slower (bench/README.md).
//
// The kernel writes each answer into its slot, so a slot is free only once
// its answer was reaped. A ring whose submission fails is abandoned whole:
// its slots and the ring's memory are never freed (the kernel may still be
// writing into them), every request not answered counts as not looked up
// (the walker makes the plain call), and the process uses the plain calls
// from then on.
#pragma once

#include "scan/submissionring.h"

#include <cstddef>
#include <memory>

struct statx;

namespace scan::detail {

class StatBatch
{
    struct Slots;

public:
    // The requests of one directory, in the order they were asked. When the
    // handle goes, it waits for their answers and frees their slots.
    class Queue
    {
    public:
        Queue() = default;
        ~Queue() { drop(); }
        Queue(Queue &&other) noexcept;
        Queue &operator=(Queue &&other) noexcept;
        Queue(const Queue &) = delete;
        Queue &operator=(const Queue &) = delete;

        int size() const { return m_size; }
        // Queues the stat of the entry `name` of the open directory `dirFd`
        // at the back, with the flags and mask of sys::describeEntry (no
        // following, no sync). `name` must stay valid until the next send()
        // or wait, `dirFd` open until the answers came (see settle()); `tag`
        // tells the request apart. False, with nothing queued, when no slot
        // is free or the ring is broken: the caller makes the plain call.
        bool ask(int dirFd, const char *name, std::size_t tag);
        std::size_t frontTag() const;
        // Waits for the answer to the oldest request: its stat, or null when
        // the entry could not be looked up (it vanished since the listing,
        // the request was cancelled, or the ring broke). Valid until popFront().
        const struct statx *waitFront();
        // Whether every request is answered, after taking the answers the
        // kernel has given so far; waits for nothing.
        bool answered();
        // Frees the oldest request's slot, once it is answered.
        void popFront();
        // Waits until every request is answered, keeping the answers:
        // afterwards none refers to its directory's descriptor.
        void settle();
        // Settles the requests and frees their slots; the handle is then
        // empty and belongs to no batch.
        void drop();

    private:
        friend class StatBatch;
        explicit Queue(StatBatch *batch) : m_batch(batch) { }

        StatBatch *m_batch = nullptr;
        int m_front = -1; // slot of the oldest request, or none
        int m_back = -1;
        int m_size = 0;
    };

    // Takes `ring` (none: closed) with `capacity` slots for stat requests.
    StatBatch(std::unique_ptr<SubmissionRing> ring, int capacity);
    // The kernel's ring, where this process may use one (batchedStatsAllowed).
    static std::unique_ptr<StatBatch> withKernelRing(int capacity);
    // Cancels and waits for the requests still in flight; every queue must be
    // dropped before.
    ~StatBatch();
    StatBatch(const StatBatch &) = delete;
    StatBatch &operator=(const StatBatch &) = delete;

    // Whether the ring works: false when there was none or it broke.
    bool isOpen() const;
    int freeSlots() const;
    Queue queue() { return Queue(this); }

    // Hands what was queued to the kernel, so that it answers while the walker goes on.
    void send();
    // Closes `fd`, a directory none of whose requests is in flight, with the
    // next batch sent; at once when the ring has no room or is broken.
    void closeLater(int fd);
    // Asks the kernel to cancel every request it has not begun: their
    // answers come as "cancelled", to be taken as any other.
    void cancelPending();

private:
    void abandon();
    io_uring_sqe *takeEntry();
    void reap();
    void sendAndWait();
    void waitForSlot(int index);
    bool isAnswered(int index) const;

    std::unique_ptr<SubmissionRing> m_ring;
    std::unique_ptr<Slots> m_ownedSlots; // a broken ring's are never freed
    Slots *m_slots = nullptr;
    int m_inFlight = 0; // requests sent or queued whose answer was not reaped
};

} // namespace scan::detail
