// SPDX-License-Identifier: GPL-3.0-or-later
// The depth-first walk that each worker of ScanTree runs: a stack of
// directories whose names were read in one go, visited in two passes (the
// sub-directories the walk goes into, then the other names, whose stats came
// meanwhile). Its descriptors are the descriptor cache's, its stat requests
// the worker's StatBatch's, and the folders it sets aside wait in
// SetAsideFolders.
#pragma once

#include "scan/descriptorcache.h"
#include "scan/scantree.h"
#include "scan/setaside.h"
#include "scan/statbatch.h"
#include "scan/walklevel.h"
#include "scan/walkstart.h"
#include "scan/worksharing.h"
#include "sys/direntry.h"
#include "sys/dirreader.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace scan::detail {

struct WalkSettings {
    std::uint32_t mask = 0;
    Recurse recurse = Recurse::Yes;
    sys::Stamps stamps = sys::Stamps::Read;
    int openBudget = 3; // directories this walk may keep open at once
    StatRequests statRequests = StatRequests::Plain;
};

class TreeWalk : private CacheClient
{
public:
    // `stop`, when given, ends the walk once set; `sharing`, when given,
    // takes sub-directories it wants instead of the walk entering them.
    TreeWalk(const WalkSettings &settings, const TScanFunc &visit, const TUnlistedFunc &unlisted,
             const std::atomic<bool> *stop = nullptr, WorkSharing *sharing = nullptr);
    ~TreeWalk() override;
    TreeWalk(const TreeWalk &) = delete;
    TreeWalk &operator=(const TreeWalk &) = delete;

    // Walks `start`, known as `path`, and everything below it that is not
    // shared. Returns Visit::StopWalk when the walk was ended before its end.
    Visit walk(const QByteArray &path, OpenDirectory start);

private:
    // The sub-directory just visited, opened to describe it, until it is entered.
    struct Child {
        CountedFd fd;
        OpenDirectory dir; // all but the descriptor
    };

    bool stopRequested() const;
    bool pushLevel(CountedFd fd, OpenDirectory dir, qsizetype parentPathLength);
    void popLevel();
    bool nextEntry(WalkLevel &level);
    bool isWalkedInto(unsigned char type) const;
    static bool startFilesPass(WalkLevel &level);
    bool canSetAside(WalkLevel &level);
    Visit setAside();
    Visit visitSetAside();
    bool describeByOpening(WalkLevel &level, std::size_t at, const char *name, unsigned char type);
    bool describeOpened(const WalkLevel &level, OpenedFolder &opened, Child &child, sys::TSearchRec &self);
    bool lookUp(WalkLevel &level, int dirFd, std::size_t at, const char *name, unsigned char type);
    bool lookUpInBatch(WalkLevel &level, int dirFd, std::size_t at, const char *name, unsigned char type);
    int askAhead(WalkLevel &level, int dirFd);
    bool withLinkTarget(int dirFd, const char *name);
    void dropChild();
    void enter();
    std::optional<Child> openChild();
    void reportUnlisted(const QByteArray &path) const;
    int deepestFd() const { return m_cache.fd(m_levels.size() - 1); }

    void settle(std::size_t index) override;
    void closeSetAside() override;
    void giveUpRing() override;

    WalkSettings m_settings;
    const TScanFunc &m_visit;
    const TUnlistedFunc &m_unlisted;
    const std::atomic<bool> *m_stop;
    WorkSharing *m_sharing;

    sys::ReadBuffer m_buffer;
    sys::PackedNames m_scratch;
    QByteArray m_path;
    sys::TSearchRec m_entry;
    // The stat requests of the directories on the stack and set aside, each
    // directory's in a queue of its own; none when the plain calls are made.
    // Declared first: the descriptors below close through it.
    std::unique_ptr<StatBatch> m_batch;
    DescriptorCache m_cache;
    std::vector<WalkLevel> m_levels; // the stack, as deep as the cache's
    SetAsideFolders m_setAside;
    std::optional<Child> m_child;
    // The sub-directory m_entry could not be opened: report it after its visit.
    bool m_childUnlisted = false;
};

} // namespace scan::detail
