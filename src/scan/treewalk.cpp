// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/treewalk.h"

#include "sys/displayname.h"
#include "sys/drivepath.h"

#include <QByteArrayList>

#include <linux/openat2.h>

#include <algorithm>
#include <cstring>

namespace scan::detail {

namespace {

// The mask that lets every entry through: for looking up ".." itself.
constexpr std::uint32_t EveryEntry = ~std::uint32_t(0);
constexpr unsigned char DirectoryType = 4; // DT_DIR
constexpr unsigned char UnknownType = 0; // DT_UNKNOWN: the listing does not say

// A directory entry the walk goes into: a real directory of the same volume.
bool isEnterable(const sys::TSearchRec &entry)
{
    return (entry.Attr & sys::attr::Directory) && !(entry.Attr & (sys::attr::ReparsePoint | sys::attr::SysFile))
        && entry.Name != "." && entry.Name != "..";
}

// Stat requests each worker may have in flight or answered and not yet
// visited, over all the directories of its stack.
constexpr int BatchSlots = 256;
// Requests one directory keeps ahead of the walk: tens of them, since at 8
// the batches gained little. A directory asks again once it is down to
// RefillBelow, so that each system call sends a batch, not one request.
constexpr int LevelDepth = 64;
constexpr int RefillBelow = 48;
// Directories a worker keeps aside, their answers coming: while it reads the
// next ones, the kernel answers these, and neither waits for the other. More
// would hold slots the directories being read need.
constexpr std::size_t MostParked = 4;

// One name of a directory's listing: where its record starts, the type the
// listing gave, and the name.
struct ListedName {
    std::size_t at;
    unsigned char type;
    const char *name;
};

// The name whose record starts at `cursor` in `names`; moves the cursor past it.
ListedName takeName(const sys::PackedNames &names, std::size_t &cursor)
{
    const std::size_t at = cursor;
    const char *record = names.data() + at;
    const char *name = record + 1;
    cursor += 2 + std::strlen(name);
    return {at, static_cast<unsigned char>(record[0]), name};
}

// Reuses the record's buffer: no allocation per entry in a long walk.
void setName(QByteArray &to, const char *name)
{
    const auto length = qsizetype(std::strlen(name));
    to.resize(length);
    std::memcpy(to.data(), name, std::size_t(length));
}

} // namespace

// One directory on the walk's stack: the names still to visit, and its
// descriptor while it is kept open.
struct TreeWalk::Level {
    sys::PackedNames names;
    std::size_t next = 0; // offset of the next name in `names`
    qsizetype parentPathLength = 0; // the walk's path before "\name" was added
    sys::DirFd fd;
    sys::DirectoryId id;
    sys::Win32FindData own;
    sys::Win32FindData parent;
    int dotsLeft = 0; // "." and ".." still to visit
    // The stat requests for its names from `next` on, up to askedUpTo.
    StatBatch::Queue stats;
    std::size_t askedUpTo = 0;
    // The first pass over the names visits the directories the walk goes
    // into, the second the other names: by then their stats have come.
    bool directoriesPass = false;
    bool unknownTypes = false; // among the names asked for: the listing did not tell
};

// A directory taken off the stack while the stats of its other names come,
// with its drive path.
struct TreeWalk::Parked {
    Level level;
    QByteArray path;
};

namespace {

std::optional<OpenDirectory> openStartOn(const QByteArray &path, const QByteArray &host, bool atDriveRoot,
                                         std::uint32_t mask, const TUnlistedFunc &unlisted)
{
    const auto report = [&] {
        if (unlisted)
            unlisted(path);
        return std::nullopt;
    };
    sys::OpenedDir opened = sys::openHostDirectory(host);
    if (!opened.fd.isOpen())
        return report();
    OpenDirectory start;
    start.fd = std::move(opened.fd);
    sys::TSearchRec self;
    if (!sys::describeDirectory(start.fd.get(), 0, self, start.id))
        return report();
    start.own = self.FindData;
    start.withDots = (mask & sys::attr::Directory) && !atDriveRoot;
    if (start.withDots) {
        sys::TSearchRec up;
        if (sys::describeEntry(start.fd.get(), "..", DirectoryType, EveryEntry, sys::Stamps::Read, start.id.device, up))
            start.parent = up.FindData;
    }
    return start;
}

} // namespace

std::optional<OpenDirectory> openStartAt(const WalkStart &start, std::uint32_t mask, const TUnlistedFunc &unlisted)
{
    return openStartOn(start.visitPath(), start.hostPath, start.isDriveRoot(), mask, unlisted);
}

TreeWalk::TreeWalk(const WalkSettings &settings, const TScanFunc &visit, const TUnlistedFunc &unlisted,
                   const std::atomic<bool> *stop, WorkSharing *sharing)
    : m_settings(settings)
    , m_visit(visit)
    , m_unlisted(unlisted)
    , m_stop(stop)
    , m_sharing(sharing)
    , m_root(sharing ? sharing->root() : WalkRoot{})
{
}

TreeWalk::~TreeWalk() = default;

Visit TreeWalk::walk(const QByteArray &path, OpenDirectory start)
{
    m_path = path;
    m_levels.clear();
    m_openCount = 0;
    m_evictFrom = 1;
    if (m_settings.statRequests == StatRequests::Batched && !m_batch && batchedStatsAllowed()) {
        m_batch = std::make_unique<StatBatch>(BatchSlots);
        if (!m_batch->isOpen())
            m_batch.reset(); // no ring to be had: the plain calls
    }
    if (!start.fd.isOpen() && !openGivenBack(start))
        return Visit::Continue;
    if (!pushLevel(std::move(start), path.size()))
        return Visit::Continue;
    bool stopped = false;
    while (!m_levels.empty() && !stopped) {
        if (m_stop && m_stop->load(std::memory_order_relaxed)) {
            stopped = true;
            break;
        }
        Level &level = m_levels.back();
        if (!nextEntry(level)) {
            if (!startFilesPass(level))
                popLevel();
            else if (canPark(level))
                stopped = parkLevel() == Visit::StopWalk;
            continue;
        }
        const Visit next = m_visit(m_path, m_entry);
        if (next == Visit::StopWalk) {
            stopped = true;
            break;
        }
        if (next == Visit::StopThisDirectory)
            popLevel();
        else if (m_settings.recurse == Recurse::Yes && isEnterable(m_entry))
            enter();
    }
    while (!stopped && !m_parked.empty())
        stopped = visitParked() == Visit::StopWalk; // a walk that was stopped leaves them
    dropChild();
    if (m_batch)
        m_batch->cancelAll(); // before the descriptors its requests name are closed
    m_levels.clear(); // closes what is still open
    m_parked.clear();
    m_openCount = 0;
    return stopped ? Visit::StopWalk : Visit::Continue;
}

// Reads the directory's names and puts it on the stack, its descriptor counted
// against the budget. A directory whose listing fails is reported and left.
bool TreeWalk::pushLevel(OpenDirectory dir, qsizetype parentPathLength)
{
    m_scratch.clear();
    if (!sys::readNames(dir.fd.get(), m_settings.mask, m_buffer, m_scratch)) {
        reportUnlisted(m_path);
        return false;
    }
    Level level;
    level.names.assign(m_scratch.cbegin(), m_scratch.cend()); // exactly as large as the names
    level.parentPathLength = parentPathLength;
    level.fd = std::move(dir.fd);
    level.id = dir.id;
    level.own = dir.own;
    level.parent = dir.parent;
    level.dotsLeft = dir.withDots ? 2 : 0;
    level.directoriesPass = m_settings.recurse == Recurse::Yes;
    m_levels.push_back(std::move(level));
    ++m_openCount;
    // The requests go with the next opening of a directory or wait for an
    // answer, and are answered while the walk is below this directory or while
    // it waits aside (parkLevel).
    if (m_batch && m_settings.stamps == sys::Stamps::Read)
        askAhead(m_levels.back());
    return true;
}

// Leaves the deepest directory. Its parent, if its descriptor was closed to
// save descriptors, is opened again through "..": one system call, whatever
// the depth, and it reaches the very directory that was listed even if it was
// renamed meanwhile (the identity check catches a child moved elsewhere).
void TreeWalk::popLevel()
{
    dropChild();
    if (m_batch)
        m_batch->drop(m_levels.back().stats);
    Level child = leaveDeepest();
    closeLevel(child);
}

// Takes the deepest directory off the stack and returns it, its parent's
// descriptor, if it was closed, opened again through the child's "..".
TreeWalk::Level TreeWalk::leaveDeepest()
{
    Level child = std::move(m_levels.back());
    m_levels.pop_back();
    m_path.truncate(child.parentPathLength);
    if (!m_levels.empty() && !m_levels.back().fd.isOpen() && child.fd.isOpen())
        reopenThroughDotDot(m_levels.back(), child.fd.get());
    m_evictFrom = std::min(m_evictFrom, std::max<std::size_t>(1, m_levels.size()));
    return child;
}

// The next entry of the directory that matches the mask, looked up now,
// relative to the directory's descriptor: "." and ".." first.
bool TreeWalk::nextEntry(Level &level)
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
        if (!level.fd.isOpen()
            && withDescriptors([&] { return reopenFromAncestor(m_levels.size() - 1); }) != sys::OpenFailure::None) {
            reportUnlisted(m_path);
            level.directoriesPass = false; // nothing more to visit
            break;
        }
        const bool found =
            level.directoriesPass ? describeByOpening(level, at, name, type) : lookUp(level, at, name, type);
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
bool TreeWalk::startFilesPass(Level &level)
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
bool TreeWalk::canPark(Level &level)
{
    return m_batch && level.stats.size > 0 && level.askedUpTo >= level.names.size() && !level.unknownTypes
        && m_openCount + 2 < m_settings.openBudget && !m_batch->answered(level.stats);
}

// Takes the deepest directory off the stack, its stat requests in flight and
// its descriptor open, to visit its other names later; then visits the parked
// directories whose answers have all come, and the oldest one whenever more
// than MostParked wait.
Visit TreeWalk::parkLevel()
{
    QByteArray path(m_path.constData(), m_path.size());
    m_parked.push_back(Parked{leaveDeepest(), std::move(path)});
    while (!m_parked.empty()
           && (m_parked.size() > MostParked || !m_batch || m_batch->answered(m_parked.front().level.stats))) {
        if (visitParked() == Visit::StopWalk)
            return Visit::StopWalk;
    }
    return Visit::Continue;
}

// Visits the names of the oldest parked directory that the walk does not go
// into, and closes it.
Visit TreeWalk::visitParked()
{
    Parked parked = std::move(m_parked.front());
    m_parked.pop_front();
    Level &level = parked.level;
    if (!level.fd.isOpen() && !reopenParked(parked)) {
        reportUnlisted(parked.path);
        return Visit::Continue;
    }
    Visit result = Visit::Continue;
    while (level.next < level.names.size()) {
        if (m_stop && m_stop->load(std::memory_order_relaxed)) {
            result = Visit::StopWalk;
            break;
        }
        const auto [at, type, name] = takeName(level.names, level.next);
        if (isWalkedInto(type) || !lookUp(level, at, name, type))
            continue;
        const Visit next = m_visit(parked.path, m_entry);
        if (next == Visit::StopWalk)
            result = Visit::StopWalk;
        if (next != Visit::Continue)
            break;
    }
    if (m_batch)
        m_batch->drop(level.stats);
    closeDescriptor(level);
    return result;
}

// Opens a parked directory again, name by name from the root of a parallel
// walk, after the worker closed everything it held to get a descriptor.
bool TreeWalk::reopenParked(Parked &parked)
{
    if (m_root.fd < 0)
        return false;
    std::swap(m_path, parked.path); // openAlong reads the names of m_path
    sys::DirFd reopened;
    const sys::OpenFailure failure = openAlong(m_root.fd, m_root.pathLength, m_path.size(), parked.level.id, reopened);
    std::swap(m_path, parked.path);
    if (failure != sys::OpenFailure::None)
        return false;
    parked.level.fd = std::move(reopened);
    ++m_openCount;
    return true;
}

// Describes the sub-directory `name` by opening it, never through a link nor
// into another volume: the walk opens it anyway to read it, and the stat of
// the open directory tells what a stat of its name would, so the entry costs
// no stat of its own. The mount point of another volume is looked up by its
// name only where the mask lets system entries through (nothing is asked of
// it otherwise); a directory that cannot be opened is looked up by its name,
// visited, and reported as unlisted.
bool TreeWalk::describeByOpening(Level &level, std::size_t at, const char *name, unsigned char type)
{
    setName(m_entry.Name, name);
    sys::OpenedDir opened;
    bool otherVolume = false;
    const sys::OpenFailure failure = openChildFd(opened, &otherVolume);
    if (otherVolume)
        return (m_settings.mask & sys::attr::SysFile) && lookUp(level, at, name, type);
    if (opened.fd.isOpen()) {
        OpenDirectory child;
        sys::TSearchRec self;
        if (sys::describeDirectory(opened.fd.get(), level.id.device, self, child.id)) {
            m_entry.Attr = self.Attr | (name[0] == '.' ? sys::attr::Hidden : 0);
            m_entry.FindData = self.FindData;
            child.fd = std::move(opened.fd);
            child.own = self.FindData;
            child.parent = level.own;
            child.withDots = (m_settings.mask & sys::attr::Directory) != 0;
            m_child = std::move(child);
            if (!(self.Attr & sys::attr::SysFile) && sys::matchesMask(m_entry.Attr, m_settings.mask))
                return true;
            dropChild(); // another volume: never entered, visited only where the mask lets it through
            return sys::matchesMask(m_entry.Attr, m_settings.mask);
        }
        --m_openCount; // closed on return
    }
    if (!lookUp(level, at, name, type))
        return false;
    m_childUnlisted = failure != sys::OpenFailure::Gone && isEnterable(m_entry);
    return true;
}

// Looks the entry `name` up by its name: through the worker's batch of stat
// requests when it has one, else with the plain call.
bool TreeWalk::lookUp(Level &level, std::size_t at, const char *name, unsigned char type)
{
    const bool found = m_batch && m_settings.stamps == sys::Stamps::Read && !isWalkedInto(type)
        ? lookUpInBatch(level, at, name, type)
        : sys::describeEntry(level.fd.get(), name, type, m_settings.mask, m_settings.stamps, level.id.device, m_entry);
    return found && withLinkTarget(level, name);
}

// Takes the answer for the name at `at` from the directory's queue of stat
// requests, after asking for more names when the queue runs low, so that the
// kernel answers them while the walk visits. A name that was not asked (no
// slot was free, or it was passed over as a directory) is looked up with the
// plain call, and so is one the batch could not look up (it has most likely
// vanished): the batch never loses an entry the plain call would find.
bool TreeWalk::lookUpInBatch(Level &level, std::size_t at, const char *name, unsigned char type)
{
    StatBatch::Queue &queue = level.stats;
    while (queue.size > 0 && m_batch->frontTag(queue) < at)
        m_batch->popFront(queue); // names passed by without a visit
    level.askedUpTo = std::max(level.askedUpTo, at);
    if (queue.size <= RefillBelow && askAhead(level) > 0)
        m_batch->send();
    const struct statx *answer = nullptr;
    const bool asked = queue.size > 0 && m_batch->frontTag(queue) == at;
    if (asked)
        answer = m_batch->waitFront(queue);
    const bool found = answer
        ? sys::describeStatx(level.fd.get(), name, *answer, m_settings.mask, level.id.device, m_entry)
        : sys::describeEntry(level.fd.get(), name, type, m_settings.mask, m_settings.stamps, level.id.device, m_entry);
    if (asked)
        m_batch->popFront(queue);
    return found;
}

// Queues the stats of the directory's names from its askedUpTo on, up to
// LevelDepth in its queue and half the free slots, so that the directories
// the walk enters below it still find room. Directories the walk goes into
// are passed over, since the walk describes them by opening them. Returns
// how many it asked for.
int TreeWalk::askAhead(Level &level)
{
    const int room = std::min(LevelDepth - level.stats.size, (m_batch->freeSlots() + 1) / 2);
    int asked = 0;
    while (asked < room && level.askedUpTo < level.names.size()) {
        const auto [at, type, name] = takeName(level.names, level.askedUpTo);
        if (isWalkedInto(type))
            continue;
        level.unknownTypes |= type == UnknownType;
        m_batch->ask(level.stats, level.fd.get(), name, at);
        ++asked;
    }
    return asked;
}

// A link that leads to a directory carries the directory bit too, as the
// Windows view lists it, so that it is counted as a folder; it is never
// entered. Its target is asked only of links, following the link without
// syncing with a remote server, and a target that cannot be reached leaves the
// link a file. The entry then matches the mask only if a folder would.
bool TreeWalk::withLinkTarget(const Level &level, const char *name)
{
    if (!(m_entry.Attr & sys::attr::ReparsePoint) || !sys::leadsToDirectory(level.fd.get(), name))
        return true;
    m_entry.Attr |= sys::attr::Directory;
    return sys::matchesMask(m_entry.Attr, m_settings.mask);
}

// Closes the worker's ring, once every directory's requests are answered:
// the walk goes on with the plain calls.
void TreeWalk::giveUpBatch()
{
    for (Level &level : m_levels)
        m_batch->drop(level.stats);
    for (Parked &parked : m_parked)
        m_batch->drop(parked.level.stats);
    m_batch.reset();
}

// Closes the sub-directory opened to describe the last entry, if it was not entered.
void TreeWalk::dropChild()
{
    if (m_child && m_child->fd.isOpen())
        --m_openCount;
    m_child.reset();
    m_childUnlisted = false;
}

// Goes into the directory entry just visited, or hands it to another worker.
void TreeWalk::enter()
{
    std::optional<OpenDirectory> child = std::move(m_child);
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
        --m_openCount; // the descriptor now belongs to the work queue
        // A deep copy: the other worker's path shares no data with this one's.
        m_sharing->share(QByteArray(m_path.constData(), m_path.size()), std::move(*child));
        m_path.truncate(parentPathLength);
        return;
    }
    --m_openCount; // pushLevel counts it again
    if (!pushLevel(std::move(*child), parentPathLength))
        m_path.truncate(parentPathLength);
}

// Opens the sub-directory m_entry of the deepest directory, never through a
// link, counted against the budget.
sys::OpenFailure TreeWalk::openChildFd(sys::OpenedDir &opened, bool *otherVolume)
{
    return withDescriptors([&] {
        const std::size_t deepest = m_levels.size() - 1;
        if (!m_levels[deepest].fd.isOpen()) { // closed while this worker waited for descriptors
            const sys::OpenFailure reopened = reopenFromAncestor(deepest);
            if (reopened != sys::OpenFailure::None)
                return reopened == sys::OpenFailure::NoDescriptors ? reopened : sys::OpenFailure::Refused;
        }
        opened = openCounted(m_levels[deepest].fd.get(), m_entry.Name.constData(), otherVolume);
        return opened.failure;
    });
}

// Opens the sub-directory m_entry of the deepest directory, a directory whose
// listing did not tell its type, and checks that no other volume was mounted
// on it since it was looked up. The descriptor is counted against the budget.
std::optional<OpenDirectory> TreeWalk::openChild()
{
    sys::OpenedDir opened;
    const sys::OpenFailure failure = openChildFd(opened);
    if (failure == sys::OpenFailure::Gone)
        return std::nullopt;
    const Level &level = m_levels.back();
    OpenDirectory child;
    sys::TSearchRec self;
    if (!opened.fd.isOpen() || !sys::describeDirectory(opened.fd.get(), level.id.device, self, child.id)) {
        if (opened.fd.isOpen())
            --m_openCount;
        reportUnlisted(sys::childPath(m_path, m_entry.Name));
        return std::nullopt;
    }
    if (self.Attr & sys::attr::SysFile) {
        --m_openCount;
        return std::nullopt;
    }
    child.fd = std::move(opened.fd);
    child.own = self.FindData;
    child.parent = level.own;
    child.withDots = (m_settings.mask & sys::attr::Directory) != 0;
    return child;
}

// Opens a directory whose descriptor the work queue gave back while it
// waited, name by name from the root, and checks that it is still the
// directory that was listed: one moved or replaced meanwhile is reported and
// not walked. The descriptor is not counted yet: pushLevel counts it.
bool TreeWalk::openGivenBack(OpenDirectory &start)
{
    sys::DirFd reopened;
    const sys::OpenFailure failure = withDescriptors([&] {
        if (m_root.fd < 0)
            return sys::OpenFailure::Refused;
        return openAlong(m_root.fd, m_root.pathLength, m_path.size(), start.id, reopened);
    });
    if (failure != sys::OpenFailure::None) {
        reportUnlisted(m_path);
        return false;
    }
    start.fd = std::move(reopened);
    return true;
}

// Runs `attempt`, an opening. When the process has no descriptor left even
// after the walk closed its ancestors and the queue gave back its own, the
// worker closes everything it holds, waits until no other worker runs, and
// runs the attempt once more alone: only the root and what the attempt
// opens are held then, so a failure is the system's last word.
template<typename Attempt>
sys::OpenFailure TreeWalk::withDescriptors(const Attempt &attempt)
{
    sys::OpenFailure failure = attempt();
    if (failure != sys::OpenFailure::NoDescriptors || !m_sharing || m_root.fd < 0)
        return failure;
    closeEverything();
    if (!m_sharing->waitToRunAlone())
        return failure;
    failure = attempt();
    m_sharing->goOnTogether();
    return failure;
}

// Opens a directory within the budget, never closing `parentFd` to make
// room: when the process has no descriptor left, every ancestor is closed and
// the open tried once more, then the directories waiting in the work queue
// give theirs back and it is tried a last time.
sys::OpenedDir TreeWalk::openCounted(int parentFd, const char *name, bool *otherVolume)
{
    const auto open = [&] {
        if (!otherVolume)
            return sys::openDirectoryAt(parentFd, name);
        if (!m_batch)
            return sys::openDirectoryWithinVolume(parentFd, name, *otherVolume);
        // Through the ring: the requests and closings queued since the last
        // batch go with it, in one system call.
        struct open_how how = {};
        sys::fillWithinVolumeRequest(how);
        return sys::openedWithinVolume(m_batch->openAt(parentFd, name, how), parentFd, name, *otherVolume);
    };
    makeRoomForOne(parentFd);
    sys::OpenedDir opened = open();
    if (opened.failure == sys::OpenFailure::NoDescriptors) {
        closeAncestors(parentFd);
        opened = open();
    }
    if (opened.failure == sys::OpenFailure::NoDescriptors && m_batch) {
        m_batch->send(); // the descriptors it is to close
        opened = open();
    }
    if (opened.failure == sys::OpenFailure::NoDescriptors && m_batch) {
        giveUpBatch(); // its ring holds a descriptor: the plain calls need none
        opened = open();
    }
    if (opened.failure == sys::OpenFailure::NoDescriptors && m_sharing) {
        m_sharing->giveBackDescriptors();
        opened = open();
    }
    if (opened.fd.isOpen())
        ++m_openCount;
    return opened;
}

// Closes the shallowest open ancestors until one more descriptor fits the
// budget, up to the directory `keepFd` that is being opened from. The
// starting directory and the deepest one stay open: the deepest is being
// read, and the start is where every reopening can begin.
void TreeWalk::makeRoomForOne(int keepFd)
{
    const std::size_t deepest = m_levels.empty() ? 0 : m_levels.size() - 1;
    while (m_openCount >= m_settings.openBudget && m_evictFrom < deepest) {
        if (m_levels[m_evictFrom].fd.get() == keepFd)
            break;
        closeLevel(m_levels[m_evictFrom]);
        ++m_evictFrom;
    }
}

// Closes every ancestor but the start, and the directory `keepFd`.
void TreeWalk::closeAncestors(int keepFd)
{
    m_evictFrom = std::max<std::size_t>(m_levels.size(), 2) - 1;
    for (std::size_t index = 1; index + 1 < m_levels.size(); ++index) {
        if (m_levels[index].fd.get() == keepFd)
            m_evictFrom = std::min(m_evictFrom, index);
        else
            closeLevel(m_levels[index]);
    }
}

// Closes every directory of the walk, the start too: a parallel walk can
// open each of them again from the root.
void TreeWalk::closeEverything()
{
    for (Level &level : m_levels)
        closeLevel(level);
    for (Parked &parked : m_parked)
        closeLevel(parked.level); // opened again by its path when its turn comes
    if (m_batch)
        m_batch->send(); // the closings
    m_evictFrom = std::max<std::size_t>(m_levels.size(), 2) - 1;
}

void TreeWalk::closeLevel(Level &level)
{
    if (m_batch)
        m_batch->settle(level.stats); // its requests name the descriptor
    closeDescriptor(level);
}

// Closes the descriptor of a directory none of whose requests is in flight:
// through the ring with its next batch, when the worker has one.
void TreeWalk::closeDescriptor(Level &level)
{
    if (!level.fd.isOpen())
        return;
    if (m_batch)
        m_batch->closeLater(level.fd.release());
    else
        level.fd.reset();
    --m_openCount;
}

bool TreeWalk::reopenThroughDotDot(Level &parent, int childFd)
{
    sys::OpenedDir opened = openCounted(childFd, "..");
    sys::TSearchRec self;
    sys::DirectoryId id;
    if (!opened.fd.isOpen())
        return false;
    --m_openCount; // counted again once it is the parent's
    if (!sys::describeDirectory(opened.fd.get(), 0, self, id) || id != parent.id)
        return false; // the child was moved elsewhere: try the parent's path later
    parent.fd = std::move(opened.fd);
    ++m_openCount;
    m_evictFrom = std::min(m_evictFrom, m_levels.size() - 1); // the parent is the deepest now
    return true;
}

// Opens the directory at `index` again, from the nearest open ancestor (or
// the root of a parallel walk), and checks it is still the directory that
// was listed.
sys::OpenFailure TreeWalk::reopenFromAncestor(std::size_t index)
{
    std::size_t base = index;
    while (base > 0 && !m_levels[base].fd.isOpen())
        --base;
    const bool fromLevel = m_levels[base].fd.isOpen();
    if (!fromLevel && m_root.fd < 0)
        return sys::OpenFailure::Refused;
    const int baseFd = fromLevel ? m_levels[base].fd.get() : m_root.fd;
    const qsizetype from = fromLevel ? pathEndOf(base) : m_root.pathLength;
    sys::DirFd reopened;
    const sys::OpenFailure failure = openAlong(baseFd, from, pathEndOf(index), m_levels[index].id, reopened);
    if (failure != sys::OpenFailure::None)
        return failure;
    m_levels[index].fd = std::move(reopened);
    ++m_openCount;
    m_evictFrom = std::min(m_evictFrom, std::max<std::size_t>(index, 1));
    return sys::OpenFailure::None;
}

// Opens the directory whose drive path is m_path up to `to`, name by name
// from the open directory `baseFd` whose path ends at `from`, never through a
// link, and checks it is the directory `id`. Works at any depth, since no
// path longer than one name is given to the system. The descriptor is not
// counted against the budget.
sys::OpenFailure TreeWalk::openAlong(int baseFd, qsizetype from, qsizetype to, const sys::DirectoryId &id,
                                     sys::DirFd &opened)
{
    const QByteArrayList names = from < to ? m_path.mid(from + 1, to - from - 1).split('\\') : QByteArrayList{"."};
    sys::DirFd current;
    for (const QByteArray &carried : names) {
        const QByteArray name = sys::nameFromDrivePath(carried);
        sys::OpenedDir next = openCounted(current.isOpen() ? current.get() : baseFd, name.constData());
        if (!next.fd.isOpen())
            return next.failure;
        --m_openCount;
        current = std::move(next.fd);
    }
    sys::TSearchRec self;
    sys::DirectoryId found;
    if (!sys::describeDirectory(current.get(), 0, self, found) || found != id)
        return sys::OpenFailure::Gone; // moved or replaced since it was listed
    opened = std::move(current);
    return sys::OpenFailure::None;
}

// Where the drive path of the directory at `index` ends in m_path.
qsizetype TreeWalk::pathEndOf(std::size_t index) const
{
    return index + 1 < m_levels.size() ? m_levels[index + 1].parentPathLength : m_path.size();
}

// A walk being stopped reports nothing more: what it did not read, it was told not to.
void TreeWalk::reportUnlisted(const QByteArray &path) const
{
    if (m_unlisted && !(m_stop && m_stop->load(std::memory_order_relaxed)))
        m_unlisted(path);
}

} // namespace scan::detail
