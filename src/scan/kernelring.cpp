// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's io_uring behind SubmissionRing, and whether this process may
// use one at all.
#include "scan/scantree.h"
#include "scan/submissionring.h"

#include <liburing.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace scan::detail {

namespace {

// Set once a ring broke: the process uses the plain calls from then on.
std::atomic<bool> ringsGivenUp{false};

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
    bool canStat =
        probe && io_uring_opcode_supported(probe, IORING_OP_STATX) && io_uring_opcode_supported(probe, IORING_OP_CLOSE);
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

class KernelRing : public SubmissionRing
{
public:
    KernelRing() = default;
    // A ring that is abandoned is never destroyed: the kernel may still write
    // into the answers it was given.
    ~KernelRing() override
    {
        if (m_open)
            io_uring_queue_exit(&m_ring);
    }
    KernelRing(const KernelRing &) = delete;
    KernelRing &operator=(const KernelRing &) = delete;

    bool open(unsigned entries)
    {
        m_open = openRing(m_ring, entries) == 0;
        return m_open;
    }

    io_uring_sqe *entry() override { return io_uring_get_sqe(&m_ring); }
    unsigned unsubmitted() const override { return io_uring_sq_ready(&m_ring); }
    int submit(bool wait) override { return wait ? io_uring_submit_and_wait(&m_ring, 1) : io_uring_submit(&m_ring); }
    unsigned answersReady() const override { return io_uring_cq_ready(&m_ring); }

    void reap(const std::function<void(std::uint64_t, int)> &take) override
    {
        unsigned head = 0;
        unsigned seen = 0;
        struct io_uring_cqe *cqe = nullptr;
        io_uring_for_each_cqe(&m_ring, head, cqe)
        {
            ++seen;
            take(io_uring_cqe_get_data64(cqe), cqe->res);
        }
        io_uring_cq_advance(&m_ring, seen);
    }

private:
    struct io_uring m_ring = {};
    bool m_open = false;
};

} // namespace

void giveUpRings()
{
    ringsGivenUp.store(true, std::memory_order_relaxed);
}

std::unique_ptr<SubmissionRing> openKernelRing(unsigned entries)
{
    if (!batchedStatsAllowed() || entries < 1)
        return nullptr;
    auto ring = std::make_unique<KernelRing>();
    if (!ring->open(entries))
        return nullptr;
    return ring;
}

} // namespace scan::detail

namespace scan {

// Kernels without io_uring answer ENOSYS, a policy or a seccomp filter EPERM:
// asked once, the answer holds for the process, until a ring breaks.
bool batchedStatsAllowed()
{
    static const bool allowed = detail::ringCanStat();
    return allowed && !detail::ringsGivenUp.load(std::memory_order_relaxed);
}

} // namespace scan
