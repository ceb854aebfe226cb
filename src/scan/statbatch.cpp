// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/statbatch.h"

#include "scan/scantree.h"
#include "sys/direntry.h"

#include <liburing.h>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace scan::detail {

namespace {

// The tags of the requests that have no slot: the one that cancels the
// others, and those that close a descriptor.
constexpr std::uint64_t CancelRequest = ~std::uint64_t(0);
constexpr std::uint64_t CloseRequest = CancelRequest - 1;
constexpr std::uint64_t OpenRequest = CancelRequest - 2;

// Whether the administrator switched io_uring off for every process
// (kernel.io_uring_disabled = 2); at 1 only a group may use it, which the
// ring's setup tells.
bool disabledBySystem()
{
    const int fd = open("/proc/sys/kernel/io_uring_disabled", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false; // a kernel without the setting
    char value = '0';
    const bool read1 = read(fd, &value, 1) == 1;
    close(fd);
    return read1 && value == '2';
}

// Opens a ring; the cheaper kind of completion first, which kernels before
// 5.19 do not know.
int openRing(struct io_uring &ring, unsigned entries)
{
    struct io_uring_params params = {};
    params.flags = IORING_SETUP_COOP_TASKRUN;
    int result = io_uring_queue_init_params(entries, &ring, &params);
    if (result == -EINVAL) {
        params = {};
        result = io_uring_queue_init_params(entries, &ring, &params);
    }
    return result;
}

bool ringCanStat()
{
    if (disabledBySystem())
        return false;
    struct io_uring ring = {};
    if (openRing(ring, 2) != 0)
        return false; // ENOSYS: no io_uring; EPERM: refused by a policy or a seccomp filter
    struct io_uring_probe *probe = io_uring_get_probe_ring(&ring);
    bool canStat = probe && io_uring_opcode_supported(probe, IORING_OP_STATX)
        && io_uring_opcode_supported(probe, IORING_OP_OPENAT2) && io_uring_opcode_supported(probe, IORING_OP_CLOSE);
    io_uring_free_probe(probe);
    // One request there and back: a filter may let the set-up through and
    // refuse the submission.
    struct io_uring_sqe *sqe = canStat ? io_uring_get_sqe(&ring) : nullptr;
    struct io_uring_cqe *cqe = nullptr;
    if (sqe) {
        io_uring_prep_nop(sqe);
        canStat = io_uring_submit_and_wait(&ring, 1) == 1 && io_uring_peek_cqe(&ring, &cqe) == 0 && cqe->res == 0;
    }
    io_uring_queue_exit(&ring);
    return canStat;
}

} // namespace

} // namespace scan::detail

namespace scan {

// Kernels without io_uring answer ENOSYS, a policy or a seccomp filter EPERM:
// asked once, the answer holds for the process.
bool batchedStatsAllowed()
{
    static const bool allowed = detail::ringCanStat();
    return allowed;
}

} // namespace scan

namespace scan::detail {

// The ring and the answers of the requests, each in a slot whose memory the
// kernel writes into. A slot is free, or in one queue; `next` links the
// slots of a queue from its front, and the free slots.
struct StatBatch::Ring {
    struct Slot {
        struct statx answer = {};
        std::size_t tag = 0;
        int result = 0;
        int next = -1;
        bool answered = true;
    };

    struct io_uring ring = {};
    bool open = false;
    std::vector<Slot> places;
    int firstFree = -1;
    int freeCount = 0;
    int inFlight = 0; // requests sent or queued, not answered yet (closings too)
    int openAnswer = 0; // of the one opening in flight
    bool openAnswered = true;

    void freeEverySlot()
    {
        for (std::size_t i = 0; i < places.size(); ++i) {
            places[i].answered = true;
            places[i].next = i + 1 < places.size() ? int(i + 1) : -1;
        }
        firstFree = places.empty() ? -1 : 0;
        freeCount = int(places.size());
    }

    int takeSlot()
    {
        const int index = firstFree;
        firstFree = places[std::size_t(index)].next;
        --freeCount;
        return index;
    }

    void freeSlot(int index)
    {
        places[std::size_t(index)].next = firstFree;
        firstFree = index;
        ++freeCount;
    }

    // Takes every answer the kernel has given so far.
    void reap()
    {
        unsigned head = 0;
        unsigned seen = 0;
        struct io_uring_cqe *cqe = nullptr;
        io_uring_for_each_cqe(&ring, head, cqe)
        {
            ++seen;
            const std::uint64_t index = io_uring_cqe_get_data64(cqe);
            if (index == CancelRequest)
                continue;
            --inFlight;
            if (index == CloseRequest)
                continue;
            if (index == OpenRequest) {
                openAnswer = cqe->res;
                openAnswered = true;
                continue;
            }
            Slot &slot = places[std::size_t(index)];
            slot.result = cqe->res;
            slot.answered = true;
        }
        io_uring_cq_advance(&ring, seen);
    }

    // Sends what is queued and waits until at least one more answer came.
    void sendAndWait()
    {
        const int result = io_uring_submit_and_wait(&ring, 1);
        if (result < 0 && result != -EINTR && result != -EAGAIN && result != -EBUSY)
            failAllInFlight(); // the ring is broken: the requests count as unanswered
        reap();
    }

    void waitFor(const Slot &slot)
    {
        if (!slot.answered && io_uring_sq_ready(&ring) == 0)
            reap();
        while (!slot.answered)
            sendAndWait();
    }

    void failAllInFlight()
    {
        if (!openAnswered) {
            openAnswer = -EIO;
            openAnswered = true;
        }
        for (Slot &slot : places) {
            if (!slot.answered) {
                slot.result = -EIO;
                slot.answered = true;
            }
        }
        inFlight = 0;
    }
};

StatBatch::StatBatch(int capacity) : m_ring(std::make_unique<Ring>())
{
    if (!batchedStatsAllowed() || capacity < 1)
        return;
    m_ring->open = openRing(m_ring->ring, unsigned(capacity)) == 0;
    if (m_ring->open) {
        m_ring->places.resize(std::size_t(capacity));
        m_ring->freeEverySlot();
    }
}

StatBatch::~StatBatch()
{
    if (!m_ring->open)
        return;
    cancelAll();
    io_uring_queue_exit(&m_ring->ring);
}

bool StatBatch::isOpen() const
{
    return m_ring->open;
}

int StatBatch::freeSlots() const
{
    return m_ring->freeCount;
}

void StatBatch::ask(Queue &queue, int dirFd, const char *name, std::size_t tag)
{
    Ring &r = *m_ring;
    struct io_uring_sqe *sqe = io_uring_get_sqe(&r.ring);
    if (!sqe) { // cannot happen: the ring has a place for each slot
        io_uring_submit(&r.ring);
        sqe = io_uring_get_sqe(&r.ring);
    }
    const int index = r.takeSlot();
    Ring::Slot &slot = r.places[std::size_t(index)];
    slot.tag = tag;
    slot.answered = false;
    slot.next = -1;
    io_uring_prep_statx(sqe, dirFd, name, int(sys::entryStatxFlags()), sys::entryStatxMask(), &slot.answer);
    io_uring_sqe_set_data64(sqe, std::uint64_t(index));
    ++r.inFlight;
    if (queue.back >= 0)
        r.places[std::size_t(queue.back)].next = index;
    else
        queue.front = index;
    queue.back = index;
    ++queue.size;
}

void StatBatch::send()
{
    if (io_uring_sq_ready(&m_ring->ring) > 0)
        io_uring_submit(&m_ring->ring);
}

void StatBatch::closeLater(int fd)
{
    Ring &r = *m_ring;
    if (io_uring_cq_ready(&r.ring) >= r.places.size())
        r.reap(); // the closings' answers must not fill the completion queue
    struct io_uring_sqe *sqe = io_uring_get_sqe(&r.ring);
    if (!sqe) {
        io_uring_submit(&r.ring);
        sqe = io_uring_get_sqe(&r.ring);
    }
    if (!sqe) {
        close(fd);
        return;
    }
    io_uring_prep_close(sqe, fd);
    io_uring_sqe_set_data64(sqe, CloseRequest);
    ++r.inFlight;
}

int StatBatch::openAt(int dirFd, const char *name, const struct open_how &how)
{
    Ring &r = *m_ring;
    struct io_uring_sqe *sqe = io_uring_get_sqe(&r.ring);
    if (!sqe) {
        io_uring_submit(&r.ring);
        sqe = io_uring_get_sqe(&r.ring);
    }
    if (!sqe)
        return -ENOSYS; // not sent: the caller makes the plain call
    // The kernel copies `how` and `name` when the request is sent, below.
    io_uring_prep_openat2(sqe, dirFd, name, const_cast<struct open_how *>(&how));
    io_uring_sqe_set_data64(sqe, OpenRequest);
    ++r.inFlight;
    r.openAnswered = false;
    while (!r.openAnswered)
        r.sendAndWait();
    return r.openAnswer;
}

std::size_t StatBatch::frontTag(const Queue &queue) const
{
    return m_ring->places[std::size_t(queue.front)].tag;
}

const struct statx *StatBatch::waitFront(Queue &queue)
{
    const Ring::Slot &slot = m_ring->places[std::size_t(queue.front)];
    m_ring->waitFor(slot);
    return slot.result == 0 ? &slot.answer : nullptr;
}

bool StatBatch::answered(const Queue &queue)
{
    const auto allAnswered = [&] {
        for (int index = queue.front; index >= 0; index = m_ring->places[std::size_t(index)].next) {
            if (!m_ring->places[std::size_t(index)].answered)
                return false;
        }
        return true;
    };
    if (allAnswered())
        return true;
    m_ring->reap();
    return allAnswered();
}

void StatBatch::popFront(Queue &queue)
{
    const int index = queue.front;
    m_ring->waitFor(m_ring->places[std::size_t(index)]); // the kernel must not write into a free slot
    queue.front = m_ring->places[std::size_t(index)].next;
    if (queue.front < 0)
        queue.back = -1;
    --queue.size;
    m_ring->freeSlot(index);
}

void StatBatch::settle(const Queue &queue)
{
    for (int index = queue.front; index >= 0; index = m_ring->places[std::size_t(index)].next)
        m_ring->waitFor(m_ring->places[std::size_t(index)]);
}

void StatBatch::drop(Queue &queue)
{
    settle(queue);
    while (queue.size > 0)
        popFront(queue);
}

void StatBatch::cancelAll()
{
    Ring &r = *m_ring;
    if (r.inFlight > 0) {
        // Requests still waiting in the ring are sent with the cancel and
        // answered -ECANCELED; kernels before 5.19 do not know "any" and
        // answer the cancel -EINVAL: then every request runs to its end.
        struct io_uring_sqe *sqe = io_uring_get_sqe(&r.ring);
        if (!sqe) {
            io_uring_submit(&r.ring);
            sqe = io_uring_get_sqe(&r.ring);
        }
        if (sqe) {
            io_uring_prep_cancel64(sqe, 0, IORING_ASYNC_CANCEL_ANY);
            io_uring_sqe_set_data64(sqe, CancelRequest);
        }
        while (r.inFlight > 0)
            r.sendAndWait();
    }
    r.freeEverySlot();
}

} // namespace scan::detail
