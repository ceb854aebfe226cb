// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/statbatch.h"

#include "sys/direntry.h"

#include <liburing.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace scan::detail {

namespace {

// The data of the requests that have no slot: the one that cancels the
// others, and those that close a descriptor.
constexpr std::uint64_t CancelRequest = ~std::uint64_t(0);
constexpr std::uint64_t CloseRequest = CancelRequest - 1;

} // namespace

// The answers of the requests, each in a slot whose memory the kernel writes
// into while the request is in flight. A slot is free, or in one queue;
// `next` links the slots of a queue from its front, and the free slots.
struct StatBatch::Slots {
    struct Slot {
        struct statx answer = {};
        std::size_t tag = 0;
        int result = 0;
        int next = -1;
        bool answered = true;
    };

    std::vector<Slot> places;
    int firstFree = -1;
    int freeCount = 0;

    explicit Slots(int capacity) : places(std::size_t(capacity))
    {
        for (std::size_t i = 0; i < places.size(); ++i)
            places[i].next = i + 1 < places.size() ? int(i + 1) : -1;
        firstFree = places.empty() ? -1 : 0;
        freeCount = int(places.size());
    }

    Slot &operator[](int index) { return places[std::size_t(index)]; }

    int take()
    {
        const int index = firstFree;
        firstFree = places[std::size_t(index)].next;
        --freeCount;
        return index;
    }

    void free(int index)
    {
        places[std::size_t(index)].next = firstFree;
        firstFree = index;
        ++freeCount;
    }
};

inline bool StatBatch::isAnswered(int index) const
{
    return (*m_slots)[index].answered;
}

StatBatch::StatBatch(std::unique_ptr<SubmissionRing> ring, int capacity) : m_ring(std::move(ring))
{
    if (m_ring && capacity > 0) {
        m_ownedSlots = std::make_unique<Slots>(capacity);
        m_slots = m_ownedSlots.get();
    } else {
        m_ring.reset();
    }
}

std::unique_ptr<StatBatch> StatBatch::withKernelRing(int capacity)
{
    auto batch = std::make_unique<StatBatch>(openKernelRing(unsigned(capacity)), capacity);
    if (!batch->isOpen())
        return nullptr;
    return batch;
}

StatBatch::~StatBatch()
{
    cancelPending();
    while (m_ring && m_inFlight > 0)
        sendAndWait();
}

bool StatBatch::isOpen() const
{
    return m_ring != nullptr;
}

int StatBatch::freeSlots() const
{
    return m_ring ? m_slots->freeCount : 0;
}

// The ring failed: the kernel may still hold requests whose answers it would
// write into the slots, and descriptors it was asked to close. The ring and
// the slots are left allocated for the rest of the process, no slot is ever
// freed or reused, and the process makes the plain calls from now on.
void StatBatch::abandon()
{
    // Kept where the process can still reach them, and never destroyed.
    static auto *const abandoned = new std::vector<const void *>;
    static std::mutex abandonedMutex;
    {
        const std::lock_guard lock(abandonedMutex);
        abandoned->push_back(m_ring.release());
        abandoned->push_back(m_ownedSlots.release());
    }
    giveUpRings();
}

// A submission entry, after sending what is queued when the submission queue
// is full; none when the ring has no room or is broken.
io_uring_sqe *StatBatch::takeEntry()
{
    if (!m_ring)
        return nullptr;
    io_uring_sqe *sqe = m_ring->entry();
    if (sqe)
        return sqe;
    const int sent = m_ring->submit(false);
    if (sent < 0 && sent != -EINTR && sent != -EAGAIN && sent != -EBUSY) {
        abandon();
        return nullptr;
    }
    return m_ring->entry();
}

// Takes every answer the kernel has given so far.
void StatBatch::reap()
{
    m_ring->reap([this](std::uint64_t data, int result) {
        if (data == CancelRequest)
            return;
        --m_inFlight;
        if (data == CloseRequest)
            return;
        Slots::Slot &slot = (*m_slots)[int(data)];
        slot.result = result;
        slot.answered = true;
    });
}

// Sends what is queued and waits until at least one more answer came; a
// ring that fails is abandoned.
void StatBatch::sendAndWait()
{
    const int result = m_ring->submit(true);
    if (result < 0 && result != -EINTR && result != -EAGAIN && result != -EBUSY) {
        abandon();
        return;
    }
    reap();
}

// Waits for the answer in slot `index`, or until the ring breaks.
void StatBatch::waitForSlot(int index)
{
    if (isAnswered(index))
        return; // most often: the walk asks far enough ahead
    if (m_ring && m_ring->unsubmitted() == 0)
        reap();
    while (m_ring && !isAnswered(index))
        sendAndWait();
}

void StatBatch::send()
{
    if (!m_ring || m_ring->unsubmitted() == 0)
        return;
    const int sent = m_ring->submit(false);
    if (sent < 0 && sent != -EINTR && sent != -EAGAIN && sent != -EBUSY)
        abandon();
}

void StatBatch::closeLater(int fd)
{
    if (m_ring && m_ring->answersReady() >= m_slots->places.size())
        reap(); // the closings' answers must not fill the completion queue
    io_uring_sqe *sqe = takeEntry();
    if (!sqe) {
        close(fd); // never handed to the ring: closed here
        return;
    }
    io_uring_prep_close(sqe, fd);
    io_uring_sqe_set_data64(sqe, CloseRequest);
    ++m_inFlight;
}

// Requests still waiting in the ring are sent with the cancel and answered
// -ECANCELED; kernels before 5.19 do not know "any" and answer the cancel
// -EINVAL: then every request runs to its end.
void StatBatch::cancelPending()
{
    if (!m_ring || m_inFlight == 0)
        return;
    io_uring_sqe *sqe = takeEntry();
    if (!sqe)
        return; // the requests run to their end
    io_uring_prep_cancel64(sqe, 0, IORING_ASYNC_CANCEL_ANY);
    io_uring_sqe_set_data64(sqe, CancelRequest);
    send();
}

StatBatch::Queue::Queue(Queue &&other) noexcept
    : m_batch(std::exchange(other.m_batch, nullptr))
    , m_front(std::exchange(other.m_front, -1))
    , m_back(std::exchange(other.m_back, -1))
    , m_size(std::exchange(other.m_size, 0))
{
}

StatBatch::Queue &StatBatch::Queue::operator=(Queue &&other) noexcept
{
    if (this != &other) {
        drop();
        m_batch = std::exchange(other.m_batch, nullptr);
        m_front = std::exchange(other.m_front, -1);
        m_back = std::exchange(other.m_back, -1);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

bool StatBatch::Queue::ask(int dirFd, const char *name, std::size_t tag)
{
    if (!m_batch || m_batch->freeSlots() == 0)
        return false;
    io_uring_sqe *sqe = m_batch->takeEntry();
    if (!sqe)
        return false;
    Slots &all = *m_batch->m_slots;
    const int index = all.take();
    Slots::Slot &slot = all[index];
    slot.tag = tag;
    slot.answered = false;
    slot.next = -1;
    io_uring_prep_statx(sqe, dirFd, name, int(sys::entryStatxFlags()), sys::entryStatxMask(), &slot.answer);
    io_uring_sqe_set_data64(sqe, std::uint64_t(index));
    ++m_batch->m_inFlight;
    if (m_back >= 0)
        all[m_back].next = index;
    else
        m_front = index;
    m_back = index;
    ++m_size;
    return true;
}

std::size_t StatBatch::Queue::frontTag() const
{
    return (*m_batch->m_slots)[m_front].tag;
}

const struct statx *StatBatch::Queue::waitFront()
{
    m_batch->waitForSlot(m_front);
    const Slots::Slot &slot = (*m_batch->m_slots)[m_front];
    if (!m_batch->m_ring)
        return nullptr; // the ring broke: an answer that came may be overwritten no more, but is not trusted
    return slot.result == 0 ? &slot.answer : nullptr;
}

bool StatBatch::Queue::answered()
{
    const auto allAnswered = [this] {
        for (int index = m_front; index >= 0; index = (*m_batch->m_slots)[index].next) {
            if (!m_batch->isAnswered(index))
                return false;
        }
        return true;
    };
    if (!m_batch || !m_batch->m_ring || allAnswered())
        return true;
    m_batch->reap();
    return allAnswered();
}

// A slot is freed only once its answer was reaped; a broken ring's slots are
// never freed, since the kernel may still write into them.
void StatBatch::Queue::popFront()
{
    const int index = m_front;
    m_batch->waitForSlot(index);
    m_front = (*m_batch->m_slots)[index].next;
    if (m_front < 0)
        m_back = -1;
    --m_size;
    if (m_batch->m_ring)
        m_batch->m_slots->free(index);
}

void StatBatch::Queue::settle()
{
    if (!m_batch)
        return;
    for (int index = m_front; index >= 0; index = (*m_batch->m_slots)[index].next)
        m_batch->waitForSlot(index);
}

void StatBatch::Queue::drop()
{
    if (!m_batch)
        return;
    while (m_size > 0)
        popFront();
    m_batch = nullptr;
}

} // namespace scan::detail
