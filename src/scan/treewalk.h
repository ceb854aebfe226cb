// SPDX-License-Identifier: GPL-3.0-or-later
// The depth-first walk that each worker of ScanTree runs: a stack of
// directories whose names were read in one go, with only a bounded number of
// them kept open, each with its stat requests in flight, and a few directories
// set aside while the answers for their names come.
#pragma once

#include "scan/scantree.h"
#include "scan/statbatch.h"
#include "sys/direntry.h"
#include "sys/dirreader.h"

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace scan::detail {

// A directory opened for the walk and not read yet.
struct OpenDirectory {
    sys::DirFd fd;
    sys::DirectoryId id;
    sys::Win32FindData own; // the stamps its "." shows
    sys::Win32FindData parent; // the stamps its ".." shows
    bool withDots = false;
};

// The directory a parallel walk started from, kept open for the whole walk:
// every folder of the walk can be opened again from it, name by name.
struct WalkRoot {
    int fd = -1; // none: nothing can be opened again from the root
    qsizetype pathLength = 0; // of its drive path, which begins every path of the walk
};

// Where a walk may hand a sub-directory to another worker instead of entering
// it, and the descriptors the workers of one walk share.
class WorkSharing
{
public:
    virtual ~WorkSharing() = default;
    virtual bool wantsWork() const = 0;
    // Takes `dir` for another worker. Its descriptor may be given back before
    // a worker takes it: that worker opens it again from the root.
    virtual void share(QByteArray path, OpenDirectory dir) = 0;
    virtual WalkRoot root() const = 0;
    // The process has no descriptor left: closes those of the directories
    // waiting for a worker, and takes no more work until they are taken.
    virtual void giveBackDescriptors() = 0;
    // Waits, holding no descriptor, until no other worker is running, then
    // lets this one go on alone until it calls goOnTogether(). Returns false,
    // with nothing more to call, when the walk was stopped meanwhile.
    virtual bool waitToRunAlone() = 0;
    virtual void goOnTogether() = 0;
};

struct WalkSettings {
    std::uint32_t mask = 0;
    Recurse recurse = Recurse::Yes;
    sys::Stamps stamps = sys::Stamps::Read;
    int openBudget = 3; // directories this walk may keep open at once
    StatRequests statRequests = StatRequests::Plain;
};

// Opens the directory a walk starts from, whose host directory the caller
// knows, or reports it as unlisted: reads no process-wide state.
std::optional<OpenDirectory> openStartAt(const WalkStart &start, std::uint32_t mask, const TUnlistedFunc &unlisted);

class TreeWalk
{
public:
    // `stop`, when given, ends the walk once set; `sharing`, when given,
    // takes sub-directories it wants instead of the walk entering them.
    TreeWalk(const WalkSettings &settings, const TScanFunc &visit, const TUnlistedFunc &unlisted,
             const std::atomic<bool> *stop = nullptr, WorkSharing *sharing = nullptr);
    ~TreeWalk();
    TreeWalk(const TreeWalk &) = delete;
    TreeWalk &operator=(const TreeWalk &) = delete;

    // Walks `start`, known as `path`, and everything below it that is not
    // shared. Returns Visit::StopWalk when the walk was ended before its end.
    Visit walk(const QByteArray &path, OpenDirectory start);

private:
    struct Level;
    struct Parked;

    bool pushLevel(OpenDirectory dir, qsizetype parentPathLength);
    void popLevel();
    Level leaveDeepest();
    bool nextEntry(Level &level);
    bool isWalkedInto(unsigned char type) const;
    static bool startFilesPass(Level &level);
    bool canPark(Level &level);
    Visit parkLevel();
    Visit visitParked();
    bool reopenParked(Parked &parked);
    bool describeByOpening(Level &level, std::size_t at, const char *name, unsigned char type);
    bool lookUp(Level &level, std::size_t at, const char *name, unsigned char type);
    bool lookUpInBatch(Level &level, std::size_t at, const char *name, unsigned char type);
    int askAhead(Level &level);
    bool withLinkTarget(const Level &level, const char *name);
    void giveUpBatch();
    void dropChild();
    void enter();
    std::optional<OpenDirectory> openChild();
    sys::OpenFailure openChildFd(sys::OpenedDir &opened, bool *otherVolume = nullptr);
    bool openGivenBack(OpenDirectory &start);
    template<typename Attempt>
    sys::OpenFailure withDescriptors(const Attempt &attempt);
    sys::OpenedDir openCounted(int parentFd, const char *name, bool *otherVolume = nullptr);
    void makeRoomForOne(int keepFd);
    void closeAncestors(int keepFd);
    void closeEverything();
    void closeLevel(Level &level);
    void closeDescriptor(Level &level);
    bool reopenThroughDotDot(Level &parent, int childFd);
    sys::OpenFailure reopenFromAncestor(std::size_t index);
    sys::OpenFailure openAlong(int baseFd, qsizetype from, qsizetype to, const sys::DirectoryId &id,
                               sys::DirFd &opened);
    qsizetype pathEndOf(std::size_t index) const;
    void reportUnlisted(const QByteArray &path) const;

    WalkSettings m_settings;
    const TScanFunc &m_visit;
    const TUnlistedFunc &m_unlisted;
    const std::atomic<bool> *m_stop;
    WorkSharing *m_sharing;
    WalkRoot m_root;

    sys::ReadBuffer m_buffer;
    sys::PackedNames m_scratch;
    std::vector<Level> m_levels;
    std::deque<Parked> m_parked; // oldest first, at most MostParked
    QByteArray m_path;
    sys::TSearchRec m_entry;
    // The sub-directory m_entry, opened to describe it, until it is entered;
    // or, when it could not be opened, whether to report it after its visit.
    std::optional<OpenDirectory> m_child;
    bool m_childUnlisted = false;
    // The stat requests of the directories on the stack and set aside, each
    // directory's in a queue of its own; none when the plain calls are made.
    std::unique_ptr<StatBatch> m_batch;
    int m_openCount = 0;
    std::size_t m_evictFrom = 1; // levels above it (but the first) have no descriptor
};

} // namespace scan::detail
