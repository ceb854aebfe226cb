// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/statbatch.h"

#include "scan/scantree.h"
#include "sys/direntry.h"

#include <liburing.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace scan::detail {

namespace {

// The tag of the one request that cancels the others.
constexpr std::uint64_t CancelRequest = ~std::uint64_t(0);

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
    bool canStat = probe && io_uring_opcode_supported(probe, IORING_OP_STATX);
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

// The ring and the answers of the requests in flight, oldest first, in a
// circle of `depth` slots whose memory the kernel writes into.
struct StatBatch::Ring {
    struct Slot {
        struct statx answer = {};
        std::size_t tag = 0;
        int result = 0;
        bool answered = false;
    };

    struct io_uring ring = {};
    bool open = false;
    std::vector<Slot> requests;
    std::size_t oldest = 0; // index of the oldest slot in use
    std::size_t used = 0; // requests in use, answered or not
    int inFlight = 0; // requests sent or queued, not answered yet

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
            Slot &slot = requests[std::size_t(index)];
            slot.result = cqe->res;
            slot.answered = true;
            --inFlight;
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

    void failAllInFlight()
    {
        for (std::size_t i = 0; i < used; ++i) {
            Slot &slot = requests[(oldest + i) % requests.size()];
            if (!slot.answered) {
                slot.result = -EIO;
                slot.answered = true;
            }
        }
        inFlight = 0;
    }
};

StatBatch::StatBatch(int depth) : m_ring(std::make_unique<Ring>())
{
    if (!batchedStatsAllowed() || depth < 1)
        return;
    m_ring->open = openRing(m_ring->ring, unsigned(depth)) == 0;
    if (m_ring->open)
        m_ring->requests.resize(std::size_t(depth));
}

StatBatch::~StatBatch()
{
    if (!m_ring->open)
        return;
    dropAll();
    io_uring_queue_exit(&m_ring->ring);
}

bool StatBatch::isOpen() const
{
    return m_ring->open;
}

bool StatBatch::hasRoom() const
{
    return m_ring->open && m_ring->used < m_ring->requests.size();
}

bool StatBatch::empty() const
{
    return m_ring->used == 0;
}

void StatBatch::ask(int dirFd, const char *name, std::size_t tag)
{
    Ring &r = *m_ring;
    struct io_uring_sqe *sqe = io_uring_get_sqe(&r.ring);
    if (!sqe) { // cannot happen: the ring has a place for each slot
        io_uring_submit(&r.ring);
        sqe = io_uring_get_sqe(&r.ring);
    }
    const std::size_t index = (r.oldest + r.used) % r.requests.size();
    Ring::Slot &slot = r.requests[index];
    slot.tag = tag;
    slot.answered = false;
    io_uring_prep_statx(sqe, dirFd, name, int(sys::entryStatxFlags()), sys::entryStatxMask(), &slot.answer);
    io_uring_sqe_set_data64(sqe, index);
    ++r.used;
    ++r.inFlight;
}

std::size_t StatBatch::oldestTag() const
{
    return m_ring->requests[m_ring->oldest].tag;
}

const struct statx *StatBatch::waitOldest()
{
    Ring &r = *m_ring;
    const Ring::Slot &slot = r.requests[r.oldest];
    if (!slot.answered && io_uring_sq_ready(&r.ring) == 0)
        r.reap();
    while (!slot.answered)
        r.sendAndWait();
    return slot.result == 0 ? &slot.answer : nullptr;
}

void StatBatch::popOldest()
{
    Ring &r = *m_ring;
    r.oldest = (r.oldest + 1) % r.requests.size();
    --r.used;
}

void StatBatch::dropAll()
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
    r.oldest = 0;
    r.used = 0;
}

} // namespace scan::detail
