// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/descriptorcache.h"

#include "scan/statbatch.h"
#include "sys/displayname.h"
#include "sys/drivepath.h"
#include "sys/findfile.h"

#include <QByteArrayList>

#include <algorithm>
#include <utility>

namespace scan::detail {

namespace {

// A folder found, along its path, to be another one than the folder listed
// there: it was moved or replaced since, and is passed over as gone.
sys::Failure replacedFolder()
{
    return sys::Failure{sys::win32::PathNotFound, sys::Operation::OpenFolder, {}, {}, 0};
}

// A folder the walk cannot reach any more: neither an open ancestor nor the
// root is left to open it from, or its parent could not be opened again.
sys::Failure unreachableFolder()
{
    return sys::Failure{sys::win32::AccessDenied, sys::Operation::OpenFolder, {}, {}, 0};
}

} // namespace

CountedFd::CountedFd(sys::DirFd fd, DescriptorBudget &budget) : m_fd(fd.release()), m_budget(&budget)
{
    if (m_fd >= 0)
        ++m_budget->open;
}

CountedFd::CountedFd(CountedFd &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_budget(std::exchange(other.m_budget, nullptr))
{
}

CountedFd &CountedFd::operator=(CountedFd &&other) noexcept
{
    if (this != &other) {
        reset();
        m_fd = std::exchange(other.m_fd, -1);
        m_budget = std::exchange(other.m_budget, nullptr);
    }
    return *this;
}

void CountedFd::reset()
{
    if (m_fd < 0)
        return;
    --m_budget->open;
    if (m_budget->ring)
        m_budget->ring->closeLater(m_fd);
    else
        sys::DirFd(m_fd).reset();
    m_fd = -1;
}

sys::DirFd CountedFd::release()
{
    if (m_fd >= 0)
        --m_budget->open;
    return sys::DirFd(std::exchange(m_fd, -1));
}

DescriptorCache::DescriptorCache(int limit, const QByteArray &path, CacheClient &client, WorkSharing *sharing)
    : m_path(path), m_client(client), m_sharing(sharing), m_root(sharing ? sharing->root() : WalkRoot{})
{
    m_budget.limit = limit;
}

void DescriptorCache::push(CountedFd fd, const sys::DirectoryId &id)
{
    m_folders.push_back({std::move(fd), id, m_path.size()});
}

// The parent is opened again through "..": one system call, whatever the
// depth, and it reaches the very folder that was listed even if it was
// renamed meanwhile (the identity check catches a child moved elsewhere; the
// parent is then opened along its path when the walk needs it).
CountedFd DescriptorCache::pop()
{
    Folder child = std::move(m_folders.back());
    m_folders.pop_back();
    if (!m_folders.empty() && !m_folders.back().fd.isOpen() && child.fd.isOpen())
        reopenThroughDotDot(m_folders.size() - 1, child.fd.get());
    m_evictFrom = std::min(m_evictFrom, std::max<std::size_t>(1, m_folders.size()));
    return std::move(child.fd);
}

void DescriptorCache::clear()
{
    m_folders.clear();
    m_evictFrom = 1;
}

bool DescriptorCache::reopenClosedDeepest()
{
    const std::size_t deepest = m_folders.size() - 1;
    return !withDescriptors([&] { return reopen(deepest); });
}

OpenedFolder DescriptorCache::openChild(const char *name, Boundary boundary)
{
    OpenedFolder child;
    child.failure = withDescriptors([&] {
        const std::size_t deepest = m_folders.size() - 1;
        if (!m_folders[deepest].fd.isOpen()) { // closed while this worker waited for descriptors
            OpenFailure reopened = reopen(deepest);
            if (reopened)
                return sys::isOutOfDescriptors(*reopened) ? reopened : OpenFailure(unreachableFolder());
        }
        sys::OpenedDir opened = openCounted(m_folders[deepest].fd.get(), name, boundary, child.otherVolume);
        child.fd = adopt(std::move(opened.fd));
        return std::move(opened.failure);
    });
    return child;
}

OpenedFolder DescriptorCache::openFromRoot(const QByteArray &path, const sys::DirectoryId &id)
{
    OpenedFolder folder;
    folder.failure = withDescriptors([&] {
        if (m_root.fd < 0)
            return OpenFailure(unreachableFolder());
        return openAlong(path, m_root.fd, m_root.pathLength, path.size(), id, folder.fd);
    });
    return folder;
}

// Closes every folder of the walk, the start too: a parallel walk can open
// each of them again from the root.
void DescriptorCache::closeEverything()
{
    for (std::size_t index = 0; index < m_folders.size(); ++index)
        closeFolder(index);
    m_client.closeSetAside();
    if (m_budget.ring)
        m_budget.ring->send(); // the closings
    m_evictFrom = std::max<std::size_t>(m_folders.size(), 2) - 1;
}

// Runs `attempt`, an opening. When the process has no descriptor left even
// after the walk closed its ancestors and the queue gave back its own, the
// worker closes everything it holds, takes the token to run alone, and runs
// the attempt once more: only the root and what the attempt opens are held
// then, so a failure is the system's last word.
template<typename Attempt>
OpenFailure DescriptorCache::withDescriptors(const Attempt &attempt)
{
    OpenFailure failure = attempt();
    if (!failure || !sys::isOutOfDescriptors(*failure) || !m_sharing || m_root.fd < 0)
        return failure;
    closeEverything();
    if (!m_sharing->waitToRunAlone())
        return failure;
    failure = attempt();
    m_sharing->goOnTogether();
    return failure;
}

sys::OpenedDir DescriptorCache::openWithin(int parentFd, const char *name, Boundary boundary, bool &otherVolume)
{
    if (boundary == Boundary::AnyVolume)
        return sys::openDirectoryAt(parentFd, name);
    if (m_budget.ring)
        m_budget.ring->send(); // what was queued is answered while the walk goes down
    return sys::openDirectoryWithinVolume(parentFd, name, otherVolume);
}

// Opens a directory within the budget, never closing `parentFd` to make
// room. When the process has no descriptor left, every ancestor is closed,
// the closings queued in the ring are sent, the ring itself is given up, and
// the folders waiting in the work queue give theirs back, trying again after
// each step.
sys::OpenedDir DescriptorCache::openCounted(int parentFd, const char *name, Boundary boundary, bool &otherVolume)
{
    makeRoomForOne(parentFd);
    sys::OpenedDir opened = openWithin(parentFd, name, boundary, otherVolume);
    const auto retryAfter = [&](const auto &freeSome) {
        if (!opened.failure || !sys::isOutOfDescriptors(*opened.failure))
            return;
        freeSome();
        opened = openWithin(parentFd, name, boundary, otherVolume);
    };
    retryAfter([&] { closeAncestors(parentFd); });
    if (m_budget.ring)
        retryAfter([&] { m_budget.ring->send(); });
    if (m_budget.ring)
        retryAfter([&] { m_client.giveUpRing(); });
    if (m_sharing)
        retryAfter([&] { m_sharing->giveBackDescriptors(); });
    return opened;
}

// Closes the shallowest open folders until one more descriptor fits the
// budget, up to the folder `keepFd` that is being opened from. The start and
// the deepest folder stay open: the deepest is being read, and the start is
// where every reopening can begin.
void DescriptorCache::makeRoomForOne(int keepFd)
{
    const std::size_t deepest = m_folders.empty() ? 0 : m_folders.size() - 1;
    while (m_budget.open >= m_budget.limit && m_evictFrom < deepest) {
        if (m_folders[m_evictFrom].fd.get() == keepFd)
            break;
        closeFolder(m_evictFrom);
        ++m_evictFrom;
    }
}

// Closes every folder but the start, the deepest, and the folder `keepFd`.
void DescriptorCache::closeAncestors(int keepFd)
{
    m_evictFrom = std::max<std::size_t>(m_folders.size(), 2) - 1;
    for (std::size_t index = 1; index + 1 < m_folders.size(); ++index) {
        if (m_folders[index].fd.get() == keepFd)
            m_evictFrom = std::min(m_evictFrom, index);
        else
            closeFolder(index);
    }
}

void DescriptorCache::closeFolder(std::size_t index)
{
    if (!m_folders[index].fd.isOpen())
        return;
    m_client.settle(index); // its requests name the descriptor
    m_folders[index].fd.reset();
}

bool DescriptorCache::reopenThroughDotDot(std::size_t parent, int childFd)
{
    bool otherVolume = false;
    CountedFd opened = adopt(std::move(openCounted(childFd, "..", Boundary::AnyVolume, otherVolume).fd));
    sys::TSearchRec self;
    sys::DirectoryId id;
    if (!opened.isOpen() || !sys::describeDirectory(opened.get(), 0, self, id) || id != m_folders[parent].id)
        return false; // the child was moved elsewhere: the parent's path is tried later
    m_folders[parent].fd = std::move(opened);
    m_evictFrom = std::min(m_evictFrom, parent);
    return true;
}

// Opens the folder at `index` again, from the nearest open ancestor (or the
// root of a parallel walk), and checks it is still the folder that was listed.
OpenFailure DescriptorCache::reopen(std::size_t index)
{
    std::size_t base = index;
    while (base > 0 && !m_folders[base].fd.isOpen())
        --base;
    const bool fromFolder = m_folders[base].fd.isOpen();
    if (!fromFolder && m_root.fd < 0)
        return unreachableFolder();
    const int baseFd = fromFolder ? m_folders[base].fd.get() : m_root.fd;
    const qsizetype from = fromFolder ? m_folders[base].pathEnd : m_root.pathLength;
    CountedFd reopened;
    OpenFailure failure = openAlong(m_path, baseFd, from, m_folders[index].pathEnd, m_folders[index].id, reopened);
    if (failure)
        return failure;
    m_folders[index].fd = std::move(reopened);
    m_evictFrom = std::min(m_evictFrom, std::max<std::size_t>(index, 1));
    return std::nullopt;
}

// Opens the folder whose drive path is `path` up to `to`, name by name from
// the open folder `baseFd` whose path ends at `from`, never through a link,
// and checks it is the folder `id`. Works at any depth, since no path longer
// than one name is given to the system.
OpenFailure DescriptorCache::openAlong(const QByteArray &path, int baseFd, qsizetype from, qsizetype to,
                                       const sys::DirectoryId &id, CountedFd &opened)
{
    const QByteArrayList names = from < to ? path.mid(from + 1, to - from - 1).split('\\') : QByteArrayList{"."};
    CountedFd current;
    for (const QByteArray &carried : names) {
        const QByteArray name = sys::nameFromDrivePath(carried);
        bool otherVolume = false;
        sys::OpenedDir next =
            openCounted(current.isOpen() ? current.get() : baseFd, name.constData(), Boundary::AnyVolume, otherVolume);
        if (!next.fd.isOpen())
            return std::move(next.failure);
        current = adopt(std::move(next.fd));
    }
    sys::TSearchRec self;
    sys::DirectoryId found;
    if (!sys::describeDirectory(current.get(), 0, self, found) || found != id)
        return replacedFolder();
    opened = std::move(current);
    return std::nullopt;
}

} // namespace scan::detail
