// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/treewalk.h"

#include "sys/displayname.h"
#include "sys/drivepath.h"

#include <algorithm>
#include <cstring>

namespace scan::detail {

namespace {

constexpr unsigned char DirectoryType = 4; // DT_DIR

// A directory entry the walk goes into: a real directory of the same volume.
bool isEnterable(const sys::TSearchRec &entry)
{
    return (entry.Attr & sys::attr::Directory) && !(entry.Attr & (sys::attr::ReparsePoint | sys::attr::SysFile))
        && entry.Name != "." && entry.Name != "..";
}

// Stat requests each worker may have in flight or answered and not yet
// visited, over all the directories of its stack.
constexpr int BatchSlots = 256;

// Reuses the record's buffer: no allocation per entry in a long walk.
void setName(QByteArray &to, const char *name)
{
    const auto length = qsizetype(std::strlen(name));
    to.resize(length);
    std::memcpy(to.data(), name, std::size_t(length));
}

} // namespace

TreeWalk::TreeWalk(const WalkSettings &settings, const TScanFunc &visit, const TUnlistedFunc &unlisted,
                   const std::atomic<bool> *stop, WorkSharing *sharing)
    : m_settings(settings)
    , m_visit(visit)
    , m_unlisted(unlisted)
    , m_stop(stop)
    , m_sharing(sharing)
    , m_cache(settings.openBudget, m_path, *this, sharing)
{
}

TreeWalk::~TreeWalk() = default;

bool TreeWalk::stopRequested() const
{
    return m_stop && m_stop->load(std::memory_order_relaxed);
}

Visit TreeWalk::walk(const QByteArray &path, OpenDirectory start)
{
    m_path = path;
    if (m_settings.statRequests == StatRequests::Batched && !m_batch && batchedStatsAllowed()) {
        m_batch = StatBatch::withKernelRing(BatchSlots); // none to be had: the plain calls
        m_cache.budget().ring = m_batch.get();
    }
    CountedFd startFd = m_cache.adopt(std::move(start.fd));
    if (!startFd.isOpen()) { // given back by the work queue: opened again from the root
        OpenedFolder reopened = m_cache.openFromRoot(m_path, start.id);
        if (reopened.failure) {
            reportUnlisted(m_path);
            return Visit::Continue;
        }
        startFd = std::move(reopened.fd);
    }
    if (!pushLevel(std::move(startFd), std::move(start), path.size()))
        return Visit::Continue;
    bool stopped = false;
    while (!m_levels.empty() && !stopped) {
        stopped = stopRequested();
        if (stopped)
            break;
        WalkLevel &level = m_levels.back();
        if (!nextEntry(level)) {
            if (!startFilesPass(level))
                popLevel();
            else if (canSetAside(level))
                stopped = setAside() == Visit::StopWalk;
            continue;
        }
        const Visit next = m_visit(m_path, m_entry);
        stopped = next == Visit::StopWalk;
        if (next == Visit::StopThisDirectory)
            popLevel();
        else if (next == Visit::Continue && m_settings.recurse == Recurse::Yes && isEnterable(m_entry))
            enter();
    }
    while (!stopped && !m_setAside.empty())
        stopped = visitSetAside() == Visit::StopWalk; // a walk that was stopped leaves them
    dropChild();
    if (m_batch)
        m_batch->cancelPending(); // the answers of a stopped walk are not awaited in full
    m_setAside.clear(); // each queue waits for its answers before its descriptor closes
    m_levels.clear();
    m_cache.clear();
    if (m_batch)
        m_batch->send(); // the closings
    return stopped ? Visit::StopWalk : Visit::Continue;
}

// Reads the directory's names and puts it on the stack, its descriptor held
// by the cache. A directory whose listing fails is reported and left.
bool TreeWalk::pushLevel(CountedFd fd, OpenDirectory dir, qsizetype parentPathLength)
{
    m_scratch.clear();
    if (!sys::readNames(fd.get(), m_settings.mask, m_buffer, m_scratch)) {
        reportUnlisted(m_path);
        return false;
    }
    WalkLevel level;
    level.names.assign(m_scratch.cbegin(), m_scratch.cend()); // exactly as large as the names
    level.parentPathLength = parentPathLength;
    level.id = dir.id;
    level.own = dir.own;
    level.parent = dir.parent;
    level.dotsLeft = dir.withDots ? 2 : 0;
    level.directoriesPass = m_settings.recurse == Recurse::Yes;
    if (m_batch)
        level.stats = m_batch->queue();
    const int dirFd = fd.get();
    m_levels.push_back(std::move(level));
    m_cache.push(std::move(fd), dir.id);
    // The requests go with the next opening of a directory or wait for an
    // answer, and are answered while the walk is below this directory or
    // while it waits aside.
    if (m_batch && m_settings.stamps == sys::Stamps::Read)
        askAhead(m_levels.back(), dirFd);
    return true;
}

// Leaves the deepest directory; the cache opens its parent again if it was closed.
void TreeWalk::popLevel()
{
    dropChild();
    m_levels.back().stats.drop();
    m_path.truncate(m_levels.back().parentPathLength);
    m_levels.pop_back();
    m_cache.pop();
}

// The next entry of the directory that matches the mask, looked up now,
// relative to the directory's descriptor: "." and ".." first.
bool TreeWalk::nextEntry(WalkLevel &level)
{
    dropChild(); // the last entry's, when it was not entered
    if (level.dotsLeft > 0) {
        const bool isDot = level.dotsLeft == 2;
        --level.dotsLeft;
        m_entry.Attr = sys::attr::Directory;
        m_entry.Name = isDot ? QByteArrayLiteral(".") : QByteArrayLiteral("..");
        m_entry.FindData = isDot ? level.own : level.parent;
        return true;
    }
    while (level.next < level.names.size()) {
        const auto [at, type, name] = takeName(level.names, level.next);
        if (isWalkedInto(type) != level.directoriesPass)
            continue;
        if (!m_cache.reopenDeepest()) {
            reportUnlisted(m_path);
            level.directoriesPass = false; // nothing more to visit
            break;
        }
        const bool found = level.directoriesPass ? describeByOpening(level, at, name, type)
                                                 : lookUp(level, deepestFd(), at, name, type);
        if (found)
            return true;
    }
    level.next = level.names.size();
    return false;
}

// Whether a name of this listed type is a directory the walk goes into,
// described by opening it rather than by a stat of its own.
bool TreeWalk::isWalkedInto(unsigned char type) const
{
    return type == DirectoryType && m_settings.recurse == Recurse::Yes;
}

// Ends the directories pass of `level` and starts the other names over from
// the first; false once both passes are done.
bool TreeWalk::startFilesPass(WalkLevel &level)
{
    if (!level.directoriesPass)
        return false;
    level.directoriesPass = false;
    level.next = 0;
    return !level.names.empty();
}

// Whether the deepest directory, whose other names are next, should wait
// aside while the walk goes on: when none of its stats has come yet, every
// name of it has been asked for, and a descriptor more fits the budget. Names
// of unknown type may be directories to go into, so they are visited in place.
bool TreeWalk::canSetAside(WalkLevel &level)
{
    const DescriptorBudget &budget = m_cache.budget();
    return m_batch && level.stats.size() > 0 && level.askedUpTo >= level.names.size() && !level.unknownTypes
        && budget.open + 2 < budget.limit && !level.stats.answered();
}

// Takes the deepest directory off the stack, its stat requests in flight and
// its descriptor open, to visit its other names later; then visits the
// folders set aside that are due.
Visit TreeWalk::setAside()
{
    dropChild();
    SetAsideFolder folder{{}, std::move(m_levels.back()), QByteArray(m_path.constData(), m_path.size())};
    m_path.truncate(folder.level.parentPathLength);
    m_levels.pop_back();
    // Among the folders set aside before the cache pops it: should the
    // parent's reopening give the ring up, its requests are dropped too.
    m_setAside.add(std::move(folder)).fd = m_cache.pop();
    while (!m_batch || m_setAside.oldestIsDue()) {
        if (m_setAside.empty())
            break;
        if (visitSetAside() == Visit::StopWalk)
            return Visit::StopWalk;
    }
    return Visit::Continue;
}

// Visits the names of the oldest folder set aside that the walk does not go
// into, and closes it.
Visit TreeWalk::visitSetAside()
{
    SetAsideFolder folder = m_setAside.takeOldest();
    WalkLevel &level = folder.level;
    if (!folder.fd.isOpen()) { // closed when this worker ran short of descriptors
        OpenedFolder reopened = m_cache.openFromRoot(folder.path, level.id);
        if (reopened.failure) {
            reportUnlisted(folder.path);
            return Visit::Continue;
        }
        folder.fd = std::move(reopened.fd);
    }
    while (level.next < level.names.size()) {
        if (stopRequested())
            return Visit::StopWalk;
        const auto [at, type, name] = takeName(level.names, level.next);
        if (isWalkedInto(type) || !lookUp(level, folder.fd.get(), at, name, type))
            continue;
        const Visit next = m_visit(folder.path, m_entry);
        if (next != Visit::Continue)
            return next == Visit::StopWalk ? Visit::StopWalk : Visit::Continue;
    }
    return Visit::Continue;
}

// Describes the sub-directory `name` by opening it, never through a link nor
// into another volume: the walk opens it anyway to read it, and the stat of
// the open directory tells what a stat of its name would, so the entry costs
// no stat of its own. The mount point of another volume is looked up by its
// name only where the mask lets system entries through (nothing is asked of
// it otherwise); a directory that cannot be opened is looked up by its name,
// visited, and reported as unlisted.
bool TreeWalk::describeByOpening(WalkLevel &level, std::size_t at, const char *name, unsigned char type)
{
    setName(m_entry.Name, name);
    OpenedFolder opened = m_cache.openChild(name, Boundary::ThisVolume);
    if (opened.otherVolume)
        return (m_settings.mask & sys::attr::SysFile) && lookUp(level, deepestFd(), at, name, type);
    Child child;
    sys::TSearchRec self;
    if (describeOpened(level, opened, child, self)) {
        m_entry.Attr = self.Attr | (name[0] == '.' ? sys::attr::Hidden : 0);
        m_entry.FindData = self.FindData;
        const bool isOtherVolume = m_entry.Attr & sys::attr::SysFile;
        if (!isOtherVolume && sys::matchesMask(m_entry.Attr, m_settings.mask)) {
            m_child = std::move(child);
            return true;
        }
        return sys::matchesMask(m_entry.Attr, m_settings.mask); // another volume: never entered
    }
    if (!lookUp(level, deepestFd(), at, name, type))
        return false;
    m_childUnlisted = !opened.isGone() && isEnterable(m_entry);
    return true;
}

// Describes the sub-directory just opened by its own stat (`self`), taking
// it as `child`; false when it was not opened or could not be described.
bool TreeWalk::describeOpened(const WalkLevel &level, OpenedFolder &opened, Child &child, sys::TSearchRec &self)
{
    if (!opened.fd.isOpen() || !sys::describeDirectory(opened.fd.get(), level.id.device, self, child.dir.id))
        return false;
    child.fd = std::move(opened.fd);
    child.dir.own = self.FindData;
    child.dir.parent = level.own;
    child.dir.withDots = (m_settings.mask & sys::attr::Directory) != 0;
    return true;
}

// Closes the sub-directory opened to describe the last entry, if it was not entered.
void TreeWalk::dropChild()
{
    m_child.reset();
    m_childUnlisted = false;
}

// Goes into the directory entry just visited, or hands it to another worker.
void TreeWalk::enter()
{
    std::optional<Child> child = std::move(m_child);
    m_child.reset();
    if (m_childUnlisted) {
        m_childUnlisted = false;
        reportUnlisted(sys::childPath(m_path, m_entry.Name));
        return;
    }
    if (!child)
        child = openChild();
    if (!child)
        return;
    const qsizetype parentPathLength = m_path.size();
    m_path += '\\';
    m_path += m_entry.Name;
    if (m_entry.Name.contains('\\')) // a name's own "\" travels as "/" in a drive path (sys/drivepath.h)
        std::replace(m_path.end() - m_entry.Name.size(), m_path.end(), '\\', '/');
    if (m_sharing && m_sharing->wantsWork()) {
        child->dir.fd = child->fd.release(); // the work queue's now
        // A deep copy: the other worker's path shares no data with this one's.
        m_sharing->share(QByteArray(m_path.constData(), m_path.size()), std::move(child->dir));
        m_path.truncate(parentPathLength);
        return;
    }
    if (!pushLevel(std::move(child->fd), std::move(child->dir), parentPathLength))
        m_path.truncate(parentPathLength);
}

// Opens the sub-directory m_entry of the deepest directory, a directory whose
// listing did not tell its type, and checks that no other volume was mounted
// on it since it was looked up.
std::optional<TreeWalk::Child> TreeWalk::openChild()
{
    OpenedFolder opened = m_cache.openChild(m_entry.Name.constData(), Boundary::AnyVolume);
    if (opened.isGone())
        return std::nullopt;
    Child child;
    sys::TSearchRec self;
    if (!describeOpened(m_levels.back(), opened, child, self)) {
        reportUnlisted(sys::childPath(m_path, m_entry.Name));
        return std::nullopt;
    }
    if (self.Attr & sys::attr::SysFile)
        return std::nullopt;
    return child;
}

// A walk being stopped reports nothing more: what it did not read, it was told not to.
void TreeWalk::reportUnlisted(const QByteArray &path) const
{
    if (m_unlisted && !stopRequested())
        m_unlisted(path);
}

void TreeWalk::settle(std::size_t index)
{
    m_levels[index].stats.settle();
}

void TreeWalk::closeSetAside()
{
    m_setAside.closeAll();
}

// Gives the worker's ring up once every directory's requests are answered:
// the walk goes on with the plain calls.
void TreeWalk::giveUpRing()
{
    for (WalkLevel &level : m_levels)
        level.stats.drop();
    m_setAside.dropRequests();
    m_cache.budget().ring = nullptr;
    m_batch.reset();
}

} // namespace scan::detail
