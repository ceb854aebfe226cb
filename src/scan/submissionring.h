// SPDX-License-Identifier: GPL-3.0-or-later
// What StatBatch asks of an io_uring, as a value given to it when it is made:
// the kernel's ring (KernelRing), or a ring that a test scripts (a full
// submission queue, a submission that fails, answers held back). Entries are
// the kernel's own submission entries, prepared by liburing's helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct io_uring_sqe;

namespace scan::detail {

class SubmissionRing
{
public:
    virtual ~SubmissionRing() = default;
    // A free submission entry, or null when the submission queue is full.
    virtual io_uring_sqe *entry() = 0;
    // Entries prepared and not submitted yet.
    virtual unsigned unsubmitted() const = 0;
    // Submits the prepared entries and, with `wait`, waits for one answer
    // more: how many were submitted, or a negative error number.
    virtual int submit(bool wait) = 0;
    // Hands each answer the kernel has given so far, with the data of its
    // request, to `take`, and consumes them.
    virtual void reap(const std::function<void(std::uint64_t data, int result)> &take) = 0;
    // Answers given and not reaped yet.
    virtual unsigned answersReady() const = 0;
};

// Opens a kernel ring with places for `entries` requests, or none where the
// kernel has no io_uring or refuses it.
std::unique_ptr<SubmissionRing> openKernelRing(unsigned entries);

} // namespace scan::detail

namespace scan::detail {

// After a ring broke: batchedStatsAllowed() is false for the rest of the process.
void giveUpRings();

} // namespace scan::detail
