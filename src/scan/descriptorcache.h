// SPDX-License-Identifier: GPL-3.0-or-later
// The directory descriptors of one walker, with their budget in the types: a
// counted descriptor (CountedFd) is counted while it is open, whoever holds
// it, and one owner (DescriptorCache) keeps the walk's stack of folders,
// makes room within the budget by closing the shallowest ones, and opens a
// closed folder again when the walk needs it: its parent through the child's
// "..", or name by name along the walk's path from the nearest open ancestor
// or the root of a parallel walk, each time checking that it is still the
// folder that was listed. When the process itself has no descriptor left,
// the cache closes what it can, the other workers give theirs back, and at
// last the worker runs alone with only what it needs.
#pragma once

#include "scan/worksharing.h"
#include "sys/direntry.h"
#include "sys/dirreader.h"

#include <QByteArray>

#include <cstddef>
#include <optional>
#include <vector>

namespace scan::detail {

class StatBatch;

// How many descriptors a walker holds and may hold, and how it closes them.
struct DescriptorBudget {
    int limit = 3;
    int open = 0;
    // Closes them and opens sub-directories with its next batch, while the
    // walker has one.
    StatBatch *ring = nullptr;
};

// A directory descriptor counted against a budget while it is open.
class CountedFd
{
public:
    CountedFd() = default;
    CountedFd(sys::DirFd fd, DescriptorBudget &budget);
    ~CountedFd() { reset(); }
    CountedFd(CountedFd &&other) noexcept;
    CountedFd &operator=(CountedFd &&other) noexcept;
    CountedFd(const CountedFd &) = delete;
    CountedFd &operator=(const CountedFd &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    // Closes it, through the budget's ring when there is one.
    void reset();
    // Takes it out of the budget: the caller's to close (the work queue's).
    sys::DirFd release();

private:
    int m_fd = -1;
    DescriptorBudget *m_budget = nullptr;
};

// What the walker does for the cache before it closes a folder, and when the
// process has no descriptor left.
class CacheClient
{
public:
    virtual ~CacheClient() = default;
    // Waits until no request in flight names the descriptor of folder `index`.
    virtual void settle(std::size_t index) = 0;
    // Closes the folders set aside, which are opened again by their path.
    virtual void closeSetAside() = 0;
    // Gives the worker's ring up: it holds a descriptor the plain calls do not need.
    virtual void giveUpRing() = 0;
};

// Whether an opening may cross into another volume.
enum class Boundary { AnyVolume, ThisVolume };

// Why a folder could not be opened (sys/dirreader.h says what a walk makes
// of it); none when it was.
using OpenFailure = std::optional<sys::Failure>;

struct OpenedFolder {
    CountedFd fd;
    OpenFailure failure;
    bool otherVolume = false; // the name is the mount point of another volume

    bool isGone() const { return failure && sys::isGone(*failure); }
};

class DescriptorCache
{
public:
    // `path` is the walk's drive path, whose names lead from the root to the
    // deepest folder; `sharing` (optional) the parallel walk's.
    DescriptorCache(int limit, const QByteArray &path, CacheClient &client, WorkSharing *sharing);

    DescriptorBudget &budget() { return m_budget; }
    CountedFd adopt(sys::DirFd fd) { return CountedFd(std::move(fd), m_budget); }

    // The stack of folders, the deepest last; a folder pushed now ends the
    // walk's path as it is now.
    void push(CountedFd fd, const sys::DirectoryId &id);
    // Leaves the deepest folder and returns its descriptor (closed when
    // dropped; a folder set aside keeps it). Its parent, when closed, is
    // opened again through the child's "..".
    CountedFd pop();
    void clear();
    std::size_t depth() const { return m_folders.size(); }
    int fd(std::size_t index) const { return m_folders[index].fd.get(); }
    const sys::DirectoryId &id(std::size_t index) const { return m_folders[index].id; }

    // Opens the deepest folder again, if it was closed; whether it is open.
    // Asked before every entry: the folder is almost always open.
    bool reopenDeepest() { return m_folders.back().fd.isOpen() || reopenClosedDeepest(); }
    // Opens the sub-directory `name` of the deepest folder, never through a link.
    OpenedFolder openChild(const char *name, Boundary boundary);
    // Opens the folder whose drive path is `path` (from the root of the walk
    // on) name by name from the root, and checks it is the folder `id`.
    OpenedFolder openFromRoot(const QByteArray &path, const sys::DirectoryId &id);
    // Closes every folder of the stack and those set aside.
    void closeEverything();

private:
    struct Folder {
        CountedFd fd;
        sys::DirectoryId id;
        qsizetype pathEnd = 0; // where its drive path ends in the walk's path
    };

    bool reopenClosedDeepest();
    template<typename Attempt>
    OpenFailure withDescriptors(const Attempt &attempt);
    sys::OpenedDir openWithin(int parentFd, const char *name, Boundary boundary, bool &otherVolume);
    sys::OpenedDir openCounted(int parentFd, const char *name, Boundary boundary, bool &otherVolume);
    void makeRoomForOne(int keepFd);
    void closeAncestors(int keepFd);
    void closeFolder(std::size_t index);
    bool reopenThroughDotDot(std::size_t parent, int childFd);
    OpenFailure reopen(std::size_t index);
    OpenFailure openAlong(const QByteArray &path, int baseFd, qsizetype from, qsizetype to, const sys::DirectoryId &id,
                          CountedFd &opened);

    DescriptorBudget m_budget;
    const QByteArray &m_path;
    CacheClient &m_client;
    WorkSharing *m_sharing;
    WalkRoot m_root;
    std::vector<Folder> m_folders;
    std::size_t m_evictFrom = 1; // the folders from 1 up to it (excluded) are closed
};

} // namespace scan::detail
